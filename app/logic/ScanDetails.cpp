// SPDX-License-Identifier: GPL-3.0-or-later
#include "logic/ScanDetails.h"

#include "contract/DataFiles.h"
#include "logic/Numbers.h"
#include "platform/Files.h"
#include "platform/SizeText.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace logic::details {

namespace {

// Counts may exceed 32 bits; JSON numbers are doubles, which hold them exactly up to 2^53.
qint64 number(const QJsonObject &object, const char *key)
{
    // A number written as a string, such as "12", also gives 0.
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() ? qint64(value.toDouble()) : 0;
}

QString text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

// toArray() and toObject() turn a value of the wrong type into an empty one, so a malformed list
// adds nothing and the rest of the item is still read.
Item parseItem(const QJsonObject &object)
{
    Item item;
    item.count = number(object, "count");
    item.bytes = number(object, "bytes");
    item.removed = number(object, "removed");
    item.freedBytes = number(object, "freedBytes");
    for (const QJsonValue &value : object.value(QLatin1String("locations")).toArray()) {
        const QJsonObject l = value.toObject();
        // Dropping a location leaves the item's count and bytes as they are: those come from their
        // own keys, not from adding up the list.
        if (text(l, "path").isEmpty())
            continue;
        item.locations.append(
            {text(l, "path"), number(l, "count"), number(l, "bytes"), text(l, "note"), text(l, "inUseBy")});
    }
    for (const QJsonValue &value : object.value(QLatin1String("skipped")).toArray()) {
        const QJsonObject s = value.toObject();
        if (!text(s, "path").isEmpty())
            item.skipped.append({text(s, "path"), text(s, "reason")});
    }
    // The engine's own count wins when the list was cut short; when the key is missing, the listed
    // entries are the least there can be. Three listed entries and no "skippedCount" give 3.
    item.skippedCount = std::max<qint64>(number(object, "skippedCount"), item.skipped.size());
    for (const QJsonValue &value : object.value(contract::details::kept).toArray()) {
        const QJsonObject k = value.toObject();
        const Kept kept{text(k, "reason"), number(k, "count"), text(k, contract::details::keptSite.latin1()),
                        int(number(k, "days"))};
        // Entries without a reason or a positive count are dropped here, so keptSummary() can add
        // up counts without checking them.
        if (!kept.reason.isEmpty() && kept.count > 0)
            item.kept.append(kept);
    }
    return item;
}

} // namespace

std::optional<Details> parse(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    Details details;
    details.kind = text(root, "kind");
    details.time = text(root, "time");
    // Items have no list of their own in the file: each top-level object except "keepList" becomes
    // one under its key, known or not, and freed() and keptSummary() then include it. Plain values
    // such as "kind" are passed over.
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (it.key() == QLatin1String("keepList") || !it.value().isObject())
            continue;
        details.items.insert(it.key(), parseItem(it.value().toObject()));
    }
    const QJsonObject keep = root.value(QLatin1String("keepList")).toObject();
    for (const QJsonValue &path : keep.value(QLatin1String("paths")).toArray())
        if (path.isString())
            details.keptPaths << path.toString();
    for (const QJsonValue &value : keep.value(QLatin1String("refused")).toArray()) {
        const QJsonObject r = value.toObject();
        details.refused.append({int(number(r, "line")), text(r, "text"), text(r, "reason")});
    }
    details.keepListUnusable = keep.value(contract::details::keepListUnusable).toString();
    details.scanStarted = root.value(contract::details::scanStarted).toString();
    // A negative age is read as 0, which stands for no rule.
    details.olderThanDays = std::max(0, int(number(root, contract::details::olderThanDays.latin1())));
    details.automatic = root.value(contract::details::automatic).toBool();
    return details;
}

// Type, age and size are checked from the file's metadata first, so a file that fails one of them
// is turned down before its content is read.
std::optional<Details> read(const QString &file, const QString &notOlderThan)
{
    const QFileInfo info(file);
    if (!info.isFile())
        return std::nullopt;
    if (!notOlderThan.isEmpty()) {
        const QFileInfo reference(notOlderThan);
        // The engine writes the details and then the store, moments apart: only details from well before
        // the store belong to an earlier scan.
        constexpr qint64 sameScanMs = 5000;
        // The difference is positive when the details are older than the store: 4 seconds older is
        // accepted, 6 seconds older is refused. Details newer than the store give a negative
        // difference and pass.
        if (reference.exists() && info.lastModified().msecsTo(reference.lastModified()) > sameScanMs)
            return std::nullopt;
    }
    // The engine caps what it lists; a file far beyond that is none of its and is not read whole.
    constexpr qint64 maxSize = 64LL * 1024 * 1024;
    if (info.size() > maxSize) {
        qWarning().noquote() << "Details file" << file << "is larger than 64 MB; not read";
        return std::nullopt;
    }
    // Read with the same cap, as the file is: a buffer of the cap's size for every read costs 128 MB of
    // address space at each launch.
    const std::optional<QByteArray> bytes = platform::files::readBounded(file, maxSize);
    // The file can change or vanish after the checks above, so the read has its own failure case.
    if (!bytes)
        return std::nullopt;
    return parse(*bytes);
}

