// SPDX-License-Identifier: GPL-3.0-or-later
// Counting and cleaning cookies, history and downloads in real browser databases.
#include "StoreFixtures.h"

#include "engine/core/browsers/Browsers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

using namespace engine;
using fixtures::queryInt;

namespace {

// Six pages: 1 visited; 2 visited and bookmarked; 3 only downloaded; 4 visited and downloaded;
// 5 bookmarked, never visited; 6 typed into the address bar. Origin 10 is page 1's alone.
const char *const kFirefoxPlacesRows = R"(
INSERT INTO moz_places (id, url, visit_count, typed, frecency, last_visit_date) VALUES
  (1, 'https://a.example/', 2, 0, 100, 2000), (2, 'https://b.example/', 1, 1, 200, 3000),
  (3, 'https://c.example/file.zip', 0, 0, 0, 4000), (4, 'https://shared.example/doc.pdf', 1, 0, 50, 5000),
  (5, 'https://shared.example/bookmark', 0, 0, 10, NULL), (6, 'https://shared.example/typed', 1, 1, 30, 6000);
INSERT INTO moz_historyvisits (id, from_visit, place_id, visit_date, visit_type) VALUES
  (1, 0, 1, 1000, 1), (2, 0, 1, 2000, 1), (3, 0, 2, 3000, 1), (4, 0, 3, 4000, 7), (5, 0, 4, 4500, 1),
  (6, 0, 4, 5000, 7), (7, 0, 6, 6000, 2);
INSERT INTO moz_bookmarks (id, type, fk) VALUES (1, 2, NULL), (2, 1, 2), (3, 1, 5);
INSERT INTO moz_anno_attributes (id, name) VALUES
  (1, 'downloads/destinationFileURI'), (2, 'downloads/metaData'), (3, 'Places/SmartBookmark');
INSERT INTO moz_annos (id, place_id, anno_attribute_id, content) VALUES
  (1, 3, 1, 'file:///home/u/Downloads/file.zip'), (2, 3, 2, '{"state":1}'),
  (3, 4, 1, 'file:///home/u/Downloads/doc.pdf'), (4, 4, 2, '{"state":1}');
INSERT INTO moz_inputhistory (place_id, input, use_count) VALUES (6, 'typ', 1), (2, 'b', 1);
)";

// Origin 10 belongs to page 1 alone, origin 12 to page 3 alone, and origin 11 is shared by pages
// 2, 4, 5 and 6. That lets a test tell an origin that must go with its last page from one that
// must stay. foreign_count is 1 for the two bookmarked pages, 2 and 5, in step with moz_bookmarks.
const char *const kFirefoxModernRows = R"(
INSERT INTO moz_origins (id, prefix, host) VALUES
  (10, 'https://', 'a.example'), (11, 'https://', 'shared.example'), (12, 'https://', 'c.example');
UPDATE moz_places SET origin_id = 10 WHERE id = 1;
UPDATE moz_places SET origin_id = 11, foreign_count = 1 WHERE id IN (2, 5);
UPDATE moz_places SET origin_id = 12 WHERE id = 3;
UPDATE moz_places SET origin_id = 11 WHERE id IN (4, 6);
)";

// Three rows on three hosts, two of them with a leading dot. Tests expect 3 because the count goes
// by row.
const char *const kFirefoxCookieRows =
    "INSERT INTO moz_cookies (name, value, host) VALUES ('a', '1', '.a.example'), ('b', '2', '.b.example'),"
    " ('c', '3', 'c.example');";

// Four addresses: 1 visited twice; 2 visited and bookmarked (in a folder); 3 never visited; 4 visited
// from a search. Two downloads, one with a redirect chain.
const char *const kChromiumHistoryRows = R"(
INSERT INTO urls (id, url, title, visit_count, typed_count, last_visit_time) VALUES
  (1, 'https://a.example/', 'A', 2, 0, 200), (2, 'https://b.example/', 'B', 1, 1, 300),
  (3, 'https://c.example/', 'C', 0, 0, 0), (4, 'https://d.example/?q=x', 'D', 1, 0, 400);
INSERT INTO visits (id, url, visit_time) VALUES (1, 1, 100), (2, 1, 200), (3, 2, 300), (4, 4, 400);
INSERT INTO visit_source (id, source) VALUES (1, 0), (4, 0);
INSERT INTO keyword_search_terms (keyword_id, url_id, term) VALUES (1, 4, 'x');
INSERT INTO segments (id, name, url_id) VALUES (1, 'https://d.example/', 4);
INSERT INTO segment_usage (id, segment_id, time_slot) VALUES (1, 1, 0);
INSERT INTO content_annotations (visit_id, visibility_score) VALUES (1, 0.5), (3, 0.5);
INSERT INTO context_annotations (visit_id, context_annotation_flags) VALUES (2, 0), (4, 0);
INSERT INTO clusters_and_visits (cluster_id, visit_id) VALUES (1, 1), (1, 2);
INSERT INTO cluster_visit_duplicates (visit_id, duplicate_visit_id) VALUES (1, 2);
INSERT INTO visited_links (link_url_id, top_level_url, frame_url, visit_count) VALUES
  (1, 'https://a.example/', 'https://a.example/', 2), (2, 'https://b.example/', 'https://b.example/', 1);
INSERT INTO downloads (id, guid, target_path) VALUES (1, 'g1', '/home/u/Downloads/a'), (2, 'g2', '/home/u/Downloads/b');
INSERT INTO downloads_url_chains (id, chain_index, url) VALUES (1, 0, 'https://a/1'), (1, 1, 'https://a/2'),
  (2, 0, 'https://b/1');
)";

const char *const kChromiumBookmarks = R"({"checksum": "x", "roots": {
  "bookmark_bar": {"children": [{"children": [{"name": "B", "type": "url", "url": "https://b.example/"}],
                                 "name": "Folder", "type": "folder"}], "name": "Bar", "type": "folder"},
  "other": {"children": [], "name": "Other", "type": "folder"}}, "version": 1})";

// A home with a single Firefox profile, holding 3 cookies, 4 visited pages and 2 downloads. Each
// test builds its own, so it may change or wreck the files freely.
struct FirefoxHome
{
    TempHome home;
    QString profile;
    QString places;
    QString cookies;

    // With modern set to false the later columns and the origins are left out, which gives a clean
    // the older schema to work on.
    explicit FirefoxHome(bool modern = true)
    {
        profile = home.absolute(".mozilla/firefox/p.default-release");
        home.write(profile + "/prefs.js", "\n");
        places = profile + "/places.sqlite";
        cookies = profile + "/cookies.sqlite";
        fixtures::makeDatabase(places, fixtures::kFirefoxPlacesSchema);
        // makeDatabase is called several times on one path and adds to what is there. The order
        // matters: tables first, then the later columns, then rows.
        if (modern)
            fixtures::makeDatabase(places, fixtures::kFirefoxPlacesModernColumns);
        // These inserts name their columns, so one script fits both the older and the modern
        // schema.
        fixtures::makeDatabase(places, kFirefoxPlacesRows);
        // Has to follow the page rows, because most of it is UPDATE statements that would match
        // nothing in an empty table.
        if (modern)
            fixtures::makeDatabase(places, kFirefoxModernRows);
        fixtures::makeDatabase(cookies, fixtures::kFirefoxCookiesSchema);
        fixtures::makeDatabase(cookies, kFirefoxCookieRows);
    }

    // Runs the discovery again on each call, so a test sees the profile as it is on disk at that
    // moment. An ASSERT cannot be used in a function that returns a value. With no profile found,
    // the expectation fails and value(0) hands back a default-constructed profile instead of
    // reading past the list.
    BrowserProfile found() const
    {
        const QList<BrowserProfile> profiles = findBrowserProfiles(fixtures::environment(home));
        EXPECT_EQ(profiles.size(), 1);
        return profiles.value(0);
    }
};

