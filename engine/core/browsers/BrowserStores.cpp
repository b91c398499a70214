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
#include <limits>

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

// Chromium counts microseconds from 1601-01-01.
constexpr qint64 kChromiumEpochOffset = 11644473600LL * 1000000;

// What every statement on a store binds: ?1 the download visit type, ?2 the annotation naming a
// download's file, ?3 the moment from which a row counts as written after the scan, in the store's own
// time (past every row when the clean follows no scan).
QVariantList storeValues(BrowserKind kind, const StoreRules &rules)
{
    qint64 cut = std::numeric_limits<qint64>::max();
    if (rules.newerThanMicros)
        cut = *rules.newerThanMicros + (kind == BrowserKind::Chromium ? kChromiumEpochOffset : 0);
    return {kDownloadVisit, kDestinationAnno, cut};
}

// "(latest >= ?3)" over the columns of table that it has (each prefixed with alias), the latest being the
// largest of them; "0" (never) when it has none of them. The columns are the engine's own names.
QByteArray writtenSince(SqliteDatabase &db, const char *table, const QList<const char *> &columns,
                        const char *alias = "")
{
    QByteArrayList present;
    for (const char *column : columns)
        if (db.hasColumn(table, column))
            present << QByteArray("coalesce(") + alias + column + ", 0)";
    if (present.isEmpty())
        return "0";
    const QByteArray latest = present.size() == 1 ? present.first() : "max(" + present.join(", ") + ')';
    return '(' + latest + " >= ?3)";
}

struct CookieTable
{
    const char *table;
    const char *host;
    QList<const char *> written; // created, used, changed
};

CookieTable cookieTable(BrowserKind kind)
{
    if (kind == BrowserKind::Firefox)
        return {"moz_cookies", "host", {"creationTime", "lastAccessed"}};
    return {"cookies", "host_key", {"creation_utc", "last_access_utc", "last_update_utc"}};
}

// The cookies a clean removes: those no kept site keeps (when sites are kept, kalu_kept_site is defined
// on the connection) that were last written before the cut.
QByteArray removableCookies(SqliteDatabase &db, BrowserKind kind, bool sites)
{
    const CookieTable t = cookieTable(kind);
    QByteArray where = "1";
    if (sites)
        where += QByteArray(" AND kalu_kept_site(") + t.host + ") IS NULL";
    const QByteArray newer = writtenSince(db, t.table, t.written);
    if (newer != "0")
        where += " AND NOT " + newer;
    return where;
}

// Firefox: the places with a visit that is not a download, before the cut, and those visited (not as a
// download) at or after it. Chromium: the addresses with a visit before the cut, and at or after it.
const char *oldPages(BrowserKind kind)
{
    return kind == BrowserKind::Firefox
               ? "SELECT id FROM moz_places WHERE id IN (SELECT place_id FROM moz_historyvisits "
                 "WHERE visit_type IS NOT ?1 AND coalesce(visit_date, 0) < ?3)"
               : "SELECT id FROM urls WHERE id IN (SELECT url FROM visits WHERE visit_time < ?3)";
}

const char *newerPages(BrowserKind kind)
{
    return kind == BrowserKind::Firefox ? "SELECT place_id FROM moz_historyvisits WHERE visit_type IS NOT ?1 "
                                          "AND visit_date >= ?3 AND place_id IS NOT NULL"
                                        : "SELECT url FROM visits WHERE visit_time >= ?3";
}

// Firefox's downloads: the places with a downloaded file, of a download written before the cut or at
// or after it (its annotation or its download visit).
QByteArray firefoxDownloads(SqliteDatabase &db, bool newer)
{
    const QByteArray written = "(" + writtenSince(db, "moz_annos", {"dateAdded", "lastModified"}, "a.") +
                               " OR a.place_id IN (SELECT place_id FROM moz_historyvisits WHERE visit_type = "
                               "?1 AND visit_date >= ?3 "
                               "AND place_id IS NOT NULL))";
    return "SELECT DISTINCT a.place_id FROM moz_annos a "
           "JOIN moz_anno_attributes n ON n.id = a.anno_attribute_id "
           "JOIN moz_places p ON p.id = a.place_id WHERE n.name = ?2 AND " +
           (newer ? written : "NOT " + written);
}

