// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/Report.h"

#include "contract/DataFiles.h"
#include "platform/SizeText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace engine {

namespace {

// "path: reason" as the engine reports a skipped entry.
QJsonObject skippedJson(const QString &line)
{
    // The split is at the first ": ", so "/tmp/a: in use" gives path "/tmp/a" and reason "in use";
    // the + 2 steps over the separator. A line without one becomes the path whole, with an empty
    // reason.
    const qsizetype colon = line.indexOf(QLatin1String(": "));
    QJsonObject o;
    o.insert(QStringLiteral("path"), colon < 0 ? line : line.left(colon));
    o.insert(QStringLiteral("reason"), colon < 0 ? QString() : line.mid(colon + 2));
    return o;
}

// Builds the object of one item for both runDetails and cleanJson, so a key changed here changes
// the details and the clean's JSON alike. The arrays locations, skipped and kept are written even
// when empty; errors, notes and stopped appear only when there is something to tell.
QJsonObject itemJson(const ItemResult &result, RunKind kind)
{
    QJsonObject o;
    // Counts and sizes go in as double, which holds whole numbers exactly up to 2^53.
    o.insert(QStringLiteral("count"), double(result.count));
    o.insert(QStringLiteral("bytes"), double(result.bytes));
    // For a clean, count and bytes are what was removed, so they are repeated under names that say
    // so. A scan must not carry these two keys, as it removes nothing.
    if (kind == RunKind::Clean) {
        o.insert(QStringLiteral("removed"), double(result.count));
        o.insert(QStringLiteral("freedBytes"), double(result.bytes));
    }
    QJsonArray locations;
    for (const TargetDetail &d : result.details) {
        QJsonObject t;
        t.insert(QStringLiteral("path"), d.path);
        t.insert(QStringLiteral("count"), double(d.count));
        t.insert(QStringLiteral("bytes"), double(d.bytes));
        // The optional keys are left out rather than written as zero or empty text, so a reader
        // has to take a missing skippedCount as 0.
        if (d.skipped)
            t.insert(QStringLiteral("skippedCount"), double(d.skipped));
        if (!d.note.isEmpty())
            t.insert(QStringLiteral("note"), d.note);
        if (!d.browser.isEmpty())
            t.insert(QStringLiteral("inUseBy"), d.browser);
        locations.append(t);
    }
    o.insert(QStringLiteral("locations"), locations);
    QJsonArray skipped;
    for (const QString &line : result.skipped)
        skipped.append(skippedJson(line));
    o.insert(QStringLiteral("skipped"), skipped);
    // Kept apart from the array because the list may hold fewer lines than entries were skipped;
    // the length of the array is not the total.
    o.insert(QStringLiteral("skippedCount"), double(result.skippedCount));
    if (result.stopped)
        o.insert(QStringLiteral("stopped"), true);
    QJsonArray kept;
    for (const KeptEntries &k : result.kept) {
        QJsonObject entry;
        entry.insert(QStringLiteral("reason"), k.reason);
        entry.insert(QStringLiteral("count"), double(k.count));
        // Site and days belong to some reasons only. An entry without a site, or with days at 0,
        // goes out without that key.
        if (!k.site.isEmpty())
            entry.insert(QStringLiteral("site"), k.site);
        if (k.days > 0)
            entry.insert(QStringLiteral("days"), k.days);
        kept.append(entry);
    }
    o.insert(contract::details::kept, kept);
    o.insert(contract::details::keptCount, double(result.keptCount()));
    if (!result.errors.isEmpty())
        o.insert(QStringLiteral("errors"), QJsonArray::fromStringList(result.errors));
    if (!result.notes.isEmpty())
        o.insert(QStringLiteral("notes"), QJsonArray::fromStringList(result.notes));
    return o;
}

// Turns the state of the keep-list into JSON for runDetails. A refused line keeps its line number,
// text and reason, so that the user can find it in the file; refusal and unusable are present only
// when they are set.
QJsonObject keepListJson(const KeepListState &keep)
{
    QJsonArray refused;
    for (const platform::keeplist::Refused &r : keep.refused) {
        QJsonObject line;
        line.insert(QStringLiteral("line"), r.line);
        line.insert(QStringLiteral("text"), r.text);
        line.insert(QStringLiteral("reason"), r.reason);
        refused.append(line);
    }
    QJsonObject o;
    o.insert(QStringLiteral("file"), keep.file);
    o.insert(QStringLiteral("paths"), QJsonArray::fromStringList(keep.paths));
    o.insert(QStringLiteral("sites"), QJsonArray::fromStringList(keep.sites));
    o.insert(QStringLiteral("refused"), refused);
    if (!keep.refusal.isEmpty())
        o.insert(QStringLiteral("refusal"), keep.refusal);
    if (!keep.unusable.isEmpty())
        o.insert(contract::details::keepListUnusable, keep.unusable);
    return o;
}

// Does nothing unless verbose, so both tables can call it without a check of their own. A site
// gets the prefix "site:" to tell it from a path in the same "kept:" list.
void appendKeepList(QByteArray &out, const KeepListState &keep, bool verbose)
{
    if (!verbose)
        return;
    for (const QString &path : keep.paths)
        out += "kept: " + path.toUtf8() + '\n';
    for (const QString &site : keep.sites)
        out += "kept: site:" + site.toUtf8() + '\n';
    for (const QString &line : keep.notes())
        out += "note: " + line.toUtf8() + '\n';
}

// Works on its own copy of o, so the caller has to assign the result back. Since insert replaces a
// key that is already there, "kept" and "notes" share one set of names with whatever o held
// before.
QJsonObject withKeepListNotes(QJsonObject o, const KeepListState &keep)
{
    o.insert(QStringLiteral("kept"), QJsonArray::fromStringList(keep.paths));
    if (!keep.notes().isEmpty())
        o.insert(QStringLiteral("notes"), QJsonArray::fromStringList(keep.notes()));
    return o;
}

// Writes the indented lines under an item's own line, for previewTable and cleanTable. withTargets
// governs notes, locations and kept entries; skipped entries and errors are printed without it
// too, so that the short table still shows what was not done.
void appendDetails(QByteArray &out, Item item, const ItemResult &result, bool withTargets)
{
    if (withTargets) {
        for (const QString &line : result.notes)
            out += "    note: " + line.toUtf8() + '\n';
        for (const TargetDetail &d : result.details) {
            out += "    " + d.path.toUtf8() + "  " + QByteArray::number(d.count) + ' ' +
                   unitOf(item, d.count).toUtf8();
            // A size is printed only where isFileItem holds; other items are told by count alone.
            if (isFileItem(item))
                out += ", " + platform::sizetext::drive(quint64(d.bytes)).toUtf8();
            if (d.skipped)
                out += ", " + QByteArray::number(d.skipped) + " skipped";
            if (!d.note.isEmpty())
                out += " (" + d.note.toUtf8() + ")";
            out += '\n';
        }
    }
    if (withTargets)
        for (const KeptEntries &kept : result.kept)
            out += "    kept: " + keptText(item, kept).toUtf8() + '\n';
    for (const QString &line : result.skipped)
        out += "    skipped: " + line.toUtf8() + '\n';
    // The listed lines may be fewer than the total: with skippedCount 120 and 100 lines in the
    // list, this adds "skipped: 20 more".
    if (result.skippedCount > result.skipped.size())
        out += "    skipped: " + QByteArray::number(result.skippedCount - result.skipped.size()) + " more\n";
    for (const QString &line : result.errors)
        out += "    error: " + line.toUtf8() + '\n';
}

} // namespace