// A home with a single Chromium profile: 3 visited addresses, 2 downloads, and 3 cookies split
// over two databases.
struct ChromiumHome
{
    TempHome home;
    QString profile;
    QString history;

    ChromiumHome()
    {
        profile = home.configHome() + "/chromium/Default";
        home.write(profile + "/Preferences", "{}");
        home.write(profile + "/Bookmarks", kChromiumBookmarks);
        history = profile + "/History";
        fixtures::makeDatabase(history, fixtures::kChromiumHistorySchema);
        fixtures::makeDatabase(history, kChromiumHistoryRows);
        // Recent releases keep cookies in Network/, older ones beside History; both count.
        for (const QString &file : {profile + "/Network/Cookies", profile + "/Cookies"})
            fixtures::makeDatabase(file, fixtures::kChromiumCookiesSchema);
        // Two cookies here and one in the file beside History. The split is uneven, so a count of
        // 2 or 1 instead of 3 shows which store was passed over.
        fixtures::makeDatabase(
            profile + "/Network/Cookies",
            "INSERT INTO cookies VALUES (1, '.a.example', 'sid'), (2, '.b.example', 'id');");
        fixtures::makeDatabase(profile + "/Cookies", "INSERT INTO cookies VALUES (1, '.old.example', 'x');");
    }

    // Looks the profile up anew, as the Firefox fixture does, so that changes a test made to the
    // files beforehand are taken in.
    BrowserProfile found() const
    {
        const QList<BrowserProfile> profiles = findBrowserProfiles(fixtures::environment(home));
        EXPECT_EQ(profiles.size(), 1);
        return profiles.value(0);
    }
};

// Checks a clean that went through completely. The removed figure counts what a user would call an
// item, not rows: cleaning the Firefox history deletes five visits (1, 2, 3, 5 and 7) but reports
// 4 pages. Skips and errors are printed when present, since the number alone would not say why it
// is off.
void expectClean(const StoreCleanResult &r, qint64 removed)
{
    EXPECT_EQ(r.removed, removed);
    EXPECT_TRUE(r.skipped.isEmpty()) << r.skipped.join('\n').toStdString();
    EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join('\n').toStdString();
}

} // namespace

// Page 4 counts on both sides, as a visited page and as a download. Page 3 counts only as a
// download, since its one visit is of type 7, and page 5 has no visit at all. With the 3 cookies
// that makes 3 + 4 + 2 = 9.
TEST(FirefoxStores, CountsCookiesVisitedPagesAndDownloads)
{
    FirefoxHome f;
    const StoreCounts counts = countStores(f.found());
    EXPECT_EQ(counts.cookies, 3);
    EXPECT_EQ(counts.history, 4); // pages 1, 2, 4, 6: download visits do not count
    EXPECT_EQ(counts.downloads, 2);
    EXPECT_EQ(counts.total(), 9);
    EXPECT_TRUE(counts.skipped.isEmpty());
}

TEST(FirefoxStores, CountingLeavesTheProfileAsItWas)
{
    FirefoxHome f;
    // Records the names of all files in the profile directory, hidden ones too, and a hash of each
    // database. The names catch a side file left behind, the hashes a changed byte. entryList
    // sorts by name, so two snapshots of the same state compare equal.
    const auto snapshot = [&] {
        QStringList state = QDir(f.profile).entryList(QDir::Files | QDir::Hidden);
        for (const QString &db : {f.places, f.cookies})
            state << QCryptographicHash::hash(fixtures::readAll(db), QCryptographicHash::Sha256).toHex();
        return state;
    };
    // Taken before found() is called, so the discovery is held to the same rule as the counting.
    const QStringList before = snapshot();
    // The total proves that both databases were really opened and read. A count that gave up early
    // would leave the files unchanged too.
    EXPECT_EQ(countStores(f.found()).total(), 9);
    EXPECT_EQ(snapshot(), before); // not even the write-ahead log's side files are left behind
}