QByteArray chromiumDownloadWritten(SqliteDatabase &db)
{
    return writtenSince(db, "downloads", {"start_time", "end_time", "last_access_time"});
}

// The pages a clean of the item removes, as a query of their ids; empty where the item counts rows.
// History: the pages visited before the cut and not after it (a page visited again stays, with its new
// visits). Downloads: Firefox's places with a downloaded file written before the cut.
QByteArray pagesOf(SqliteDatabase &db, BrowserKind kind, Store item)
{
    if (item == Store::History)
        return QByteArray(oldPages(kind)) + " AND id NOT IN (" + newerPages(kind) + ')';
    if (kind == BrowserKind::Firefox && item == Store::Downloads)
        return firefoxDownloads(db, false);
    return {};
}

bool countItem(const BrowserProfile &p, SqliteDatabase &db, Store item, bool sites,
               const QVariantList &values, qint64 *n, QString *error)
{
    const QByteArray pages = pagesOf(db, p.kind, item);
    if (!pages.isEmpty())
        return db.queryInt("SELECT count(*) FROM (" + pages + ')', n, error, values);
    if (item == Store::Cookies)
        return db.queryInt(QByteArray("SELECT count(*) FROM ") + cookieTable(p.kind).table + " WHERE " +
                               removableCookies(db, p.kind, sites),
                           n, error, values);
    return db.queryInt("SELECT count(*) FROM downloads WHERE NOT " + chromiumDownloadWritten(db), n, error,
                       values);
}

// The cookies of each kept site, and the rows written after the cut that a clean leaves: what a clean
// keeps beside what it removes.
bool countKept(const BrowserProfile &p, SqliteDatabase &db, Store item, const StoreRules &rules,
               const QVariantList &values, QMap<QString, qint64> *sites, qint64 *newer, QString *error)
{
    if (item == Store::Cookies && !rules.sites.isEmpty()) {
        const CookieTable t = cookieTable(p.kind);
        const QByteArray kept = QByteArray("kalu_kept_site(") + t.host + ')';
        if (!db.queryRows(
                "SELECT " + kept + ", count(*) FROM " + t.table + " WHERE " + kept +
                    " IS NOT NULL GROUP BY 1",
                [&](const QVariantList &row) {
                    (*sites)[row.value(0).toString()] += row.value(1).toLongLong();
                },
                error))
            return false;
    }
    if (!rules.newerThanMicros)
        return true;
    QByteArray sql;
    if (item == Store::Cookies) {
        const CookieTable t = cookieTable(p.kind);
        sql =
            QByteArray("SELECT count(*) FROM ") + t.table + " WHERE " + writtenSince(db, t.table, t.written);
        if (!rules.sites.isEmpty())
            sql += QByteArray(" AND kalu_kept_site(") + t.host + ") IS NULL";
    } else if (item == Store::History) {
        sql = QByteArray("SELECT count(*) FROM (SELECT DISTINCT * FROM (") + newerPages(p.kind) + "))";
    } else if (p.kind == BrowserKind::Firefox) {
        sql = "SELECT count(*) FROM (" + firefoxDownloads(db, true) + ')';
    } else {
        sql = "SELECT count(*) FROM downloads WHERE " + chromiumDownloadWritten(db);
    }
    qint64 n = 0;
    if (!db.queryInt(sql.constData(), &n, error, values))
        return false;
    *newer += n;
    return true;
}