QString unitOf(Item item, qint64 count)
{
    // Only exactly 1 takes the singular, so 0 gives "0 files". An item without a case of its own
    // is counted in entries.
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

// Prints the stored values first, aligned in two columns, then the keep-list when verbose, then a
// block for each item that has something to show.
QByteArray previewTable(const ScanResult &scan, bool verbose)
{
    QByteArray out;
    const auto values = scan.storeValues();
    // The longest key sets the column: at 12 characters, each key is padded to 14 and the values
    // start after that.
    int width = 0;
    for (const auto &[key, value] : values)
        width = std::max(width, int(key.size()));
    for (const auto &[key, value] : values) {
        // A list has to be joined by hand, as QVariant::toString gives an empty string for a
        // QVariantList.
        const QString text = value.typeId() == QMetaType::QVariantList
                                 ? value.toStringList().join(QStringLiteral(", "))
                                 : value.toString();
        out += key.leftJustified(width + 2).toUtf8() + text.toUtf8() + '\n';
    }
    if (verbose && (!scan.keepList.paths.isEmpty() || !scan.keepList.notes().isEmpty()))
        out += '\n';
    appendKeepList(out, scan.keepList, verbose);
    // Turns true with the first item shown. It puts one blank line before the block of items, and
    // none when no item is shown.
    bool anySkipped = false;
    for (Item item : allItems()) {
        // An item missing from the map yields a default ItemResult, so no separate check is
        // needed.
        const ItemResult result = scan.items.value(item);
        // The short table shows an item only when clean() is false. Verbose also shows one that is
        // clean but has locations or notes to list.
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
        appendDetails(out, item, result, verbose);
    }
    return out;
}

// Puts the same stored values as previewTable at the top level of one object, with their types
// kept: a list becomes a JSON array, not joined text.
QByteArray previewJson(const ScanResult &scan, bool verbose)
{
    QJsonObject o;
    for (const auto &[key, value] : scan.storeValues())
        o.insert(key, QJsonValue::fromVariant(value));
    if (verbose) {
        // No RunInfo is passed, so these details have no scanStarted or olderThanDays, automatic
        // is false, and time is the moment of this call.
        o.insert(QStringLiteral("details"), runDetails(RunKind::Scan, allItems(), scan.items, scan.keepList));
        o = withKeepListNotes(o, scan.keepList);
    }
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// Unlike previewTable, gives each item of order a line even when nothing was removed ("removed 0
// items"), so the user sees that it was part of the run.
QByteArray cleanTable(const QList<Item> &order, const QMap<Item, ItemResult> &results,
                      const KeepListState &keepList, bool verbose)
{
    QByteArray out;
    appendKeepList(out, keepList, verbose);
    for (Item item : order) {
        const ItemResult result = results.value(item);
        out += itemName(item).toUtf8() + ": removed " + QByteArray::number(result.count) + ' ' +
               unitOf(item, result.count).toUtf8();
        if (isFileItem(item))
            out += " (" + platform::sizetext::drive(quint64(result.bytes)).toUtf8() + ')';
        // Kept, skipped and stopped are added only when they apply, in this order: "removed 12
        // cookies, kept 2, skipped 1, stopped".
        if (result.keptCount())
            out += ", kept " + QByteArray::number(result.keptCount());
        if (result.skippedCount)
            out += ", skipped " + QByteArray::number(result.skippedCount);
        if (result.stopped)
            out += ", stopped";
        out += '\n';
        appendDetails(out, item, result, verbose);
    }
    return out;
}

// One object keyed by item name. The order list picks the items but not their place in the text,
// as QJsonObject sorts its keys.
QByteArray cleanJson(const QList<Item> &order, const QMap<Item, ItemResult> &results,
                     const KeepListState &keepList, bool verbose)
{
    QJsonObject o;
    for (Item item : order) {
        QJsonObject d = itemJson(results.value(item), RunKind::Clean);
        // itemJson builds the full object for the details as well, so the short form takes the
        // locations out afterwards. Counts, skipped and kept entries stay.
        if (!verbose)
            d.remove(QStringLiteral("locations"));
        o.insert(itemName(item), d);
    }
    if (verbose)
        o = withKeepListNotes(o, keepList);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// Header keys and item names lie side by side in one object, and the items are inserted last: an
// item named like a header key would replace it.
QJsonObject runDetails(RunKind kind, const QList<Item> &order, const QMap<Item, ItemResult> &results,
                       const KeepListState &keepList, const RunInfo &info, const QDateTime &time)
{
    QJsonObject o;
    o.insert(QStringLiteral("kind"),
             kind == RunKind::Scan ? QStringLiteral("scan") : QStringLiteral("clean"));
    // Converted here, so a caller may pass a time in any zone and the text is still UTC.
    o.insert(QStringLiteral("time"), time.toUTC().toString(Qt::ISODate));
    if (info.scanStarted)
        o.insert(contract::details::scanStarted, info.scanStarted->text());
    // 0 stands for no age rule and is left out, while automatic below is written even when false.
    if (info.olderThanDays > 0)
        o.insert(contract::details::olderThanDays, info.olderThanDays);
    o.insert(contract::details::automatic, info.automatic);
    o.insert(QStringLiteral("keepList"), keepListJson(keepList));
    for (Item item : order)
        o.insert(itemName(item), itemJson(results.value(item), kind));
    return o;
}

// Leaves time to its default, so the text is stamped when it is made. It only returns the bytes;
// storing them is up to the caller.
QByteArray detailsFile(RunKind kind, const QList<Item> &order, const QMap<Item, ItemResult> &results,
                       const KeepListState &keepList, const RunInfo &info)
{
    return QJsonDocument(runDetails(kind, order, results, keepList, info)).toJson(QJsonDocument::Indented);
}

QString keptText(Item item, const KeptEntries &kept)
{
    namespace d = contract::details;
    // Count and unit together, such as "3 cookies", begin each of the sentences below.
    const QString what = QString::number(kept.count) + QLatin1Char(' ') + unitOf(item, kept.count);
    // Both texts go into one arg call, which fills the places in a single pass; a "%1" inside the
    // site's name is therefore not taken for a place to fill.
    if (kept.reason == d::keptSite)
        return QStringLiteral("%1 of %2 (keep-list)").arg(what, kept.site);
    if (kept.reason == d::keptRecentlyTrashed)
        return QStringLiteral("%1 trashed less than %2 days ago").arg(what).arg(kept.days);
    // Here days is the age rule of the run, not an age of these items, which have no date to
    // compare.
    if (kept.reason == d::keptUndated)
        return QStringLiteral("%1 without a deletion date (only items trashed more than %2 days ago go)")
            .arg(what)
            .arg(kept.days);
    if (kept.reason == d::keptNewerThanScan)
        return QStringLiteral("%1 changed after the scan began, left for the next scan").arg(what);
    // A reason without a sentence of its own is shown as it stands, so a newly added one still
    // reaches the user.
    return what + QStringLiteral(" (") + kept.reason + QLatin1Char(')');
}

} // namespace engine