// A write-ahead log the browser left (it crashed, or still runs) is read but never folded into the
// database by counting: both files stay byte for byte.
TEST(FirefoxStores, CountingLeavesAPendingWriteAheadLogAlone)
{
    FirefoxHome f;
    sqlite3 *writer = nullptr;
    // A handle of the test's own is needed because the setting that follows belongs to one
    // connection and must be in force when that connection closes.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(f.cookies).constData(), &writer), SQLITE_OK);
    // The writer leaves without checkpointing, as a crashed browser would.
    sqlite3_db_config(writer, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // With automatic checkpoints off, the inserted row stays in the -wal file and does not reach
    // the main database while this connection is open.
    ASSERT_EQ(sqlite3_exec(writer,
                           "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                           "INSERT INTO moz_cookies (name, value, host) VALUES ('w','4','w');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closing the last connection would normally fold the log into the database and delete it. The
    // setting above prevents that, so the log outlives the writer.
    sqlite3_close(writer);
    // Both files are read after the writer has closed and before anything is counted, so a later
    // difference can only come from the engine.
    const QByteArray database = fixtures::readAll(f.cookies);
    const QByteArray wal = fixtures::readAll(f.cookies + "-wal");
    // Without a log holding data, the checks below would pass and prove nothing.
    ASSERT_FALSE(wal.isEmpty());

    // Three rows come from the database and one from the log. Reading the main file alone would
    // give 3.
    EXPECT_EQ(countStores(f.found()).cookies, 4); // the logged row counts
    EXPECT_EQ(fixtures::readAll(f.cookies), database);
    EXPECT_EQ(fixtures::readAll(f.cookies + "-wal"), wal);
}

// The rows go but the file and its table stay, which the direct query relies on. The history count
// at the end shows that a cookie clean does not reach into places.sqlite.
TEST(FirefoxStores, CookieCleanDeletesTheRows)
{
    FirefoxHome f;
    expectClean(cleanCookies(f.found()), 3);
    EXPECT_EQ(queryInt(f.cookies, "SELECT count(*) FROM moz_cookies"), 0);
    EXPECT_EQ(countStores(f.found()).cookies, 0);
    EXPECT_EQ(countStores(f.found()).history, 4);
}

// Follows each kind of row through a history clean: pages with nothing else to hold them go, while
// a bookmark or a download keeps its page and only the traces of visiting are reset.
TEST(FirefoxStores, HistoryCleanKeepsBookmarksAndDownloads)
{
    FirefoxHome f;
    expectClean(cleanHistory(f.found()), 4);
    const QString &db = f.places;
    // Pages 1 and 6 go; the bookmarked pages and the downloads stay.
    EXPECT_EQ(fixtures::queryText(db, "SELECT id FROM moz_places ORDER BY id"), "2,3,4,5");
    // Each page reads as visit_count/typed/last_visit_date/recalc_frecency. Page 2 lost its only
    // visit, so its date is null. Page 4 still has download visit 6, so its date stays 5000
    // although visit_count drops to 0, as download visits are not part of that count. The final 1
    // marks the frecency for recalculation.
    EXPECT_EQ(fixtures::queryText(
                  db, "SELECT visit_count || '/' || typed || '/' || ifnull(last_visit_date, 'null') || "
                      "'/' || recalc_frecency FROM moz_places WHERE id IN (2, 4) ORDER BY id"),
              "0/0/null/1,0/0/5000/1");
    // Visits 4 and 6 are the two of type 7, the download visits. The other five are gone.
    EXPECT_EQ(fixtures::queryText(db, "SELECT id FROM moz_historyvisits ORDER BY id"), "4,6")
        << "download visits stay";
    // What was typed for page 6 goes with the page. What was typed for page 2 goes as well,
    // although the page itself is kept for its bookmark.
    EXPECT_EQ(queryInt(db, "SELECT count(*) FROM moz_inputhistory"), 0);
    EXPECT_EQ(queryInt(db, "SELECT count(*) FROM moz_annos"), 4);
    EXPECT_EQ(queryInt(db, "SELECT count(*) FROM moz_bookmarks"), 3);
    // Origin 10 lost its only page and goes. Origin 11 still has pages 2, 4 and 5, and origin 12
    // still has page 3.
    EXPECT_EQ(fixtures::queryText(db, "SELECT id FROM moz_origins ORDER BY id"), "11,12");
    const StoreCounts after = countStores(f.found());
    EXPECT_EQ(after.history, 0);
    EXPECT_EQ(after.downloads, 2);
    EXPECT_EQ(after.cookies, 3);
}

// The older schema is cleaned without a recalculation flag to set, so the frecency itself is
// overwritten with -1 on the pages the clean touched and kept.
TEST(FirefoxStores, HistoryCleanOnAnOlderSchemaMarksFrecencyStale)
{
    FirefoxHome f(false);
    // foreign_count is not filled in for this profile, so pages 2 and 5 can only be kept on the
    // strength of moz_bookmarks.
    expectClean(cleanHistory(f.found()), 4);
    EXPECT_EQ(fixtures::queryText(f.places, "SELECT id FROM moz_places ORDER BY id"), "2,3,4,5");
    EXPECT_EQ(queryInt(f.places, "SELECT frecency FROM moz_places WHERE id = 2"), -1);
    // Page 5 had no visits to remove, so its frecency is still valid and must not be marked.
    EXPECT_EQ(queryInt(f.places, "SELECT frecency FROM moz_places WHERE id = 5"), 10) << "untouched";
}

// The mirror image of the history clean: download annotations and download visits go, and a page
// goes only when nothing else refers to it.
TEST(FirefoxStores, DownloadsCleanLeavesHistoryVisits)
{
    FirefoxHome f;
    // Two downloads are reported although four annotations are deleted, since each download
    // carries two of them.
    expectClean(cleanDownloads(f.found()), 2);
    const QString &db = f.places;
    EXPECT_EQ(queryInt(db, "SELECT count(*) FROM moz_annos"), 0);
    // Page 3 was only a download and goes with its origin; page 4 keeps its ordinary visit.
    EXPECT_EQ(fixtures::queryText(db, "SELECT id FROM moz_places ORDER BY id"), "1,2,4,5,6");
    // Only visits 4 and 6, the downloads, are deleted. Visit 5 to the same page as visit 6 stays.
    EXPECT_EQ(fixtures::queryText(db, "SELECT id FROM moz_historyvisits ORDER BY id"), "1,2,3,5,7");
    // Page 4 was last visited at 5000 by its download. With that visit gone, the date falls back
    // to ordinary visit 5 at 4500. The visit count stays 1, because the download was not included
    // in it.
    EXPECT_EQ(
        fixtures::queryText(db, "SELECT visit_count || '/' || last_visit_date FROM moz_places WHERE id = 4"),
        "1/4500");
    // Origin 12 had only page 3, so it goes with it. Origin 10, lost in a history clean, stays
    // here.
    EXPECT_EQ(fixtures::queryText(db, "SELECT id FROM moz_origins ORDER BY id"), "10,11");
    // The attribute names are shared definitions and not a record of a download, so all three
    // stay, including the two that no annotation uses any more.
    EXPECT_EQ(queryInt(db, "SELECT count(*) FROM moz_anno_attributes"), 3);
    const StoreCounts after = countStores(f.found());
    EXPECT_EQ(after.downloads, 0);
    EXPECT_EQ(after.history, 4);
}

// Deleting rows only moves their pages to the free list inside the file. This test checks that the
// file shrinks afterwards as well.
TEST(FirefoxStores, CleanedDatabaseIsVacuumed)
{
    FirefoxHome f;
    // Bulk the cookies up so the freed pages are plain to see.
    fixtures::makeDatabase(f.cookies,
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                           "INSERT INTO moz_cookies (name, value, host) "
                           "SELECT 'c' || i, hex(randomblob(64)), 'h.example' FROM n;");
    const qint64 before = queryInt(f.cookies, "SELECT page_count FROM pragma_page_count()");
    // The 5000 bulk rows come on top of the fixture's 3.
    expectClean(cleanCookies(f.found()), 5003);
    // Deletion alone would leave the page count where it was, so falling below a tenth shows that
    // the file was rebuilt.
    EXPECT_LT(queryInt(f.cookies, "SELECT page_count FROM pragma_page_count()"), before / 10);
    // An empty free list means that no page with old content is still waiting in the file for
    // reuse.
    EXPECT_EQ(queryInt(f.cookies, "SELECT freelist_count FROM pragma_freelist_count()"), 0);
}

// Cookies are the sum of both stores, 2 + 1. History is 3, since addresses 1, 2 and 4 have visits
// and address 3 has none. Address 1 counts once in spite of its two visits.
TEST(ChromiumStores, CountsEveryCookieStoreVisitedUrlAndDownload)
{
    ChromiumHome c;
    const StoreCounts counts = countStores(c.found());
    EXPECT_EQ(counts.cookies, 3);
    EXPECT_EQ(counts.history, 3);
    EXPECT_EQ(counts.downloads, 2);
    EXPECT_TRUE(counts.skipped.isEmpty());
}

// A bookmarked address loses its visits and counters but keeps its row, while the other visited
// addresses are deleted outright.
TEST(ChromiumStores, HistoryCleanKeepsBookmarkedUrls)
{
    ChromiumHome c;
    expectClean(cleanHistory(c.found()), 3);
    const QString &db = c.history;
    // Addresses 1 and 4 go. Address 2 stays for its bookmark, and address 3 stays because it has
    // no visits and the clean leaves such rows alone.
    EXPECT_EQ(fixtures::queryText(db, "SELECT id FROM urls ORDER BY id"), "2,3");
    // The last visit is reset to 0 here, where the Firefox clean leaves NULL.
    EXPECT_EQ(fixtures::queryText(db, "SELECT visit_count || '/' || typed_count || '/' || last_visit_time "
                                      "FROM urls WHERE id = 2"),
              "0/0/0");
    // These tables hang on a visit or on a visited address, and all must end up empty. That covers
    // rows of the kept address 2 as well, such as the content annotation of visit 3 and the second
    // visited link.
    for (const char *table : {"visits", "visit_source", "keyword_search_terms", "segments", "segment_usage",
                              "content_annotations", "context_annotations", "clusters_and_visits",
                              "cluster_visit_duplicates", "visited_links"})
        EXPECT_EQ(queryInt(db, QByteArray("SELECT count(*) FROM ").append(table).constData()), 0) << table;
    EXPECT_EQ(queryInt(db, "SELECT count(*) FROM downloads"), 2);
    EXPECT_EQ(countStores(c.found()).history, 0);
}

// Two downloads are reported, while their three chain rows go with them uncounted. Chromium keeps
// downloads in tables of their own, so all 4 visits stay, in contrast to Firefox, where a download
// is also a visit.
TEST(ChromiumStores, DownloadsCleanDeletesRowsAndChains)
{
    ChromiumHome c;
    expectClean(cleanDownloads(c.found()), 2);
    EXPECT_EQ(queryInt(c.history, "SELECT count(*) FROM downloads"), 0);
    EXPECT_EQ(queryInt(c.history, "SELECT count(*) FROM downloads_url_chains"), 0);
    EXPECT_EQ(queryInt(c.history, "SELECT count(*) FROM visits"), 4);
    EXPECT_EQ(countStores(c.found()).history, 3);
}

// The 3 removed are the 2 rows in Network/Cookies and the 1 in the file beside History. Both
// tables still exist afterwards, only empty.
TEST(ChromiumStores, CookieCleanEmptiesBothStores)
{
    ChromiumHome c;
    expectClean(cleanCookies(c.found()), 3);
    EXPECT_EQ(queryInt(c.profile + "/Network/Cookies", "SELECT count(*) FROM cookies"), 0);
    EXPECT_EQ(queryInt(c.profile + "/Cookies", "SELECT count(*) FROM cookies"), 0);
}

// Without the bookmarks there is no telling which addresses must be kept, so the history clean
// refuses to delete any. The refusal is reported as a skip that names the Bookmarks file.
TEST(ChromiumStores, UnreadableBookmarksStopTheHistoryClean)
{
    ChromiumHome c;
    // JSON cut off after a key, as a half-written file would be. The file exists, so this differs
    // from a profile that has no bookmarks.
    c.home.write(c.profile + "/Bookmarks", "{\"roots\": ");
    const StoreCleanResult r = cleanHistory(c.found());
    EXPECT_EQ(r.removed, 0);
    // An ASSERT, because the next line reads the first element and an empty list would take the
    // test down.
    ASSERT_EQ(r.skipped.size(), 1);
    EXPECT_TRUE(r.skipped[0].contains("Bookmarks")) << r.skipped[0].toStdString();
    EXPECT_EQ(queryInt(c.history, "SELECT count(*) FROM visits"), 4);
}

// ---- profiles in use and stores that cannot be used ----

TEST(BrowserStoresSafety, ProfileInUseIsCountedButNeverCleaned)
{
    FirefoxHome f;
    // Firefox marks a running profile with a link named lock whose target is an address and a
    // process id. The test's own id is used, so the process is certain to be alive while the test
    // runs. The target is not a real path, so the link dangles on purpose.
    fixtures::symlink(QStringLiteral("127.0.1.1:+%1").arg(getpid()), f.profile + "/lock");
    const BrowserProfile profile = f.found();
    // The profile is looked up after the lock was placed, and the flag must be set before going
    // on. Otherwise the cleans below would run for real and the test would fail in a confusing
    // way.
    ASSERT_TRUE(profile.inUse);
    EXPECT_EQ(countStores(profile).total(), 9);
    // The cleans are called through function pointers, which do not carry default arguments, so
    // the second argument has to be written out.
    for (const auto clean : {cleanCookies, cleanHistory, cleanDownloads}) {
        const StoreCleanResult r = clean(profile, {});
        EXPECT_EQ(r.removed, 0);
        ASSERT_EQ(r.skipped.size(), 1);
        EXPECT_TRUE(r.skipped[0].startsWith(f.profile + ": in use")) << r.skipped[0].toStdString();
    }
    // Both databases are looked at directly, since a result of 0 removed would not reveal rows
    // deleted without being reported.
    EXPECT_EQ(queryInt(f.cookies, "SELECT count(*) FROM moz_cookies"), 3);
    EXPECT_EQ(queryInt(f.places, "SELECT count(*) FROM moz_historyvisits"), 7);
}

TEST(BrowserStoresSafety, LinkInPlaceOfADatabaseIsRefused)
{
    ChromiumHome c;
    // The outside database has the same rows as the one it replaces, so following the link would
    // show as 3 visited addresses and 2 downloads instead of zeros.
    const QString outside = c.home.root() + "/outside/History";
    fixtures::makeDatabase(outside, fixtures::kChromiumHistorySchema);
    fixtures::makeDatabase(outside, kChromiumHistoryRows);
    QFile::remove(c.history);
    fixtures::symlink(outside, c.history);

    const StoreCounts counts = countStores(c.found());
    EXPECT_EQ(counts.history, 0);
    EXPECT_EQ(counts.downloads, 0);
    // A refused History does not stop the cookie stores from being counted. The refusal applies to
    // one file, not to the profile.
    EXPECT_EQ(counts.cookies, 3);
    // History and downloads live in the same file, and the reason is listed once, not once for
    // each.
    ASSERT_EQ(counts.skipped.size(), 1);
    EXPECT_EQ(counts.skipped[0], c.history + ": is a symbolic link");
    for (const auto clean : {cleanHistory, cleanDownloads}) {
        const StoreCleanResult r = clean(c.found(), {});
        EXPECT_EQ(r.removed, 0);
        EXPECT_EQ(r.skipped, QStringList{c.history + ": is a symbolic link"});
    }
    // The rows behind the link must be intact, or the clean has reached outside the profile.
    EXPECT_EQ(queryInt(outside, "SELECT count(*) FROM visits"), 4);
    EXPECT_EQ(queryInt(outside, "SELECT count(*) FROM downloads"), 2);
}

TEST(BrowserStoresSafety, LinkedNetworkFolderIsNotEntered)
{
    ChromiumHome c;
    const QString outside = c.home.root() + "/outside/Network";
    // The rename below does not create the parent directory of its target, so it has to exist
    // first.
    c.home.mkdir(c.home.root() + "/outside");
    // Moves the real folder, with its two cookies, out of the profile. The link then put in its
    // place has the name the engine looks for.
    ASSERT_TRUE(QDir().rename(c.profile + "/Network", outside));
    fixtures::symlink(outside, c.profile + "/Network");
    // Only the cookie in the file beside History is left to count. Following the link would give
    // 3.
    EXPECT_EQ(countStores(c.found()).cookies, 1);
    // expectClean also demands an empty skip list. A linked folder is therefore passed over
    // without a reason, unlike a linked database file, which is reported.
    expectClean(cleanCookies(c.found()), 1);
    EXPECT_EQ(queryInt(outside + "/Cookies", "SELECT count(*) FROM cookies"), 2);
}

TEST(BrowserStoresSafety, MalformedStoresAreSkippedWithAReason)
{
    FirefoxHome f;
    // Plain text in place of the database, so opening it may succeed but the first real read has
    // to fail.
    f.home.write(f.cookies, "this is not a database, just text that is long enough to look like a header...");
    // makeDatabase adds to an existing file, so the good database must be removed first, or its
    // tables would still be there.
    QFile::remove(f.places);
    fixtures::makeDatabase(f.places, "CREATE TABLE unrelated (x);"); // a database without the tables
    const QByteArray cookiesBefore = fixtures::readAll(f.cookies);

    const StoreCounts counts = countStores(f.found());
    EXPECT_EQ(counts.total(), 0);
    // Exactly one reason is expected for the cookie file. For places.sqlite the next check only
    // asks for at least one that names the failure.
    EXPECT_EQ(counts.skipped.filter(f.cookies + ": ").size(), 1) << counts.skipped.join('\n').toStdString();
    EXPECT_FALSE(counts.skipped.filter(f.places + ": no such table").isEmpty());
    // Each clean works on one of the two files, so each reports one skip. Finding a store unusable
    // before anything was changed is a skip and not an error.
    for (const auto clean : {cleanCookies, cleanHistory, cleanDownloads}) {
        const StoreCleanResult r = clean(f.found(), {});
        EXPECT_EQ(r.removed, 0);
        EXPECT_EQ(r.skipped.size(), 1) << r.skipped.join('\n').toStdString();
        EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join('\n').toStdString();
    }
    // The file that was not a database must come through byte for byte, so nothing may have tried
    // to repair or recreate it.
    EXPECT_EQ(fixtures::readAll(f.cookies), cookiesBefore);
}

TEST(BrowserStoresSafety, LockedDatabaseIsSkippedAndUntouched)
{
    ChromiumHome c;
    // Another program holds the history as a running browser does.
    sqlite3 *holder = nullptr;
    // A second connection in the same process is enough, as SQLite locks connections against each
    // other.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(c.history).constData(), &holder), SQLITE_OK);
    // In SQLite's rollback-journal mode an exclusive transaction shuts out readers too, so
    // counting fails as well as cleaning.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    const StoreCounts counts = countStores(c.found());
    EXPECT_EQ(counts.history, 0);
    // The cookies are in other files, which the lock does not cover.
    EXPECT_EQ(counts.cookies, 3);
    EXPECT_FALSE(counts.skipped.filter(c.history + ": database is locked").isEmpty())
        << counts.skipped.join('\n').toStdString();
    const StoreCleanResult r = cleanDownloads(c.found());
    EXPECT_EQ(r.removed, 0);
    // A lock is passing and leaves the data as it was, so it is reported as a skip and the error
    // list stays empty.
    EXPECT_EQ(r.skipped, QStringList{c.history + ": database is locked"});
    EXPECT_TRUE(r.errors.isEmpty());

    // The lock has to be released before the query below, which would otherwise be refused as
    // well.
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_EQ(queryInt(c.history, "SELECT count(*) FROM downloads"), 2);
}

// A store that does not exist is different from one that cannot be read: it counts as zero and
// gives no reason, and cleaning it succeeds with nothing removed.
TEST(BrowserStoresSafety, MissingStoresAreEmpty)
{
    TempHome home;
    // Only the Preferences file is written, which is enough for the profile to be found with none
    // of its databases present.
    home.write(home.configHome() + "/vivaldi/Default/Preferences", "{}");
    const QList<BrowserProfile> profiles = findBrowserProfiles(fixtures::environment(home));
    ASSERT_EQ(profiles.size(), 1);
    const StoreCounts counts = countStores(profiles[0]);
    EXPECT_EQ(counts.total(), 0);
    EXPECT_TRUE(counts.skipped.isEmpty());
    for (const auto clean : {cleanCookies, cleanHistory, cleanDownloads})
        expectClean(clean(profiles[0], {}), 0);
}

// The engine's statements run without the database's own triggers: a trigger planted in a profile cannot
// make a clean delete what it keeps.
TEST(BrowserStoresSafety, DatabaseTriggersDoNotRunInACleansStatements)
{
    {
        FirefoxHome f;
        // If it fired, the first deleted visit would empty moz_bookmarks, and the count below
        // would be 0 instead of 3.
        fixtures::makeDatabase(f.places, "CREATE TRIGGER wipe AFTER DELETE ON moz_historyvisits "
                                         "BEGIN DELETE FROM moz_bookmarks; END;");
        expectClean(cleanHistory(f.found()), 4);
        EXPECT_EQ(queryInt(f.places, "SELECT count(*) FROM moz_bookmarks"), 3);
        // The two download visits are what this clean keeps in the very table the trigger watches.
        EXPECT_EQ(queryInt(f.places, "SELECT count(*) FROM moz_historyvisits WHERE visit_type = 7"), 2);
    }
    {
        ChromiumHome c;
        // This trigger aims at both things a Chromium history clean must keep: the downloads and
        // the remaining addresses.
        fixtures::makeDatabase(c.history, "CREATE TRIGGER wipe AFTER DELETE ON visits "
                                          "BEGIN DELETE FROM downloads; DELETE FROM urls; END;");
        expectClean(cleanHistory(c.found()), 3);
        EXPECT_EQ(queryInt(c.history, "SELECT count(*) FROM downloads"), 2);
        EXPECT_EQ(queryInt(c.history, "SELECT count(*) FROM urls"), 2); // the bookmarked and the unvisited
    }
}

namespace {

// One way of tying places.sqlite, or a file beside it, to a file outside the profile.
struct CompanionCase
{
    // Becomes the last part of the test's name, so it must be unique among the cases and made of
    // letters and digits.
    const char *name;
    const char *suffix; // the file beside places.sqlite that is not its own ("" for the database)
    // True for a symbolic link, false for a hard link. It has no effect when the suffix is empty,
    // since that case is handled first and makes a hard link.
    bool symbolic;
};

// GoogleTest finds this overload by the type's namespace and uses it to print the parameter.
// Without it a failure would show the struct as raw bytes.
void PrintTo(const CompanionCase &c, std::ostream *os)
{
    *os << c.name;
}

// Holds no state. It only ties the parameter type to the tests and the list of cases below.
class LinkedCompanion : public ::testing::TestWithParam<CompanionCase>
{
};

} // namespace

// SQLite writes, truncates and deletes the files beside a database: when one of them (or the database) is
// another file's second name or a link, the store is skipped and the outside file keeps its bytes.
TEST_P(LinkedCompanion, StoreIsSkippedAndTheOutsideFileKept)
{
    const CompanionCase &c = GetParam();
    FirefoxHome f;
    // Firefox keeps places.sqlite in write-ahead-log mode; a rollback journal is written in the other.
    if (QByteArray(c.suffix) != "-journal")
        fixtures::makeDatabase(f.places, "PRAGMA journal_mode = WAL;");
    // The text is 32 bytes, so the file is 6400 bytes long and visibly not a log. An overwrite, a
    // truncation or a checkpoint would show in the comparison.
    const QByteArray precious = QByteArray("the user's own file, not a log. ").repeated(200);
    const QString outside = f.home.write(f.home.root() + "/outside/precious", precious);
    const QString name = f.places + QString::fromLatin1(c.suffix);
    if (!*c.suffix) {
        // The database itself shared with a file outside: a copy of it there, linked in.
        QFile::remove(outside);
        // The outside file becomes a working copy of the database, so nothing in its content gives
        // a reason to refuse it. Only the shared file does.
        ASSERT_TRUE(QFile::copy(f.places, outside));
        QFile::remove(f.places);
        // A hard link looks like an ordinary file by its path and type. What gives it away is that
        // the file has more than one name.
        ASSERT_EQ(link(QFile::encodeName(outside).constData(), QFile::encodeName(f.places).constData()), 0);
    } else if (c.symbolic) {
        fixtures::symlink(outside, name);
    } else {
        // link() fails if the name is already taken, so this also confirms that no file of
        // SQLite's own was left beside the database.
        ASSERT_EQ(link(QFile::encodeName(outside).constData(), QFile::encodeName(name).constData()), 0);
    }
    // Read only after the setup, because the database case replaces the outside file's first
    // content.
    const QByteArray outsideBefore = fixtures::readAll(outside);

    const StoreCounts counts = countStores(f.found());
    EXPECT_EQ(counts.history, 0);
    // The reason is filed under places.sqlite even when a file beside it is the cause, and it is
    // listed once for history and downloads together.
    EXPECT_EQ(counts.skipped.filter(f.places + ": ").size(), 1) << counts.skipped.join('\n').toStdString();
    for (const auto clean : {cleanHistory, cleanDownloads}) {
        const StoreCleanResult r = clean(f.found(), {});
        EXPECT_EQ(r.removed, 0);
        ASSERT_EQ(r.skipped.size(), 1) << r.skipped.join('\n').toStdString();
        EXPECT_TRUE(r.skipped[0].startsWith(f.places + ": ")) << r.skipped[0].toStdString();
        EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join('\n').toStdString();
    }
    EXPECT_EQ(fixtures::readAll(outside), outsideBefore);
    // The outside file has been compared by now, and the link must go before the query opens the
    // database, or SQLite itself would use the linked file. With an empty suffix the name is the
    // database, which must stay.
    if (*c.suffix)
        QFile::remove(name);
    // All seven visits are still there, so the skipped cleans changed nothing inside the profile
    // either.
    EXPECT_EQ(queryInt(f.places, "SELECT count(*) FROM moz_historyvisits"), 7);
}

// Each row becomes one test, and the function at the end takes its name from the case. A new
// companion file needs only another row.
INSTANTIATE_TEST_SUITE_P(Files, LinkedCompanion,
                         ::testing::Values(CompanionCase{"HardLinkedWal", "-wal", false},
                                           CompanionCase{"HardLinkedShm", "-shm", false},
                                           CompanionCase{"HardLinkedJournal", "-journal", false},
                                           CompanionCase{"SymbolicLinkWal", "-wal", true},
                                           CompanionCase{"HardLinkedDatabase", "", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- the browsers' own schemas ----

namespace {

// Places 1-340 but 301-320, whose visits are left without a page; 321-340 are never visited. Every tenth
// visit is a download; the places it lands on (1, 11, ... and 330) are downloads only, 21 and 41 also
// visited. Bookmarks on every 25th place and on 11, a keyword on 7, a plain annotation on 2. Interactions
// refer to a page three on (often removed, also from bookmarked page 100) or to bookmarked page 25. Rows that
// already point nowhere: a typed input of place 305 and Sync's record of visit 99999.
const char *const kFirefoxRealRows = R"(
CREATE TEMP TABLE n AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 1000)
  SELECT i FROM c;
INSERT INTO moz_origins (id, prefix, host, frecency) SELECT i, 'https://', 'h' || i || '.example', 1 FROM n
  WHERE i <= 30;
INSERT INTO moz_places (id, url, title, rev_host, visit_count, typed, frecency, last_visit_date, guid, url_hash,
  origin_id, alt_frecency)
  SELECT i, 'https://h' || (i % 30 + 1) || '.example/' || i, 'page ' || i, 'elpmaxe.' || (i % 30 + 1) || 'h.', 3,
    i % 5 = 0, 100 + i, 5000 + i, 'guid' || i, i * 7919, i % 30 + 1, i FROM n
  WHERE i <= 340 AND i NOT BETWEEN 301 AND 320;
INSERT INTO moz_historyvisits (id, from_visit, place_id, visit_date, visit_type, triggeringPlaceId)
  SELECT i, i - 1, CASE WHEN i % 97 = 0 THEN NULL ELSE 1 + i % 320 END, 1000 + i,
    CASE WHEN i % 10 = 0 THEN 7 ELSE 1 + i % 6 END, CASE WHEN i % 11 = 0 THEN 25 END FROM n;
INSERT INTO moz_historyvisits (id, from_visit, place_id, visit_date, visit_type) VALUES
  (2001, 0, 21, 9000, 1), (2002, 0, 41, 9001, 2), (2003, 0, 330, 9002, 7);
INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, guid) VALUES
  (1, 2, NULL, 0, 0, '', 'root________'), (2, 2, NULL, 1, 0, 'menu', 'menu________');
INSERT INTO moz_bookmarks (type, fk, parent, position, title, dateAdded, guid)
  SELECT 1, id, 2, id, 'b' || id, 1, 'bm' || id FROM moz_places WHERE id % 25 = 0 OR id = 11;
INSERT INTO moz_keywords (keyword, place_id) VALUES ('kw', 7);
UPDATE moz_places SET foreign_count = (SELECT count(*) FROM moz_bookmarks WHERE fk = moz_places.id) +
  (SELECT count(*) FROM moz_keywords WHERE place_id = moz_places.id);
INSERT INTO moz_anno_attributes (id, name) VALUES
  (1, 'downloads/destinationFileURI'), (2, 'downloads/metaData'), (3, 'Places/SmartBookmark');
INSERT INTO moz_annos (place_id, anno_attribute_id, content)
  SELECT p.id, a.id, 'file:///d/' || p.id FROM moz_places p, moz_anno_attributes a
  WHERE (p.id % 10 = 1 OR p.id = 330) AND a.id <= 2;
INSERT INTO moz_annos (place_id, anno_attribute_id, content) VALUES (2, 3, 'smart');
INSERT INTO moz_items_annos (item_id, anno_attribute_id, content) VALUES (3, 3, 'item');
INSERT INTO moz_inputhistory SELECT id, 'in' || id, 1 FROM moz_places WHERE id % 15 = 0;
INSERT INTO moz_inputhistory VALUES (305, 'gone', 1);
INSERT INTO moz_places_metadata_search_queries (id, terms) VALUES (1, 'first'), (2, 'second');
INSERT INTO moz_places_metadata (place_id, referrer_place_id, created_at, total_view_time, search_query_id)
  SELECT id, CASE WHEN id % 8 = 0 THEN 25 WHEN id + 3 IN (SELECT id FROM moz_places) THEN id + 3 END, id, 60,
    CASE WHEN id % 12 = 0 THEN 1 END FROM moz_places WHERE id % 4 = 0;
INSERT INTO moz_places_extra SELECT id, '{}' FROM moz_places WHERE id % 9 = 0;
INSERT INTO moz_historyvisits_extra SELECT id, '{}' FROM moz_historyvisits WHERE id % 7 = 0;
INSERT INTO moz_historyvisits_extra VALUES (99999, '{}');
INSERT INTO moz_newtab_shortcuts_interaction (place_id, event_type, timestamp_s, pinned, tile_position)
  SELECT id, 1, id, id % 2, 0 FROM moz_places WHERE id % 33 = 0;
INSERT INTO moz_newtab_story_click VALUES ('f', 1, 1, 1, 1, 1.5);
INSERT INTO moz_meta VALUES ('origin_frecency_count', 30);
INSERT INTO moz_bookmarks_deleted VALUES ('gone________', 1);
INSERT INTO moz_previews_tombstones VALUES ('hash');
)";

// Addresses 1-220 but 201-210, whose visits are left without an address; 211-220 are never visited. Rows
// that already point nowhere: a visit source, a segment's usage and a download's chain and slice. The
// sequence of visits has handed out ids past the last row.
const char *const kChromiumRealRows = R"(
CREATE TEMP TABLE n AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 800)
  SELECT i FROM c;
INSERT INTO urls (id, url, title, visit_count, typed_count, last_visit_time)
  SELECT i, 'https://u' || i || '.example/', 'U' || i, 4, i % 3 = 0, 100 + i FROM n WHERE i <= 220;
DELETE FROM urls WHERE id BETWEEN 201 AND 210;
INSERT INTO visits (id, url, visit_time, from_visit, transition, visit_duration)
  SELECT i, 1 + i % 210, 1000 + i, i - 1, 805306368, i FROM n;
UPDATE sqlite_sequence SET seq = 900 WHERE name = 'visits';
INSERT INTO visit_source SELECT i, 1 FROM n WHERE i % 5 = 0;
INSERT INTO visit_source VALUES (99999, 2);
INSERT INTO context_annotations (visit_id, context_annotation_flags, total_foreground_duration)
  SELECT i, 0, i FROM n;
INSERT INTO content_annotations (visit_id, visibility_score, annotation_flags, page_language)
  SELECT i, 0.25, 0, 'en' FROM n WHERE i % 2 = 0;
INSERT INTO clusters (cluster_id, should_show_on_prominent_ui_surfaces, label, raw_label,
  triggerability_calculated, originator_cache_guid, originator_cluster_id) VALUES (1, 1, 'c', 'c', 1, '', 0);
INSERT INTO clusters_and_visits (cluster_id, visit_id, url_for_deduping, normalized_url, url_for_display)
  SELECT 1, i, '', '', '' FROM n WHERE i % 3 = 0;
INSERT INTO cluster_visit_duplicates SELECT i, i + 1 FROM n WHERE i % 50 = 0;
INSERT INTO cluster_keywords VALUES (1, 'k', 1, 1.0, '');
INSERT INTO keyword_search_terms SELECT 2, id, 'term ' || id, 'term ' || id FROM urls WHERE id % 10 = 0;
INSERT INTO segments SELECT i, 's' || i, i * 2 FROM n WHERE i <= 110;
INSERT INTO segment_usage (segment_id, time_slot, visit_count)
  SELECT i, 1, 2 FROM n WHERE i <= 110 UNION ALL SELECT i, 2, 1 FROM n WHERE i <= 110;
INSERT INTO segment_usage (segment_id, time_slot, visit_count) VALUES (9999, 3, 1);
INSERT INTO visited_links (link_url_id, top_level_url, frame_url, visit_count)
  SELECT id, url, '', 1 FROM urls;
INSERT INTO downloads SELECT i, 'g' || i, '/d/' || i, '/d/' || i, i, 1, 1, 1, 0, 0, x'00', i, 0, 0, 0, '', '', '',
  '', '', 'GET', '', '', '', '', '', 'text/plain', 'text/plain' FROM n WHERE i <= 20;
INSERT INTO downloads_url_chains SELECT i, 0, 'https://a/' || i FROM n WHERE i <= 20
  UNION ALL SELECT i, 1, 'https://b/' || i FROM n WHERE i <= 20;
INSERT INTO downloads_url_chains VALUES (99, 0, 'https://orphan/');
INSERT INTO downloads_slices VALUES (1, 0, 10, 1), (99, 0, 1, 0);
INSERT INTO typed_url_sync_metadata VALUES (1, x'01');
INSERT INTO history_sync_metadata VALUES (1, x'01');
)";

// Addresses 5 and 50 have visits, so they must survive with their counters reset. Address 215 has
// none, so its row must stay exactly as it was, and nowhere.example has no row in urls at all. The
// reference script for the Chromium history lists the same four addresses, so the two must be
// changed together.
const char *const kChromiumRealBookmarks = R"({"checksum": "x", "version": 1, "roots": {
  "bookmark_bar": {"children": [{"name": "5", "type": "url", "url": "https://u5.example/"},
                                {"name": "50", "type": "url", "url": "https://u50.example/"}],
                   "name": "Bar", "type": "folder"},
  "other": {"children": [{"name": "215", "type": "url", "url": "https://u215.example/"},
                         {"name": "x", "type": "url", "url": "https://nowhere.example/"}],
            "name": "Other", "type": "folder"}}})";

