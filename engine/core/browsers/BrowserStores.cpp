// SPDX-License-Identifier: GPL-3.0-or-later
// Counting and cleaning the cookie, history and download stores of a browser profile.
#include "engine/core/browsers/Browsers.h"

#include "engine/core/SafeFile.h"
#include "engine/core/browsers/PathChecks.h"
#include "engine/core/browsers/SqliteDatabase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <functional>

namespace engine {

namespace {

// Firefox records a download as a visit of this type; it belongs to the downloads item.
constexpr qint64 kDownloadVisit = 7;
const QString kDestinationAnno = QStringLiteral("downloads/destinationFileURI");
const QString kDownloadsAnnoPrefix = QStringLiteral("downloads/");

struct TableColumn
{
    const char *table;
    const char *column;
};
// Chromium tables holding rows per visit, and per visited address, by the column naming it.
constexpr TableColumn kChromiumVisitTables[] = {{"visit_source", "id"},
                                                {"content_annotations", "visit_id"},
                                                {"context_annotations", "visit_id"},
                                                {"clusters_and_visits", "visit_id"},
                                                {"cluster_visit_duplicates", "visit_id"}};
constexpr TableColumn kChromiumUrlTables[] = {
    {"keyword_search_terms", "url_id"}, {"segments", "url_id"}, {"visited_links", "link_url_id"}};

// What a store holds for one of the engine's items.
enum class Store { Cookies, History, Downloads };

// The database files of an item, in the profile.
QStringList storeFiles(const BrowserProfile &p, Store item)
{
    const QString dir = p.profilePath + QLatin1Char('/');
    if (p.kind == BrowserKind::Firefox)
        return {dir + (item == Store::Cookies ? QStringLiteral("cookies.sqlite")
                                              : QStringLiteral("places.sqlite"))};
    if (item == Store::Cookies) {
        // Newer releases moved the cookies into Network/, which must be a real folder of the profile.
        if (paths::isRealDirectory(dir + QStringLiteral("Network")))
            return {dir + QStringLiteral("Network/Cookies"), dir + QStringLiteral("Cookies")};
        return {dir + QStringLiteral("Cookies")};
    }
    return {dir + QStringLiteral("History")};
}

// ---- counting: the same statements the cleans run inside their transactions ----

bool countFirefox(SqliteDatabase &db, Store item, qint64 *n, QString *error)
{
    switch (item) {
    case Store::Cookies:
        return db.queryInt("SELECT count(*) FROM moz_cookies", n, error);
    case Store::History:
        return db.queryInt("SELECT count(*) FROM moz_places WHERE id IN "
                           "(SELECT place_id FROM moz_historyvisits WHERE visit_type IS NOT ?1)",
                           n, error, {kDownloadVisit});
    case Store::Downloads:
        return db.queryInt("SELECT count(DISTINCT a.place_id) FROM moz_annos a "
                           "JOIN moz_anno_attributes n ON n.id = a.anno_attribute_id "
                           "JOIN moz_places p ON p.id = a.place_id WHERE n.name = ?1",
                           n, error, {kDestinationAnno});
    }
    return false;
}

bool countChromium(SqliteDatabase &db, Store item, qint64 *n, QString *error)
{
    switch (item) {
    case Store::Cookies:
        return db.queryInt("SELECT count(*) FROM cookies", n, error);
    case Store::History:
        return db.queryInt("SELECT count(*) FROM urls WHERE id IN (SELECT url FROM visits)", n, error);
    case Store::Downloads:
        return db.queryInt("SELECT count(*) FROM downloads", n, error);
    }
    return false;
}

bool countItem(const BrowserProfile &p, SqliteDatabase &db, Store item, qint64 *n, QString *error)
{
    return p.kind == BrowserKind::Firefox ? countFirefox(db, item, n, error)
                                          : countChromium(db, item, n, error);
}

// ---- Firefox edits ----

// Runs statements in order, stopping at the first failure.
bool run(SqliteDatabase &db, std::initializer_list<const char *> statements, QString *error,
         std::initializer_list<QVariant> values = {})
{
    for (const char *sql : statements) {
        if (!db.exec(sql, values, error))
            return false;
    }
    return true;
}

// For tables that not every release of a browser has.
bool execIfTable(SqliteDatabase &db, const char *table, const char *sql, QString *error)
{
    return !db.hasTable(table) || db.exec(sql, {}, error);
}

// Places whose ids are in temp.kalu_touched and that nothing holds any more (no visit, no bookmark or
// keyword, no annotation) are deleted with what hangs off them. The others get their last visit from
// the visits left and, after a history clean, their counters reset.
bool settleFirefoxPlaces(SqliteDatabase &db, bool resetCounters, QString *error)
{
    const bool hasForeignCount = db.hasColumn("moz_places", "foreign_count");
    const bool hasOrigins = db.hasTable("moz_origins") && db.hasColumn("moz_places", "origin_id");
    QByteArray orphan = "INSERT INTO temp.kalu_orphans SELECT p.id, ";
    orphan += hasOrigins ? "p.origin_id" : "NULL";
    // Uncorrelated NOT IN lists are built once, so this stays fast without an index on place ids.
    orphan += " FROM moz_places p WHERE p.id IN (SELECT id FROM temp.kalu_touched)"
              " AND p.id NOT IN (SELECT place_id FROM moz_historyvisits WHERE place_id IS NOT NULL)"
              " AND p.id NOT IN (SELECT fk FROM moz_bookmarks WHERE fk IS NOT NULL)"
              " AND p.id NOT IN (SELECT place_id FROM moz_annos WHERE place_id IS NOT NULL)";
    if (hasForeignCount)
        orphan += " AND p.foreign_count = 0";
    if (!run(db, {"CREATE TEMP TABLE kalu_orphans (id INTEGER PRIMARY KEY, origin_id INTEGER)"}, error) ||
        !db.exec(orphan.constData(), {}, error) ||
        !execIfTable(db, "moz_inputhistory",
                     "DELETE FROM moz_inputhistory WHERE place_id IN (SELECT id FROM temp.kalu_orphans)",
                     error) ||
        !execIfTable(db, "moz_places_metadata",
                     "DELETE FROM moz_places_metadata WHERE place_id IN (SELECT id FROM temp.kalu_orphans)",
                     error) ||
        !db.exec("DELETE FROM moz_places WHERE id IN (SELECT id FROM temp.kalu_orphans)", {}, error))
        return false;
    if (hasOrigins &&
        !db.exec("DELETE FROM moz_origins WHERE id IN (SELECT origin_id FROM temp.kalu_orphans)"
                 " AND id NOT IN (SELECT origin_id FROM moz_places WHERE origin_id IS NOT NULL)",
                 {}, error))
        return false;
    // The browser recomputes frecency of the places it is told to. The last visits are gathered first so
    // that the update is one lookup per place even where the visits are not indexed by place.
    if (!run(db,
             {"CREATE TEMP TABLE kalu_last (place_id INTEGER PRIMARY KEY, visit_date INTEGER)",
              "INSERT INTO temp.kalu_last SELECT place_id, max(visit_date) FROM moz_historyvisits "
              "WHERE place_id IN (SELECT id FROM temp.kalu_touched) GROUP BY place_id"},
             error))
        return false;
    QByteArray reset = "UPDATE moz_places SET last_visit_date = "
                       "(SELECT l.visit_date FROM temp.kalu_last l WHERE l.place_id = moz_places.id)";
    if (resetCounters)
        reset += ", visit_count = 0, typed = 0";
    if (db.hasColumn("moz_places", "recalc_frecency"))
        reset += ", recalc_frecency = 1";
    else
        reset += ", frecency = -1";
    if (db.hasColumn("moz_places", "recalc_alt_frecency"))
        reset += ", recalc_alt_frecency = 1";
    reset += " WHERE id IN (SELECT id FROM temp.kalu_touched)";
    return db.exec(reset.constData(), {}, error);
}

bool cleanFirefoxHistory(SqliteDatabase &db, QString *error)
{
    return run(db,
               {"CREATE TEMP TABLE kalu_touched (id INTEGER PRIMARY KEY)",
                "INSERT INTO temp.kalu_touched SELECT DISTINCT place_id FROM moz_historyvisits "
                "WHERE visit_type IS NOT ?1 AND place_id IN (SELECT id FROM moz_places)",
                "DELETE FROM moz_historyvisits WHERE visit_type IS NOT ?1 "
                "AND place_id IN (SELECT id FROM temp.kalu_touched)"},
               error, {kDownloadVisit}) &&
           // What was typed into the address bar is history too, also for the pages kept.
           execIfTable(db, "moz_inputhistory",
                       "DELETE FROM moz_inputhistory WHERE place_id IN (SELECT id FROM temp.kalu_touched)",
                       error) &&
           settleFirefoxPlaces(db, true, error);
}

bool cleanFirefoxDownloads(SqliteDatabase &db, QString *error)
{
    return run(db,
               {"CREATE TEMP TABLE kalu_touched (id INTEGER PRIMARY KEY)",
                "INSERT INTO temp.kalu_touched SELECT DISTINCT a.place_id FROM moz_annos a "
                "JOIN moz_anno_attributes n ON n.id = a.anno_attribute_id "
                "JOIN moz_places p ON p.id = a.place_id WHERE n.name = ?1"},
               error, {kDestinationAnno}) &&
           db.exec("DELETE FROM moz_annos WHERE place_id IN (SELECT id FROM temp.kalu_touched) AND "
                   "anno_attribute_id IN (SELECT id FROM moz_anno_attributes WHERE substr(name, 1, ?2) = ?1)",
                   {kDownloadsAnnoPrefix, qint64(kDownloadsAnnoPrefix.size())}, error) &&
           db.exec("DELETE FROM moz_historyvisits WHERE visit_type = ?1 "
                   "AND place_id IN (SELECT id FROM temp.kalu_touched)",
                   {kDownloadVisit}, error) &&
           settleFirefoxPlaces(db, false, error);
}

// ---- Chromium edits ----

void collectBookmarkUrls(const QJsonValue &node, QSet<QString> &urls)
{
    if (node.isArray()) {
        for (const QJsonValue &child : node.toArray())
            collectBookmarkUrls(child, urls);
        return;
    }
    if (!node.isObject())
        return;
    const QJsonObject object = node.toObject();
    if (object.value(QStringLiteral("type")).toString() == QLatin1String("url"))
        urls.insert(object.value(QStringLiteral("url")).toString());
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isObject() || it.value().isArray())
            collectBookmarkUrls(it.value(), urls);
    }
}

