#include "engine/core/Report.h"

#include "platform/SizeText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace engine {

namespace {

QJsonObject itemJson(const ItemResult &result, Item item, const char *countName)
{
    QJsonObject o;
    o.insert(QLatin1String(countName), double(result.count));
    if (isFileItem(item))
        o.insert(QStringLiteral("bytes"), double(result.bytes));
    o.insert(QStringLiteral("skippedCount"), double(result.skippedCount));
    o.insert(QStringLiteral("skipped"), QJsonArray::fromStringList(result.skipped));
    if (!result.errors.isEmpty())
        o.insert(QStringLiteral("errors"), QJsonArray::fromStringList(result.errors));
    if (!result.notes.isEmpty())
        o.insert(QStringLiteral("notes"), QJsonArray::fromStringList(result.notes));
    return o;
}

QJsonArray targetsJson(const ItemResult &result)
{
    QJsonArray targets;
    for (const TargetDetail &d : result.details) {
        QJsonObject t;
        t.insert(QStringLiteral("path"), d.path);
        t.insert(QStringLiteral("files"), double(d.count));
        t.insert(QStringLiteral("bytes"), double(d.bytes));
        t.insert(QStringLiteral("skipped"), double(d.skipped));
        if (!d.note.isEmpty())
            t.insert(QStringLiteral("note"), d.note);
        targets.append(t);
    }
    return targets;
}

void appendDetails(QByteArray &out, const ItemResult &result, bool withTargets)
{
    if (withTargets) {
        for (const QString &line : result.notes)
            out += "    note: " + line.toUtf8() + '\n';
        for (const TargetDetail &d : result.details) {
            out += "    " + d.path.toUtf8() + "  " + QByteArray::number(d.count) + " files, " +
                   platform::sizetext::drive(quint64(d.bytes)).toUtf8();
            if (d.skipped)
                out += ", " + QByteArray::number(d.skipped) + " skipped";
            if (!d.note.isEmpty())
                out += " (" + d.note.toUtf8() + ")";
            out += '\n';
        }
    }
    for (const QString &line : result.skipped)
        out += "    skipped: " + line.toUtf8() + '\n';
    if (result.skippedCount > result.skipped.size())
        out += "    skipped: " + QByteArray::number(result.skippedCount - result.skipped.size()) + " more\n";
    for (const QString &line : result.errors)
        out += "    error: " + line.toUtf8() + '\n';
}

} // namespace

QString unitOf(Item item, qint64 count)
{
    const bool one = count == 1;
    switch (item) {
    case Item::Junk:
    case Item::AppJunk:
    case Item::Cache:
        return one ? QStringLiteral("file") : QStringLiteral("files");
    case Item::Trash:
        return one ? QStringLiteral("item") : QStringLiteral("items");
    case Item::Cookies:
        return one ? QStringLiteral("cookie") : QStringLiteral("cookies");
    case Item::History:
        return one ? QStringLiteral("page") : QStringLiteral("pages");
    case Item::Downloads:
        return one ? QStringLiteral("download") : QStringLiteral("downloads");
    default:
        return one ? QStringLiteral("entry") : QStringLiteral("entries");
    }
}

QByteArray previewTable(const ScanResult &scan, bool verbose)
{
    QByteArray out;
    const auto values = scan.storeValues();
    int width = 0;
    for (const auto &[key, value] : values)
        width = std::max(width, int(key.size()));
    for (const auto &[key, value] : values) {
        const QString text = value.typeId() == QMetaType::QVariantList
                                 ? value.toStringList().join(QStringLiteral(", "))
                                 : value.toString();
        out += key.leftJustified(width + 2).toUtf8() + text.toUtf8() + '\n';
    }
    bool anySkipped = false;
    for (Item item : allItems()) {
        const ItemResult result = scan.items.value(item);
        const bool show = verbose ? (!result.details.isEmpty() || !result.notes.isEmpty() || !result.clean())
                                  : !result.clean();
        if (!show)
            continue;
        if (!anySkipped)
            out += '\n';
        anySkipped = true;
        out += itemName(item).toUtf8() + ": " + QByteArray::number(result.count) + ' ' +
               unitOf(item, result.count).toUtf8();
        if (isFileItem(item))
            out += ", " + platform::sizetext::drive(quint64(result.bytes)).toUtf8();
        out += '\n';
        appendDetails(out, result, verbose);
    }
    return out;
}

QByteArray previewJson(const ScanResult &scan, bool verbose)
{
    QJsonObject o;
    for (const auto &[key, value] : scan.storeValues())
        o.insert(key, QJsonValue::fromVariant(value));
    if (verbose) {
        QJsonObject details;
        for (Item item : allItems()) {
            const ItemResult result = scan.items.value(item);
            QJsonObject d = itemJson(result, item, "count");
            if (isFileItem(item))
                d.insert(QStringLiteral("targets"), targetsJson(result));
            details.insert(itemName(item), d);
        }
        o.insert(QStringLiteral("details"), details);
    }
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

QByteArray cleanTable(const QList<Item> &order, const QMap<Item, ItemResult> &results, bool verbose)
{
    QByteArray out;
    for (Item item : order) {
        const ItemResult result = results.value(item);
        out += itemName(item).toUtf8() + ": removed " + QByteArray::number(result.count) + ' ' +
               unitOf(item, result.count).toUtf8();
        if (isFileItem(item))
            out += " (" + platform::sizetext::drive(quint64(result.bytes)).toUtf8() + ')';
        if (result.skippedCount)
            out += ", skipped " + QByteArray::number(result.skippedCount);
        if (result.stopped)
            out += ", stopped";
        out += '\n';
        appendDetails(out, result, verbose);
    }
    return out;
}

QByteArray cleanJson(const QList<Item> &order, const QMap<Item, ItemResult> &results, bool verbose)
{
    QJsonObject o;
    for (Item item : order) {
        const ItemResult result = results.value(item);
        QJsonObject d = itemJson(result, item, "removed");
        if (verbose && isFileItem(item))
            d.insert(QStringLiteral("targets"), targetsJson(result));
        o.insert(itemName(item), d);
    }
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

} // namespace engine