// What the history and downloads cleans ran before they set rows aside, run on a copy as the reference,
// with the schema's foreign keys enforced: what they left, less what the schema cascades from it.
const char *const kFirefoxSettleBefore = R"(
CREATE TEMP TABLE kalu_orphans (id INTEGER PRIMARY KEY, origin_id INTEGER);
INSERT INTO temp.kalu_orphans SELECT p.id, p.origin_id FROM moz_places p WHERE p.id IN (SELECT id FROM temp.kalu_touched)
  AND p.id NOT IN (SELECT place_id FROM moz_historyvisits WHERE place_id IS NOT NULL)
  AND p.id NOT IN (SELECT fk FROM moz_bookmarks WHERE fk IS NOT NULL)
  AND p.id NOT IN (SELECT place_id FROM moz_annos WHERE place_id IS NOT NULL) AND p.foreign_count = 0;
DELETE FROM moz_inputhistory WHERE place_id IN (SELECT id FROM temp.kalu_orphans);
DELETE FROM moz_places_metadata WHERE place_id IN (SELECT id FROM temp.kalu_orphans);
DELETE FROM moz_places WHERE id IN (SELECT id FROM temp.kalu_orphans);
DELETE FROM moz_origins WHERE id IN (SELECT origin_id FROM temp.kalu_orphans)
  AND id NOT IN (SELECT origin_id FROM moz_places WHERE origin_id IS NOT NULL);
