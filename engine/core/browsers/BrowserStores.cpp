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

// Bound with every list of pages: ?1 the download visit type, ?2 the annotation naming a download's file.
const std::initializer_list<QVariant> kPageValues = {kDownloadVisit, kDestinationAnno};

// The pages a clean of the item works on, counted as its removals; null where the item counts rows.
// History: the places with a visit that is not a download, the addresses with a visit. Downloads: the
// places with a downloaded file.
const char *pagesOf(BrowserKind kind, Store item)
{
    if (kind == BrowserKind::Firefox && item == Store::History)
        return "SELECT id FROM moz_places WHERE id IN "
               "(SELECT place_id FROM moz_historyvisits WHERE visit_type IS NOT ?1)";
    if (kind == BrowserKind::Firefox && item == Store::Downloads)
        return "SELECT DISTINCT a.place_id FROM moz_annos a "
               "JOIN moz_anno_attributes n ON n.id = a.anno_attribute_id "
               "JOIN moz_places p ON p.id = a.place_id WHERE n.name = ?2";
    if (kind == BrowserKind::Chromium && item == Store::History)
        return "SELECT id FROM urls WHERE id IN (SELECT url FROM visits)";
    return nullptr;
}

bool countItem(const BrowserProfile &p, SqliteDatabase &db, Store item, qint64 *n, QString *error)
{
    if (const char *pages = pagesOf(p.kind, item))
        return db.queryInt(QByteArray("SELECT count(*) FROM (").append(pages).append(')').constData(), n,
                           error, kPageValues);
    if (item == Store::Cookies)
        return db.queryInt(p.kind == BrowserKind::Firefox ? "SELECT count(*) FROM moz_cookies"
                                                          : "SELECT count(*) FROM cookies",
                           n, error);
    return db.queryInt("SELECT count(*) FROM downloads", n, error);
}

// A clean that works on pages lists them in temp.kalu_touched and counts the list, so the pages are
// found once.
bool listPages(SqliteDatabase &db, const char *pages, qint64 *n, QString *error)
{
    return db.exec("CREATE TEMP TABLE kalu_touched (id INTEGER PRIMARY KEY)", {}, error) &&
           db.exec(QByteArray("INSERT INTO temp.kalu_touched ").append(pages).constData(), kPageValues,
                   error) &&
           db.queryInt("SELECT count(*) FROM temp.kalu_touched", n, error);
}

// ---- edits ----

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
bool execIfTable(SqliteDatabase &db, const char *table, const char *sql, QString *error,
                 std::initializer_list<QVariant> values = {})
{
    return !db.hasTable(table) || db.exec(sql, values, error);
}

// DELETE FROM table WHERE condition. A history clean removes most rows of the tables it edits, and so
// does Chromium's downloads clean; Firefox's removes few.
enum class Share { Most, Few };

bool deleteRows(SqliteDatabase &db, Share share, const char *table, const QByteArray &condition,
                QString *error, std::initializer_list<QVariant> values = {})
{
    if (share == Share::Most)
        return db.deleteMost(table, condition.constData(), values, error);
    return db.exec(
        QByteArray("DELETE FROM main.").append(table).append(" WHERE ").append(condition).constData(), values,
        error);
}

bool deleteRowsIfTable(SqliteDatabase &db, Share share, const char *table, const QByteArray &condition,
                       QString *error)
{
    return !db.hasTable(table) || deleteRows(db, share, table, condition, error);
}

// ---- Firefox edits ----

// Rows that the schema declares deleted with the place they name (ON DELETE CASCADE), and typed input.
constexpr TableColumn kFirefoxPlaceTables[] = {{"moz_inputhistory", "place_id"},
                                               {"moz_places_extra", "place_id"},
                                               {"moz_newtab_shortcuts_interaction", "place_id"}};

// Deletes the visits for which condition holds (?1 is the download visit type), with Sync's record of
// each, which the schema declares deleted with its visit.
bool deleteFirefoxVisits(SqliteDatabase &db, Share share, const char *condition, QString *error)
{
    const QByteArray extra =
        QByteArray("DELETE FROM main.moz_historyvisits_extra WHERE EXISTS (SELECT 1 FROM "
                   "main.moz_historyvisits WHERE id = moz_historyvisits_extra.visit_id AND ") +
        condition + ')';
    return execIfTable(db, "moz_historyvisits_extra", extra.constData(), error, {kDownloadVisit}) &&
           deleteRows(db, share, "moz_historyvisits", condition, error, {kDownloadVisit});
}

// Places whose ids are in temp.kalu_touched and that nothing holds any more (no visit, no bookmark or
// keyword, no annotation) are deleted with what hangs off them. The others get their last visit from
// the visits left and, after a history clean, their counters reset.
bool settleFirefoxPlaces(SqliteDatabase &db, Share share, QString *error)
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
        !db.exec(orphan.constData(), {}, error))
        return false;
    const QByteArray orphans = " IN (SELECT id FROM temp.kalu_orphans)";
    for (const auto &[table, column] : kFirefoxPlaceTables) {
        if (!deleteRowsIfTable(db, share, table, column + orphans, error))
            return false;
    }
    // A page's interactions go with the page, and with the page it was reached from (both keys cascade).
    if (!deleteRowsIfTable(db, share, "moz_places_metadata",
                           "place_id" + orphans + " OR referrer_place_id" + orphans, error) ||
        !deleteRows(db, share, "moz_places", "id" + orphans, error))
        return false;
    if (hasOrigins &&
        !deleteRows(db, share, "moz_origins",
                    "id IN (SELECT origin_id FROM temp.kalu_orphans)"
                    " AND id NOT IN (SELECT origin_id FROM moz_places WHERE origin_id IS NOT NULL)",
                    error))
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
    if (share == Share::Most)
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