// A clean that works on pages lists them in temp.kalu_touched (every page that loses a visit or a
// download), those of them that stay for a visit after the cut in temp.kalu_newer, and counts the pages
// it removes, so the pages are found once.
bool listPages(SqliteDatabase &db, BrowserKind kind, Store item, const QVariantList &values, qint64 *n,
               QString *error)
{
    const QByteArray touched = item == Store::History ? QByteArray(oldPages(kind)) : pagesOf(db, kind, item);
    if (!db.exec("CREATE TEMP TABLE kalu_touched (id INTEGER PRIMARY KEY)", {}, error) ||
        !db.exec("INSERT INTO temp.kalu_touched " + touched, values, error) ||
        !db.exec("CREATE TEMP TABLE kalu_newer (id INTEGER PRIMARY KEY)", {}, error))
        return false;
    if (item == Store::History &&
        !db.exec(QByteArray("INSERT INTO temp.kalu_newer SELECT id FROM temp.kalu_touched WHERE id IN (") +
                     newerPages(kind) + ')',
                 values, error))
        return false;
    qint64 touchedCount = 0, newerCount = 0;
    if (!db.queryInt("SELECT count(*) FROM temp.kalu_touched", &touchedCount, error) ||
        !db.queryInt("SELECT count(*) FROM temp.kalu_newer", &newerCount, error))
        return false;
    *n = touchedCount - newerCount;
    return true;
}

// The pages of temp.kalu_touched that a history clean removes from history: those not visited after the cut.
const QByteArray kGonePages =
    "SELECT id FROM temp.kalu_touched WHERE id NOT IN (SELECT id FROM temp.kalu_newer)";

// ---- edits ----

// Runs statements in order, stopping at the first failure.
bool run(SqliteDatabase &db, std::initializer_list<const char *> statements, QString *error,
         const QVariantList &values = {})
{
    for (const char *sql : statements) {
        if (!db.exec(sql, values, error))
            return false;
    }
    return true;
}

// For tables that not every release of a browser has.
bool execIfTable(SqliteDatabase &db, const char *table, const char *sql, QString *error,
                 const QVariantList &values = {})
{
    return !db.hasTable(table) || db.exec(sql, values, error);
}

// DELETE FROM table WHERE condition. A history clean removes most rows of the tables it edits, and so
// does Chromium's downloads clean; Firefox's removes few.
enum class Share { Most, Few };

bool deleteRows(SqliteDatabase &db, Share share, const char *table, const QByteArray &condition,
                QString *error, const QVariantList &values = {})
{
    if (share == Share::Most)
        return db.deleteMost(table, condition.constData(), values, error);
    return db.exec(
        QByteArray("DELETE FROM main.").append(table).append(" WHERE ").append(condition).constData(), values,
        error);
}

bool deleteRowsIfTable(SqliteDatabase &db, Share share, const char *table, const QByteArray &condition,
                       QString *error, const QVariantList &values = {})
{
    return !db.hasTable(table) || deleteRows(db, share, table, condition, error, values);
}

// ---- Firefox edits ----

// Rows that the schema declares deleted with the place they name (ON DELETE CASCADE), and typed input.
constexpr TableColumn kFirefoxPlaceTables[] = {{"moz_inputhistory", "place_id"},
                                               {"moz_places_extra", "place_id"},
                                               {"moz_newtab_shortcuts_interaction", "place_id"}};

// Deletes the visits for which condition holds (on the store's values), with Sync's record of each, which
// the schema declares deleted with its visit.
bool deleteFirefoxVisits(SqliteDatabase &db, Share share, const char *condition, const QVariantList &values,
                         QString *error)
{
    const QByteArray extra =
        QByteArray("DELETE FROM main.moz_historyvisits_extra WHERE EXISTS (SELECT 1 FROM "
                   "main.moz_historyvisits WHERE id = moz_historyvisits_extra.visit_id AND ") +
        condition + ')';
    return execIfTable(db, "moz_historyvisits_extra", extra.constData(), error, values) &&
           deleteRows(db, share, "moz_historyvisits", condition, error, values);
}