CREATE TEMP TABLE kalu_last (place_id INTEGER PRIMARY KEY, visit_date INTEGER);
INSERT INTO temp.kalu_last SELECT place_id, max(visit_date) FROM moz_historyvisits
  WHERE place_id IN (SELECT id FROM temp.kalu_touched) GROUP BY place_id;
)";

// The first part fills kalu_touched, which the shared middle part reads, and the last part reads
// kalu_last, which the middle part creates, so the three only work in this order. IS NOT 7 also
// matches a visit whose type is NULL. Visits without a page stay. Page 21, for example, loses its
// ordinary visit at 9000 and keeps its downloads, so its last visit becomes 1980, that of visit
// 980.
const QByteArray kFirefoxHistoryBefore = QByteArray(R"(
CREATE TEMP TABLE kalu_touched (id INTEGER PRIMARY KEY);
INSERT INTO temp.kalu_touched SELECT DISTINCT place_id FROM moz_historyvisits
  WHERE visit_type IS NOT 7 AND place_id IN (SELECT id FROM moz_places);
DELETE FROM moz_historyvisits WHERE visit_type IS NOT 7 AND place_id IN (SELECT id FROM temp.kalu_touched);
DELETE FROM moz_inputhistory WHERE place_id IN (SELECT id FROM temp.kalu_touched);
)") + kFirefoxSettleBefore + R"(
UPDATE moz_places SET last_visit_date = (SELECT l.visit_date FROM temp.kalu_last l WHERE l.place_id = moz_places.id),
  visit_count = 0, typed = 0, recalc_frecency = 1, recalc_alt_frecency = 1
  WHERE id IN (SELECT id FROM temp.kalu_touched);
)";