// The addresses of the profile's bookmarks. A missing file means none; an unreadable one stops the
// history clean, since we could not tell which pages to keep.
bool readChromiumBookmarks(const QString &profile, QSet<QString> *urls, QString *error)
{
    const safefile::ReadResult file = safefile::read(profile + QStringLiteral("/Bookmarks"));
    switch (file.status) {
    case safefile::Status::Missing:
        return true;
    case safefile::Status::Refused:
        *error = QStringLiteral("Bookmarks: ") + file.reason;
        return false;
    case safefile::Status::Ok:
        break;
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(file.bytes, &parse);
    if (!doc.isObject()) {
        *error = QStringLiteral("Bookmarks: ") + parse.errorString();
        return false;
    }
    collectBookmarkUrls(doc.object().value(QStringLiteral("roots")), *urls);
    return true;
}

bool cleanChromiumHistory(SqliteDatabase &db, const QSet<QString> &bookmarks, QString *error)
{
    if (!run(db,
             {"CREATE TEMP TABLE kalu_bookmarked (url TEXT PRIMARY KEY)",
              "CREATE TEMP TABLE kalu_touched (id INTEGER PRIMARY KEY)",
              "INSERT INTO temp.kalu_touched SELECT DISTINCT url FROM visits WHERE url IN (SELECT id FROM "
              "urls)"},
             error))
        return false;
    for (const QString &url : bookmarks) {
        if (!db.exec("INSERT OR IGNORE INTO temp.kalu_bookmarked (url) VALUES (?1)", {url}, error))
            return false;
    }
    // What is recorded about each visit, and what is derived from the visited addresses (search terms,
    // most-visited segments, visited-link colouring), goes with them.
    if (!run(db,
             {"CREATE TEMP TABLE kalu_visits (id INTEGER PRIMARY KEY)",
              "INSERT INTO temp.kalu_visits SELECT id FROM visits WHERE url IN (SELECT id FROM "
              "temp.kalu_touched)"},
             error))
        return false;
    for (const auto &[table, column] : kChromiumVisitTables) {
        const QByteArray sql =
            QByteArray("DELETE FROM ") + table + " WHERE " + column + " IN (SELECT id FROM temp.kalu_visits)";
        if (!execIfTable(db, table, sql.constData(), error))
            return false;
    }
    if (db.hasTable("segments") &&
        !execIfTable(db, "segment_usage",
                     "DELETE FROM segment_usage WHERE segment_id IN (SELECT id FROM segments "
                     "WHERE url_id IN (SELECT id FROM temp.kalu_touched))",
                     error))
        return false;
    for (const auto &[table, column] : kChromiumUrlTables) {
        const QByteArray sql = QByteArray("DELETE FROM ") + table + " WHERE " + column +
                               " IN (SELECT id FROM temp.kalu_touched)";
        if (!execIfTable(db, table, sql.constData(), error))
            return false;
    }
    if (!db.exec("DELETE FROM visits WHERE id IN (SELECT id FROM temp.kalu_visits)", {}, error))
        return false;
    return run(db,
               {"DELETE FROM urls WHERE id IN (SELECT id FROM temp.kalu_touched) "
                "AND url NOT IN (SELECT url FROM temp.kalu_bookmarked)",
                "UPDATE urls SET visit_count = 0, typed_count = 0, last_visit_time = 0 "
                "WHERE id IN (SELECT id FROM temp.kalu_touched)"},
               error);
}

bool cleanChromiumDownloads(SqliteDatabase &db, QString *error)
{
    return execIfTable(db, "downloads_slices",
                       "DELETE FROM downloads_slices WHERE download_id IN (SELECT id FROM downloads)",
                       error) &&
           execIfTable(db, "downloads_url_chains",
                       "DELETE FROM downloads_url_chains WHERE id IN (SELECT id FROM downloads)", error) &&
           db.exec("DELETE FROM downloads", {}, error);
}

bool cleanItem(const BrowserProfile &p, SqliteDatabase &db, Store item, const QSet<QString> &bookmarks,
               QString *error)
{
    if (item == Store::Cookies)
        return db.exec(p.kind == BrowserKind::Firefox ? "DELETE FROM moz_cookies" : "DELETE FROM cookies", {},
                       error);
    if (p.kind == BrowserKind::Firefox)
        return item == Store::History ? cleanFirefoxHistory(db, error) : cleanFirefoxDownloads(db, error);
    return item == Store::History ? cleanChromiumHistory(db, bookmarks, error)
                                  : cleanChromiumDownloads(db, error);
}

// Each existing store file of the item in turn; unusable ones are listed in skipped with their reason.
void forEachStore(const BrowserProfile &p, Store item, SqliteDatabase::Access access, QStringList &skipped,
                  const std::function<void(const QString &, SqliteDatabase &)> &work)
{
    for (const QString &file : storeFiles(p, item)) {
        SqliteDatabase db;
        if (openStore(db, file, skipped, access))
            work(file, db);
    }
}

StoreCleanResult cleanStore(const BrowserProfile &p, Store item)
{
    StoreCleanResult result;
    if (p.inUse) {
        result.skipped << p.profilePath + QStringLiteral(": in use (") + p.inUseReason + QLatin1Char(')');
        return result;
    }
    QSet<QString> bookmarks;
    if (item == Store::History && p.kind == BrowserKind::Chromium) {
        QString error;
        if (!readChromiumBookmarks(p.profilePath, &bookmarks, &error)) {
            result.skipped << p.profilePath + QStringLiteral(": ") + error;
            return result;
        }
    }
    forEachStore(p, item, SqliteDatabase::Access::Edit, result.skipped,
                 [&](const QString &file, SqliteDatabase &db) {
                     countAndClean(
                         db, file, [&](qint64 *n, QString *e) { return countItem(p, db, item, n, e); },
                         [&](QString *e) { return cleanItem(p, db, item, bookmarks, e); }, result);
                 });
    return result;
}

} // namespace

StoreCounts countStores(const BrowserProfile &profile)
{
    StoreCounts counts;
    const std::pair<Store, qint64 *> items[] = {{Store::Cookies, &counts.cookies},
                                                {Store::History, &counts.history},
                                                {Store::Downloads, &counts.downloads}};
    for (const auto &[item, total] : items) {
        forEachStore(profile, item, SqliteDatabase::Access::Read, counts.skipped,
                     [&](const QString &file, SqliteDatabase &db) {
                         qint64 n = 0;
                         QString error;
                         if (countItem(profile, db, item, &n, &error))
                             *total += n;
                         else
                             counts.skipped << file + QStringLiteral(": ") + error;
                     });
    }
    counts.skipped.removeDuplicates();
    return counts;
}

StoreCleanResult cleanCookies(const BrowserProfile &p)
{
    return cleanStore(p, Store::Cookies);
}

StoreCleanResult cleanHistory(const BrowserProfile &p)
{
    return cleanStore(p, Store::History);
}

StoreCleanResult cleanDownloads(const BrowserProfile &p)
{
    return cleanStore(p, Store::Downloads);
}

} // namespace engine