// Places whose ids are in temp.kalu_touched and that nothing holds any more (no visit, no bookmark or
// keyword, no annotation) are deleted with what hangs off them. The others get their last visit from
// the visits left and, after a history clean, their counters from those visits (none, unless the page
// was visited again after the scan).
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
    // The browser recomputes frecency of the places it is told to. The visits left are gathered first so
    // that the update is one lookup per place even where the visits are not indexed by place. A visit
    // counts as Firefox counts it: not an embedded or framed load, a download or a reload.
    if (!run(db,
             {"CREATE TEMP TABLE kalu_last (place_id INTEGER PRIMARY KEY, visit_date INTEGER, visits INTEGER,"
              " typed INTEGER)",
              "INSERT INTO temp.kalu_last SELECT place_id, max(visit_date), "
              "sum(visit_type NOT IN (0, 4, 7, 8, 9)), max(visit_type = 2) FROM moz_historyvisits "
              "WHERE place_id IN (SELECT id FROM temp.kalu_touched) GROUP BY place_id"},
             error))
        return false;
    QByteArray reset = "UPDATE moz_places SET last_visit_date = "
                       "(SELECT l.visit_date FROM temp.kalu_last l WHERE l.place_id = moz_places.id)";
    if (share == Share::Most)
        reset +=
            ", visit_count = coalesce((SELECT l.visits FROM temp.kalu_last l "
            "WHERE l.place_id = moz_places.id), 0), typed = coalesce((SELECT l.typed FROM temp.kalu_last l "
            "WHERE l.place_id = moz_places.id), 0)";
    if (db.hasColumn("moz_places", "recalc_frecency"))
        reset += ", recalc_frecency = 1";
    else
        reset += ", frecency = -1";
    if (db.hasColumn("moz_places", "recalc_alt_frecency"))
        reset += ", recalc_alt_frecency = 1";
    reset += " WHERE id IN (SELECT id FROM temp.kalu_touched)";
    return db.exec(reset.constData(), {}, error);
}

// The pages in temp.kalu_touched lose their visits from before the cut (but downloads), the pages gone from
// history their typed input and, when nothing else holds them, the pages themselves.
bool cleanFirefoxHistory(SqliteDatabase &db, const QVariantList &values, QString *error)
{
    return deleteFirefoxVisits(db, Share::Most,
                               "visit_type IS NOT ?1 AND coalesce(visit_date, 0) < ?3 "
                               "AND place_id IN (SELECT id FROM temp.kalu_touched)",
                               values, error) &&
           // What was typed into the address bar is history too, also for the pages kept.
           deleteRowsIfTable(db, Share::Most, "moz_inputhistory", "place_id IN (" + kGonePages + ')',
                             error) &&
           settleFirefoxPlaces(db, Share::Most, error);
}