// Pages are picked by the destination annotation, then all their annotations starting with the ten
// characters of downloads/ go. Page 1 has nothing else and is deleted. Page 11 is bookmarked, so
// it stays with a NULL last visit, and page 21 keeps its visit at 9000. The visit count and the
// typed flag are not touched, since downloads have no part in them.
const QByteArray kFirefoxDownloadsBefore = QByteArray(R"(
CREATE TEMP TABLE kalu_touched (id INTEGER PRIMARY KEY);
INSERT INTO temp.kalu_touched SELECT DISTINCT a.place_id FROM moz_annos a
  JOIN moz_anno_attributes n ON n.id = a.anno_attribute_id JOIN moz_places p ON p.id = a.place_id
  WHERE n.name = 'downloads/destinationFileURI';
DELETE FROM moz_annos WHERE place_id IN (SELECT id FROM temp.kalu_touched)
  AND anno_attribute_id IN (SELECT id FROM moz_anno_attributes WHERE substr(name, 1, 10) = 'downloads/');
DELETE FROM moz_historyvisits WHERE visit_type = 7 AND place_id IN (SELECT id FROM temp.kalu_touched);
)") + kFirefoxSettleBefore + R"(
UPDATE moz_places SET last_visit_date = (SELECT l.visit_date FROM temp.kalu_last l WHERE l.place_id = moz_places.id),
  recalc_frecency = 1, recalc_alt_frecency = 1 WHERE id IN (SELECT id FROM temp.kalu_touched);
)";