// The pages in temp.kalu_touched lose their visits (but downloads), their typed input and, when nothing
// else holds them, the pages themselves.
bool cleanFirefoxHistory(SqliteDatabase &db, QString *error)
{
    return deleteFirefoxVisits(db, Share::Most,
                               "visit_type IS NOT ?1 AND place_id IN (SELECT id FROM temp.kalu_touched)",
                               error) &&
           // What was typed into the address bar is history too, also for the pages kept.
           deleteRowsIfTable(db, Share::Most, "moz_inputhistory",
                             "place_id IN (SELECT id FROM temp.kalu_touched)", error) &&
           settleFirefoxPlaces(db, Share::Most, error);
}

// The pages in temp.kalu_touched lose their download annotations and download visits.
bool cleanFirefoxDownloads(SqliteDatabase &db, QString *error)
{
    return db.exec("DELETE FROM moz_annos WHERE place_id IN (SELECT id FROM temp.kalu_touched) AND "
                   "anno_attribute_id IN (SELECT id FROM moz_anno_attributes WHERE substr(name, 1, ?2) = ?1)",
                   {kDownloadsAnnoPrefix, qint64(kDownloadsAnnoPrefix.size())}, error) &&
           deleteFirefoxVisits(db, Share::Few,
                               "visit_type = ?1 AND place_id IN (SELECT id FROM temp.kalu_touched)", error) &&
           settleFirefoxPlaces(db, Share::Few, error);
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

// The addresses in temp.kalu_touched lose their visits and what hangs off them; those not bookmarked go.
bool cleanChromiumHistory(SqliteDatabase &db, const QSet<QString> &bookmarks, QString *error)
{
    if (!db.exec("CREATE TEMP TABLE kalu_bookmarked (url TEXT PRIMARY KEY)", {}, error))
        return false;
    for (const QString &url : bookmarks) {
        if (!db.exec("INSERT OR IGNORE INTO temp.kalu_bookmarked (url) VALUES (?1)", {url}, error))
            return false;
    }
    // What is recorded about each visit, and what is derived from the visited addresses (search terms,
    // most-visited segments, visited-link colouring), goes with them. The visits are listed in the
    // table's own order, so that their ids go into the list in order.
    if (!run(db,
             {"CREATE TEMP TABLE kalu_visits (id INTEGER PRIMARY KEY)",
              "INSERT INTO temp.kalu_visits SELECT id FROM main.visits NOT INDEXED "
              "WHERE url IN (SELECT id FROM temp.kalu_touched)"},
             error))
        return false;
    for (const auto &[table, column] : kChromiumVisitTables) {
        if (!deleteRowsIfTable(db, Share::Most, table,
                               column + QByteArray(" IN (SELECT id FROM temp.kalu_visits)"), error))
            return false;
    }
    if (db.hasTable("segments") &&
        !deleteRowsIfTable(
            db, Share::Most, "segment_usage",
            "segment_id IN (SELECT id FROM segments WHERE url_id IN (SELECT id FROM temp.kalu_touched))",
            error))
        return false;
    for (const auto &[table, column] : kChromiumUrlTables) {
        if (!deleteRowsIfTable(db, Share::Most, table,
                               column + QByteArray(" IN (SELECT id FROM temp.kalu_touched)"), error))
            return false;
    }
    return deleteRows(db, Share::Most, "visits", "id IN (SELECT id FROM temp.kalu_visits)", error) &&
           deleteRows(db, Share::Most, "urls",
                      "id IN (SELECT id FROM temp.kalu_touched) "
                      "AND url NOT IN (SELECT url FROM temp.kalu_bookmarked)",
                      error) &&
           db.exec("UPDATE urls SET visit_count = 0, typed_count = 0, last_visit_time = 0 "
                   "WHERE id IN (SELECT id FROM temp.kalu_touched)",
                   {}, error);
}

// Every download goes, with its redirect chain and its slices.
bool cleanChromiumDownloads(SqliteDatabase &db, QString *error)
{
    return deleteRowsIfTable(db, Share::Most, "downloads_slices", "download_id IN (SELECT id FROM downloads)",
                             error) &&
           deleteRowsIfTable(db, Share::Most, "downloads_url_chains", "id IN (SELECT id FROM downloads)",
                             error) &&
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
                     const char *pages = pagesOf(p.kind, item);
                     countAndClean(
                         db, file,
                         [&](qint64 *n, QString *e) {
                             return pages ? listPages(db, pages, n, e) : countItem(p, db, item, n, e);
                         },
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