// The pages in temp.kalu_touched lose their download annotations and download visits.
bool cleanFirefoxDownloads(SqliteDatabase &db, const QVariantList &values, QString *error)
{
    return db.exec("DELETE FROM moz_annos WHERE place_id IN (SELECT id FROM temp.kalu_touched) AND "
                   "anno_attribute_id IN (SELECT id FROM moz_anno_attributes WHERE substr(name, 1, ?2) = ?1)",
                   {kDownloadsAnnoPrefix, qint64(kDownloadsAnnoPrefix.size())}, error) &&
           deleteFirefoxVisits(db, Share::Few,
                               "visit_type = ?1 AND place_id IN (SELECT id FROM temp.kalu_touched)", values,
                               error) &&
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

// The addresses of temp.kalu_newer, which kept visits from after the cut, are counted from those: their
// visits, the typed ones among them (whose core transition is "typed", 1), the last.
bool recountChromiumVisits(SqliteDatabase &db, QString *error)
{
    qint64 newer = 0;
    if (!db.queryInt("SELECT count(*) FROM temp.kalu_newer", &newer, error))
        return false;
    if (newer == 0)
        return true;
    const QByteArray typed =
        db.hasColumn("visits", "transition")
            ? "(SELECT count(*) FROM visits v WHERE v.url = urls.id AND (v.transition & 255) = 1)"
            : "0";
    return db.exec(
        "UPDATE urls SET visit_count = (SELECT count(*) FROM visits v WHERE v.url = urls.id), typed_count "
        "= " +
            typed +
            ", last_visit_time = coalesce((SELECT max(v.visit_time) FROM visits v WHERE v.url = urls.id), 0) "
            "WHERE id IN (SELECT id FROM temp.kalu_newer)",
        {}, error);
}

// The addresses in temp.kalu_touched lose their visits from before the cut and what hangs off them; those
// gone from history lose what is derived from them, and go unless bookmarked. An address visited again
// after the cut keeps its new visits, counted again.
bool cleanChromiumHistory(SqliteDatabase &db, const QSet<QString> &bookmarks, const QVariantList &values,
                          QString *error)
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
              "WHERE url IN (SELECT id FROM temp.kalu_touched) AND visit_time < ?3"},
             error, values))
        return false;
    for (const auto &[table, column] : kChromiumVisitTables) {
        if (!deleteRowsIfTable(db, Share::Most, table,
                               column + QByteArray(" IN (SELECT id FROM temp.kalu_visits)"), error))
            return false;
    }
    const QByteArray gone = " IN (" + kGonePages + ')';
    if (db.hasTable("segments") &&
        !deleteRowsIfTable(db, Share::Most, "segment_usage",
                           "segment_id IN (SELECT id FROM segments WHERE url_id" + gone + ')', error))
        return false;
    for (const auto &[table, column] : kChromiumUrlTables) {
        if (!deleteRowsIfTable(db, Share::Most, table, column + gone, error))
            return false;
    }
    return deleteRows(db, Share::Most, "visits", "id IN (SELECT id FROM temp.kalu_visits)", error) &&
           deleteRows(db, Share::Most, "urls",
                      "id" + gone + " AND url NOT IN (SELECT url FROM temp.kalu_bookmarked)", error) &&
           db.exec(("UPDATE urls SET visit_count = 0, typed_count = 0, last_visit_time = 0 WHERE id" + gone)
                       .constData(),
                   {}, error) &&
           recountChromiumVisits(db, error);
}

// Every download written before the cut goes, with its redirect chain and its slices.
bool cleanChromiumDownloads(SqliteDatabase &db, const QVariantList &values, QString *error)
{
    const QByteArray old = "id IN (SELECT id FROM downloads WHERE NOT " + chromiumDownloadWritten(db) + ')';
    return deleteRowsIfTable(db, Share::Most, "downloads_slices", "download_" + old, error, values) &&
           deleteRowsIfTable(db, Share::Most, "downloads_url_chains", old, error, values) &&
           db.exec(("DELETE FROM downloads WHERE " + old).constData(), values, error);
}

bool cleanItem(const BrowserProfile &p, SqliteDatabase &db, Store item, const StoreRules &rules,
               const QSet<QString> &bookmarks, const QVariantList &values, QString *error)
{
    if (item == Store::Cookies) {
        const QByteArray removable = removableCookies(db, p.kind, !rules.sites.isEmpty());
        QByteArray sql = QByteArray("DELETE FROM ") + cookieTable(p.kind).table;
        if (removable != "1")
            sql += " WHERE " + removable;
        return db.exec(sql.constData(), values, error);
    }
    if (p.kind == BrowserKind::Firefox)
        return item == Store::History ? cleanFirefoxHistory(db, values, error)
                                      : cleanFirefoxDownloads(db, values, error);
    return item == Store::History ? cleanChromiumHistory(db, bookmarks, values, error)
                                  : cleanChromiumDownloads(db, values, error);
}