// The ids are gathered in temporary tables first, since later statements still need them after the
// rows are gone. segment_usage must be emptied before segments, through which its rows are found.
// Addresses 1 to 200 are touched. Of the 800 visits, the 30 that point at the absent addresses 201
// to 210 stay.
const QByteArray kChromiumHistoryBefore = R"(
CREATE TEMP TABLE kalu_bookmarked (url TEXT PRIMARY KEY);
INSERT INTO temp.kalu_bookmarked VALUES ('https://u5.example/'), ('https://u50.example/'),
  ('https://u215.example/'), ('https://nowhere.example/');
CREATE TEMP TABLE kalu_touched (id INTEGER PRIMARY KEY);
INSERT INTO temp.kalu_touched SELECT DISTINCT url FROM visits WHERE url IN (SELECT id FROM urls);
CREATE TEMP TABLE kalu_visits (id INTEGER PRIMARY KEY);
INSERT INTO temp.kalu_visits SELECT id FROM visits WHERE url IN (SELECT id FROM temp.kalu_touched);
DELETE FROM visit_source WHERE id IN (SELECT id FROM temp.kalu_visits);
DELETE FROM content_annotations WHERE visit_id IN (SELECT id FROM temp.kalu_visits);
DELETE FROM context_annotations WHERE visit_id IN (SELECT id FROM temp.kalu_visits);
DELETE FROM clusters_and_visits WHERE visit_id IN (SELECT id FROM temp.kalu_visits);
DELETE FROM cluster_visit_duplicates WHERE visit_id IN (SELECT id FROM temp.kalu_visits);
DELETE FROM segment_usage WHERE segment_id IN
  (SELECT id FROM segments WHERE url_id IN (SELECT id FROM temp.kalu_touched));
DELETE FROM keyword_search_terms WHERE url_id IN (SELECT id FROM temp.kalu_touched);
DELETE FROM segments WHERE url_id IN (SELECT id FROM temp.kalu_touched);
DELETE FROM visited_links WHERE link_url_id IN (SELECT id FROM temp.kalu_touched);
DELETE FROM visits WHERE id IN (SELECT id FROM temp.kalu_visits);
DELETE FROM urls WHERE id IN (SELECT id FROM temp.kalu_touched) AND url NOT IN (SELECT url FROM temp.kalu_bookmarked);
UPDATE urls SET visit_count = 0, typed_count = 0, last_visit_time = 0 WHERE id IN (SELECT id FROM temp.kalu_touched);
)";