QString shownPath(const QString &path, const QString &home)
{
    // cleanPath() drops a trailing slash, so a home given as "/home/u/" compares equal to the path
    // "/home/u".
    const QString h = QDir::cleanPath(home);
    // With an empty home the prefix below would be just "/", and "/etc" would be shown as "~/etc";
    // with "/" as home, the root itself would be shown as "~".
    if (h.isEmpty() || h == QLatin1String("/"))
        return path;
    if (path == h)
        return QStringLiteral("~");
    // The slash is part of the prefix so that "/home/u2" is not taken to lie in "/home/u".
    if (path.startsWith(h + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(h.size());
    return path;
}

QString noteSentence(const QString &note, const QString &inUseBy)
{
    const QString sentence =
        QCoreApplication::translate("AppDelegate", "%1 is running: its open profile is left alone");
    // A named browser outranks the note; the note's wording is looked at only when the name is
    // missing or blank.
    if (!inUseBy.trimmed().isEmpty())
        return sentence.arg(inUseBy);
    if (note == contract::details::keptNote)
        return QCoreApplication::translate("AppDelegate", "Kept: it is on your Never clean list");
    static const QLatin1String prefix("in use: ");
    static const QLatin1String suffix(" is running");
    // The browser's name is what stands between prefix and suffix: "in use: Firefox is running"
    // has 26 characters, less 8 and 11 leaves the 7 of "Firefox". A note that goes on after
    // "running" does not match and is returned as it is.
    if (note.startsWith(prefix) && note.endsWith(suffix)) {
        const QString browser = note.mid(prefix.size(), note.size() - prefix.size() - suffix.size());
        if (!browser.trimmed().isEmpty())
            return sentence.arg(browser);
    }
    return note;
}

// Adds up removed and freedBytes, which a clean fills in, not count and bytes; the details of a
// scan without those keys give zero for both.
Freed freed(const Details &details)
{
    Freed total;
    for (const Item &item : details.items) {
        total.items += item.removed;
        total.bytes += item.freedBytes;
    }
    return total;
}

QString grouped(qint64 number)
{
    return shownCount(number);
}

QString filesText(qint64 files)
{
    return QCoreApplication::translate("AppDelegate", "%1 file(s)", nullptr, pluralCount(files))
        .arg(grouped(files));
}

QString freedLine(Freed freed)
{
    // The number of items alone picks the plural form. The max keeps a negative byte sum from
    // turning into a huge unsigned size, and shownData() puts the size text in the locale's format
    // when it knows its form.
    return QCoreApplication::translate("AppDelegate", "Freed %1, %2 item(s)", nullptr,
                                       pluralCount(freed.items))
        .arg(shownData(platform::sizetext::drive(quint64(std::max<qint64>(freed.bytes, 0)))),
             grouped(freed.items));
}

// Sorts the kept entries of all items by reason into two trash sums and one sum per site. Another
// reason, or a site entry without a site, is skipped before it can affect days.
KeptSummary keptSummary(const Details &details)
{
    namespace d = contract::details;
    KeptSummary summary;
    // The same site can turn up under several items: 5 cookies in one and 3 in another make a
    // single entry of 8.
    QHash<QString, qint64> cookies;
    for (const Item &item : details.items) {
        for (const Kept &kept : item.kept) {
            if (kept.reason == d::keptRecentlyTrashed)
                summary.recentTrash += kept.count;
            else if (kept.reason == d::keptUndated)
                summary.undatedTrash += kept.count;
            else if (kept.reason == d::keptSite && !kept.site.isEmpty())
                cookies[kept.site] += kept.count;
            else
                continue;
            // Only the trash reasons carry an age that matters here. The largest one is kept, so
            // entries with 7 and 30 give 30.
            if (kept.reason != d::keptSite)
                summary.days = std::max(summary.days, kept.days);
        }
    }
    for (auto it = cookies.cbegin(); it != cookies.cend(); ++it)
        summary.sites.append({it.key(), it.value()});
    // QHash iterates in no fixed order, so sites with equal counts are ordered by name; otherwise
    // their places could change from run to run.
    std::sort(summary.sites.begin(), summary.sites.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    return summary;
}

} // namespace logic::details