// Each existing store file of the item in turn, with the keep-list's sites defined for the cookies;
// unusable ones are listed in skipped with their reason.
void forEachStore(const BrowserProfile &p, Store item, const StoreRules &rules, SqliteDatabase::Access access,
                  QStringList &skipped, const std::function<void(const QString &, SqliteDatabase &)> &work)
{
    for (const QString &file : storeFiles(p, item)) {
        SqliteDatabase db;
        if (!openStore(db, file, skipped, access))
            continue;
        QString error;
        if (item == Store::Cookies && !rules.sites.isEmpty() && !db.defineKeptSites(rules.sites, &error)) {
            skipped << file + QStringLiteral(": ") + error;
            continue;
        }
        work(file, db);
    }
}

StoreCleanResult cleanStore(const BrowserProfile &p, Store item, const StoreRules &rules)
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
    const QVariantList values = storeValues(p.kind, rules);
    forEachStore(p, item, rules, SqliteDatabase::Access::Edit, result.skipped,
                 [&](const QString &file, SqliteDatabase &db) {
                     const bool pages = !pagesOf(db, p.kind, item).isEmpty();
                     QMap<QString, qint64> sites;
                     qint64 newer = 0;
                     const bool cleaned = countAndClean(
                         db, file,
                         [&](qint64 *n, QString *e) {
                             return countKept(p, db, item, rules, values, &sites, &newer, e) &&
                                    (pages ? listPages(db, p.kind, item, values, n, e)
                                           : countItem(p, db, item, !rules.sites.isEmpty(), values, n, e));
                         },
                         [&](QString *e) { return cleanItem(p, db, item, rules, bookmarks, values, e); },
                         result);
                     // What was kept counts only when the clean went through.
                     if (cleaned) {
                         for (auto it = sites.cbegin(); it != sites.cend(); ++it)
                             result.keptSites[it.key()] += it.value();
                         result.newer += newer;
                     }
                 });
    return result;
}

} // namespace

StoreCounts countStores(const BrowserProfile &profile, const StoreRules &rules)
{
    StoreCounts counts;
    const std::pair<Store, qint64 *> items[] = {{Store::Cookies, &counts.cookies},
                                                {Store::History, &counts.history},
                                                {Store::Downloads, &counts.downloads}};
    const QVariantList values = storeValues(profile.kind, rules);
    for (const auto &[item, total] : items) {
        forEachStore(profile, item, rules, SqliteDatabase::Access::Read, counts.skipped,
                     [&](const QString &file, SqliteDatabase &db) {
                         qint64 n = 0, newer = 0;
                         QMap<QString, qint64> sites;
                         QString error;
                         if (countItem(profile, db, item, !rules.sites.isEmpty(), values, &n, &error) &&
                             countKept(profile, db, item, rules, values, &sites, &newer, &error)) {
                             *total += n;
                             for (auto it = sites.cbegin(); it != sites.cend(); ++it)
                                 counts.keptSites[it.key()] += it.value();
                         } else {
                             counts.skipped << file + QStringLiteral(": ") + error;
                         }
                     });
    }
    counts.skipped.removeDuplicates();
    return counts;
}

QStringList cookieStoreFiles(const BrowserProfile &profile)
{
    return storeFiles(profile, Store::Cookies);
}

StoreCleanResult cleanCookies(const BrowserProfile &p, const StoreRules &rules)
{
    return cleanStore(p, Store::Cookies, rules);
}

StoreCleanResult cleanHistory(const BrowserProfile &p, const StoreRules &rules)
{
    return cleanStore(p, Store::History, rules);
}

StoreCleanResult cleanDownloads(const BrowserProfile &p, const StoreRules &rules)
{
    return cleanStore(p, Store::Downloads, rules);
}

} // namespace engine