// The dependent tables come first, because their rows are picked by looking in downloads. The
// chain and the slice of download 99, which has no row there, are therefore left in place.
const QByteArray kChromiumDownloadsBefore = R"(
DELETE FROM downloads_slices WHERE download_id IN (SELECT id FROM downloads);
DELETE FROM downloads_url_chains WHERE id IN (SELECT id FROM downloads);
DELETE FROM downloads;
)";

// One browser and one clean, with the script whose result the clean has to match.
struct RealSchemaCase
{
    const char *name;
    // Decides which profile layout, schema and rows are built.
    BrowserKind kind;
    bool history; // the history clean, or the downloads clean
    // Points at one of the scripts above and does not own it. It has to fit both the browser and
    // the clean chosen by the other fields.
    const QByteArray *reference;
};

void PrintTo(const RealSchemaCase &c, std::ostream *os)
{
    *os << c.name;
}

class RealSchema : public ::testing::TestWithParam<RealSchemaCase>
{
};

// A profile of the browser in home with the rows above in its own schema; returns the database's path.
QString makeRealProfile(const TempHome &home, BrowserKind kind)
{
    // Any kind other than Firefox gets the Chromium layout, so a case for another family of
    // browsers would need a branch of its own.
    if (kind == BrowserKind::Firefox) {
        const QString profile = home.absolute(".mozilla/firefox/p.default-release");
        home.write(profile + "/prefs.js", "\n");
        fixtures::makeDatabase(profile + "/places.sqlite",
                               fixtures::browserSchema("firefox-places.sql").constData());
        fixtures::makeDatabase(profile + "/places.sqlite", kFirefoxRealRows);
        return profile + "/places.sqlite";
    }
    const QString profile = home.configHome() + "/chromium/Default";
    home.write(profile + "/Preferences", "{}");
    home.write(profile + "/Bookmarks", kChromiumRealBookmarks);
    fixtures::makeDatabase(profile + "/History", fixtures::browserSchema("chromium-history.sql").constData());
    fixtures::makeDatabase(profile + "/History", kChromiumRealRows);
    return profile + "/History";
}

} // namespace

// On each browser's own schema, page size and journal mode, a clean leaves every table holding exactly
// the rows the row-by-row statements left (with what the schema's foreign keys cascade from them), ids
// and sequences included, in a sound database that kept its page size and journal mode.
TEST_P(RealSchema, CleanLeavesWhatTheRowByRowStatementsLeft)
{
    const RealSchemaCase &c = GetParam();
    TempHome home;
    const QString db = makeRealProfile(home, c.kind);
    const QString reference = home.root() + "/reference";
    // Copied before the clean, so both start from the same rows. Only the main file is copied,
    // which is complete as long as no write-ahead log is pending.
    ASSERT_TRUE(QFile::copy(db, reference));
    // Lists each row whose foreign key has no parent. The column name is quoted because table is
    // an SQL keyword. The data may start out with such rows, so the result is compared with the
    // one from before and not with an empty list.
    const char *const broken = "SELECT \"table\" || ':' || rowid FROM pragma_foreign_key_check ORDER BY 1";
    const QString brokenBefore = fixtures::queryText(db, broken);
    // Noted before the clean, because rebuilding a database file can change both its page size and
    // its journal mode.
    const qint64 pageSize = queryInt(db, "PRAGMA page_size");
    const QString journal = fixtures::queryText(db, "PRAGMA journal_mode");

    const QList<BrowserProfile> profiles = findBrowserProfiles(fixtures::environment(home));
    ASSERT_EQ(profiles.size(), 1);
    const StoreCounts counts = countStores(profiles[0]);
    const qint64 counted = c.history ? counts.history : counts.downloads;
    // With nothing to count, the clean and the reference could agree without having done any work.
    ASSERT_GT(counted, 0);
    // The clean must report the same number that the count announced.
    expectClean(c.history ? cleanHistory(profiles[0]) : cleanDownloads(profiles[0]), counted);

    sqlite3 *ref = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(reference).constData(), &ref), SQLITE_OK);
    char *message = nullptr;
    const QByteArray script = "PRAGMA foreign_keys = ON; BEGIN;" + *c.reference + "COMMIT;";
    const int rc = sqlite3_exec(ref, script.constData(), nullptr, nullptr, &message);
    // The message belongs to SQLite and is freed next, so it is copied for use in the assertion.
    // That assertion comes after the close, so a failing script does not leave the handle open.
    const std::string why = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(ref);
    ASSERT_EQ(rc, SQLITE_OK) << why;

    const QMap<QString, QStringList> cleaned = fixtures::tableRows(db);
    const QMap<QString, QStringList> expected = fixtures::tableRows(reference);
    // The same set of tables on both sides also means that no working table of the clean was left
    // in the database.
    EXPECT_EQ(cleaned.keys(), expected.keys());
    // Compared table by table, so a failure names the table. The check above makes sure that no
    // extra table escapes this loop.
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(cleaned.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(fixtures::queryText(db, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(fixtures::queryText(db, broken), brokenBefore) << "only the rows that pointed nowhere before";
    EXPECT_EQ(queryInt(db, "PRAGMA page_size"), pageSize);
    EXPECT_EQ(fixtures::queryText(db, "PRAGMA journal_mode"), journal);
    // Ends at 0 even though rows remain that look like history: Chromium addresses 211 to 220 keep
    // a visit_count of 4, and visits without an address stay. The count therefore goes by visits
    // that have an address, not by the stored counters.
    const StoreCounts after = countStores(profiles[0]);
    EXPECT_EQ(c.history ? after.history : after.downloads, 0);
}

// Both browsers with both cleans. The browser, the flag and the script in a row must agree, as
// nothing checks one against the other.
INSTANTIATE_TEST_SUITE_P(
    Browsers, RealSchema,
    ::testing::Values(
        RealSchemaCase{"FirefoxHistory", BrowserKind::Firefox, true, &kFirefoxHistoryBefore},
        RealSchemaCase{"FirefoxDownloads", BrowserKind::Firefox, false, &kFirefoxDownloadsBefore},
        RealSchemaCase{"ChromiumHistory", BrowserKind::Chromium, true, &kChromiumHistoryBefore},
        RealSchemaCase{"ChromiumDownloads", BrowserKind::Chromium, false, &kChromiumDownloadsBefore}),
    [](const auto &info) { return std::string(info.param.name); });

// A statement that fails halfway through a clean, after tables were emptied (here a kept interaction that
// breaks its table's CHECK, which putting it back refuses), leaves the database as it was.
TEST(RealSchemaSafety, FailedCleanLeavesTheDatabaseAsItWas)
{
    TempHome home;
    const QString db = makeRealProfile(home, BrowserKind::Firefox);
    fixtures::makeDatabase(db, "PRAGMA ignore_check_constraints = ON;"
                               "INSERT INTO moz_places_metadata (place_id, referrer_place_id, created_at) "
                               "VALUES (25, 25, 1);");
    // Taken after the bad row was planted, so that row is part of the state that must return.
    const QMap<QString, QStringList> before = fixtures::tableRows(db);
    const QList<BrowserProfile> profiles = findBrowserProfiles(fixtures::environment(home));
    ASSERT_EQ(profiles.size(), 1);
    const StoreCleanResult r = cleanHistory(profiles[0]);
    EXPECT_EQ(r.removed, 0);
    // A failure in the middle of the work is an error and not a skip, and the removed count is 0
    // because the deletions before it were undone.
    ASSERT_EQ(r.errors.size(), 1);
    EXPECT_TRUE(r.errors[0].contains("CHECK constraint failed")) << r.errors[0].toStdString();
    // All tables are compared, not only the one that failed, since others had already been emptied
    // by then.
    EXPECT_EQ(fixtures::tableRows(db), before);
    EXPECT_EQ(fixtures::queryText(db, "PRAGMA integrity_check"), "ok");
}
