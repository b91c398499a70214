// SPDX-License-Identifier: GPL-3.0-or-later
// A clean that follows a scan removes nothing newer than that scan: what arrives or changes after the scan
// began (files, folders moved in, trash items, browser rows) is left for the next scan.
#include "EngineFixture.h"
#include "StoreFixtures.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cstdio>

using engine::Item;
using engine::WalkHookPoint;

namespace {

// Returns how many entries a clean left because they were newer than the scan, or 0 if it reported
// none. It stops at the first match, so it relies on one entry holding the whole count for that
// reason.
qint64 newerKept(const engine::ItemResult &r)
{
    for (const engine::KeptEntries &k : r.kept)
        if (k.reason == "newerThanScan")
            return k.count;
    return 0;
}

// A scan during which `arrive` runs once, as the scan opens its first root: the scan has begun. Returns the
// moment it began.
engine::FileTime scanWhile(const EngineFixture &f, const std::function<void()> &arrive)
{
    // Taken before the scan starts, so that whatever arrive() does carries a time no earlier than
    // this one. The limit later given to cleanAfter() would let those changes go if it were read
    // after the scan.
    const engine::FileTime started = engine::fileClockNow();
    bool arrived = false;
    engine::RunControl control;
    control.hook = [&](WalkHookPoint point, int, const char *) {
        // The hook can be called for more than one root, and the flag lets arrive() run at the
        // first only. It is checked after the scan, because a test whose changes never happened
        // would prove nothing.
        if (point == WalkHookPoint::BeforeRootOpen && !arrived) {
            arrived = true;
            arrive();
        }
    };
    f.scan(control);
    EXPECT_TRUE(arrived);
    return started;
}

engine::ItemResult cleanAfter(const EngineFixture &f, Item item, engine::FileTime started)
{
    engine::RunControl control;
    control.newerThan = started;
    return f.clean(item, control);
}

// A rename leaves the modification time as it was and touches the change time of the moved entry
// alone. For a folder this means that the files inside keep all their old times, so only the
// folder itself shows that it has just arrived. The folder it moves to must exist already.
void move(const EngineFixture &f, const QString &from, const QString &to)
{
    ASSERT_EQ(
        std::rename(QFile::encodeName(f.path(from)).constData(), QFile::encodeName(f.path(to)).constData()),
        0);
}

} // namespace

TEST(EngineNewer, FilesThatArriveOrChangeAfterTheScanBeganStay)
{
    EngineFixture f;
    f.file(".cache/app/old1");
    f.file(".cache/app/sub/old2");
    f.file(".cache/other/old3");
    f.file(".cache/app/rewritten");
    f.file("Documents/report.odt");
    f.file("Documents/project/main.c");
    f.file("Documents/project/notes/todo.txt");
    const engine::FileTime started = scanWhile(f, [&] {
        f.file(".cache/app/downloaded");             // a download finishes into the cache
        f.home.write(".cache/app/rewritten", "new"); // an old file written again
        move(f, "Documents/report.odt", ".cache/app/report.odt");
        move(f, "Documents/project", ".cache/project"); // its files keep their old times
    });

    const engine::ItemResult cleaned = cleanAfter(f, Item::Junk, started);
    EXPECT_EQ(cleaned.count, 3);
    // Counts entries, not files: downloaded, rewritten, report.odt and the folder project make 4,
    // although project holds two files. The 3 that went are old1, old2 and old3.
    EXPECT_EQ(newerKept(cleaned), 4);
    EXPECT_TRUE(cleaned.clean());
    for (const char *gone : {".cache/app/old1", ".cache/app/sub", ".cache/other/old3"})
        EXPECT_FALSE(f.exists(gone)) << gone;
    for (const char *stays : {".cache/app/downloaded", ".cache/app/rewritten", ".cache/app/report.odt",
                              ".cache/project/main.c", ".cache/project/notes/todo.txt"})
        EXPECT_TRUE(f.exists(stays)) << stays;

    // The next scan shows them, and its clean takes them.
    EXPECT_EQ(f.scan().count(Item::Junk), 5);
    EXPECT_EQ(cleanAfter(f, Item::Junk, engine::fileClockNow()).count, 5);
}

// Unlinking one name of a file changes the change time of its other names: that change is the clean's own.
TEST(EngineNewer, TheOtherLinksOfAFileTheCleanRemovesStillGo)
{
    EngineFixture f;
    const QString original = f.file(".cache/a/original", 5000);
    // Three names in three folders for one file, so the links share a single change time. It moves
    // past the limit as soon as the first name is unlinked, and a clean that looked only at the
    // time would then leave the other two as newer.
    for (const char *link : {".cache/b/second", ".cache/c/third"}) {
        f.dir(QFileInfo(f.path(link)).path());
        ASSERT_EQ(
            ::link(QFile::encodeName(original).constData(), QFile::encodeName(f.path(link)).constData()), 0);
    }
    const engine::ItemResult cleaned = cleanAfter(f, Item::Junk, engine::fileClockNow());
    // One file is counted once, however many names it had. The emptied folders a, b and c go as
    // well, which is why .cache ends up empty.
    EXPECT_EQ(cleaned.count, 1);
    EXPECT_EQ(newerKept(cleaned), 0);
    EXPECT_TRUE(QDir(f.path(".cache")).isEmpty());
}

TEST(EngineNewer, TrashItemsTrashedAfterTheScanBeganStay)
{
    EngineFixture f;
    const QString trash = f.home.dataHome() + "/Trash";
    // The name is used whole for both files. For "Old Folder/inside.txt" the information lands in
    // a folder of its own below info, so the item's real "Old Folder.trashinfo" has to be written
    // separately afterwards.
    const auto trashed = [&](const QString &name, qint64 when) {
        f.home.write(trash + "/files/" + name, "x");
        f.home.write(trash + "/info/" + name + ".trashinfo",
                     "[Trash Info]\nPath=/x\nDeletionDate=" +
                         QDateTime::fromSecsSinceEpoch(when).toString(Qt::ISODate).toUtf8() + "\n");
    };
    const qint64 earlier = time(nullptr) - 100;
    trashed("old.txt", earlier);
    trashed("Old Folder/inside.txt", earlier);
    f.home.write(trash + "/info/Old Folder.trashinfo",
                 "[Trash Info]\nPath=/x\nDeletionDate=2020-01-01T00:00:00\n");
    trashed("Album/one.jpg", earlier);
    f.home.write(trash + "/info/Album.trashinfo",
                 "[Trash Info]\nPath=/x\nDeletionDate=2020-01-01T00:00:00\n");
    f.file("Documents/letter.txt");
    // Some tools move the item in first and write its restore information after: that is when it was trashed.
    f.home.write(trash + "/files/late.txt", "x");
    // On a volume whose server's clock is behind this one, the change times are early, the date is not.
    trashed("skewed.txt", time(nullptr) + 3);
    // Each change tests another sign of a late arrival: restore information that appears late, a
    // fresh item, a moved file whose date claims 2020, and a changed file inside a folder that was
    // trashed long ago.
    const engine::FileTime started = scanWhile(f, [&] {
        f.home.write(trash + "/info/late.txt.trashinfo", "[Trash Info]\nPath=/x\n");
        trashed("new.txt", time(nullptr)); // the user trashes something
        // Moved in with a date from the past (a clock set wrong): the move is what counts.
        move(f, "Documents/letter.txt", ".local/share/Trash/files/letter.txt");
        f.home.write(trash + "/info/letter.txt.trashinfo",
                     "[Trash Info]\nPath=/x\nDeletionDate=2020-01-01T00:00:00\n");
        f.home.write(trash + "/files/Album/one.jpg", "changed"); // something inside a trashed folder
    });

    const engine::ItemResult cleaned = cleanAfter(f, Item::Trash, started);
    // old.txt and Old Folder go. Album, late.txt, letter.txt, new.txt and skewed.txt stay, which
    // makes 5; Album counts once and stays whole although only one.jpg in it changed.
    EXPECT_EQ(cleaned.count, 2);
    EXPECT_EQ(newerKept(cleaned), 5);
    EXPECT_TRUE(cleaned.clean());
    EXPECT_EQ(QDir(trash + "/files").entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              QStringList({"Album", "late.txt", "letter.txt", "new.txt", "skewed.txt"}));
    // The restore information has to follow its item: it stays for the five that stay and is gone
    // for the two that went.
    EXPECT_EQ(QDir(trash + "/info").entryList(QDir::Files, QDir::Name),
              QStringList({"Album.trashinfo", "late.txt.trashinfo", "letter.txt.trashinfo",
                           "new.txt.trashinfo", "skewed.txt.trashinfo"}));
    EXPECT_TRUE(f.exists(trash + "/files/Album/one.jpg"));
}

namespace {

// Now, or so many seconds ago, in microseconds since the epoch, as the browsers stamp their rows.
qint64 micros(qint64 secondsAgo)
{
    // Whole seconds become microseconds and the nanoseconds are cut down to them: with tv_sec
    // 1000, tv_nsec 5000 and secondsAgo 100 the result is 900 * 1000000 + 5 = 900000005.
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return (qint64(now.tv_sec) - secondsAgo) * 1000000 + now.tv_nsec / 1000;
}

// Chromium counts microseconds from the start of 1601, not from 1970. This is the distance between
// the two, to be added to a result of micros() before it goes into a Chromium database.
constexpr qint64 kChromiumEpoch = 11644473600LL * 1000000;

} // namespace

// Rows a browser writes after the scan began stay: cookies created, used or changed since, visits since
// (a page visited again keeps those visits, counted again), downloads since.
TEST(EngineNewer, BrowserRowsWrittenAfterTheScanBeganStay)
{
    EngineFixture f;
    const QString firefox = f.path(".mozilla/firefox/p.default-release");
    f.file(".mozilla/firefox/p.default-release/prefs.js");
    const QString places = firefox + "/places.sqlite", cookies = firefox + "/cookies.sqlite";
    fixtures::makeDatabase(places, fixtures::browserSchema("firefox-places.sql").constData());
    fixtures::makeDatabase(cookies, fixtures::browserSchema("firefox-cookies.sql").constData());
    const QByteArray old = QByteArray::number(micros(3600));
    // Page b starts with a visit count of 2 but only one visit row; its second visit is written
    // during the scan. Page dl has a visit of type 7 and the annotation that makes it a download,
    // and a visit count of 0.
    fixtures::makeDatabase(
        places, "INSERT INTO moz_places (id, url, guid, url_hash, visit_count) VALUES "
                "(1, 'https://a/', 'g1', 1, 1), (2, 'https://b/', 'g2', 2, 2),"
                "(3, 'https://dl/', 'g3', 3, 0);"
                "INSERT INTO moz_historyvisits (place_id, visit_date, visit_type) VALUES "
                "(1, " +
                    old + ", 1), (2, " + old + ", 1), (3, " + old +
                    ", 7);"
                    "INSERT INTO moz_anno_attributes (id, name) VALUES (1, 'downloads/destinationFileURI');"
                    "INSERT INTO moz_annos (place_id, anno_attribute_id, content, dateAdded, lastModified)"
                    " VALUES (3, 1, 'file:///d/old', " +
                    old + ", " + old + ");");
    fixtures::makeDatabase(cookies,
                           "INSERT INTO moz_cookies (name, host, path, lastAccessed, creationTime) VALUES "
                           "('old', 'a', '/', " +
                               old + ", " + old +
                               "),"
                               "('used', 'b', '/', " +
                               old + ", " + old + ");");
    f.file(".config/chromium/Default/Preferences");
    const QString history = f.path(".config/chromium/Default/History");
    const QString chromeCookies = f.path(".config/chromium/Default/Cookies");
    fixtures::makeDatabase(history, fixtures::browserSchema("chromium-history.sql").constData());
    fixtures::makeDatabase(chromeCookies, fixtures::browserSchema("chromium-cookies.sql").constData());
    const QByteArray oldChrome = QByteArray::number(micros(3600) + kChromiumEpoch);
    // Both pages begin with one old visit each. That of b has transition 0; the visit added during
    // the scan has transition 1, so the typed count checked later shows which of the two was
    // counted.
    fixtures::makeDatabase(history, "INSERT INTO urls (id, url, visit_count, last_visit_time) VALUES "
                                    "(1, 'https://a/', 1, " +
                                        oldChrome + "), (2, 'https://b/', 1, " + oldChrome +
                                        ");"
                                        "INSERT INTO visits (url, visit_time, transition) VALUES "
                                        "(1, " +
                                        oldChrome + ", 1), (2, " + oldChrome + ", 0);");
    // The values are given without column names and must therefore follow the column order of the
    // schema file. The time stamp goes into three of the columns.
    fixtures::makeDatabase(chromeCookies, "INSERT INTO cookies VALUES (" + oldChrome +
                                              ", 'a', '', 'old', 'v', x'', '/',"
                                              " 0, 1, 1, " +
                                              oldChrome + ", 0, 1, 1, 0, 2, 443, " + oldChrome + ", 0, 0);");

    const engine::FileTime started = scanWhile(f, [&] {
        // Read inside the function, hence after the start of the scan was noted, so these rows are
        // newer than the limit.
        const QByteArray now = QByteArray::number(micros(0));
        const QByteArray nowChrome = QByteArray::number(micros(0) + kChromiumEpoch);
        fixtures::makeDatabase(places,
                               "INSERT INTO moz_historyvisits (place_id, visit_date, visit_type) VALUES "
                               "(2, " +
                                   now + ", 2);");
        // The row "used" keeps its old creation time and only its last access moves. That alone
        // must be enough to save it.
        fixtures::makeDatabase(cookies,
                               "UPDATE moz_cookies SET lastAccessed = " + now +
                                   " WHERE name = 'used';"
                                   "INSERT INTO moz_cookies (name, host, path, lastAccessed, creationTime) "
                                   "VALUES ('signed in', 'c', '/', " +
                                   now + ", " + now + ");");
        fixtures::makeDatabase(history, "INSERT INTO visits (url, visit_time, transition) VALUES "
                                        "(2, " +
                                            nowChrome + ", 1);");
        fixtures::makeDatabase(chromeCookies, "INSERT INTO cookies VALUES (" + nowChrome +
                                                  ", 'c', '', 'new', 'v',"
                                                  " x'', '/', 0, 1, 1, " +
                                                  nowChrome + ", 0, 1, 1, 0, 2, 443, " + nowChrome +
                                                  ", 0, 0);");
        fixtures::makeDatabase(history,
                               "INSERT INTO downloads (id, guid, current_path, target_path, start_time,"
                               " received_bytes, total_bytes, state, danger_type, interrupt_reason, hash,"
                               " end_time, opened, last_access_time, transient, referrer, site_url,"
                               " embedder_download_data, tab_url, tab_referrer_url, http_method, by_ext_id,"
                               " by_ext_name, by_web_app_id, etag, last_modified, mime_type,"
                               " original_mime_type) VALUES (1, 'g', '/d/new', '/d/new', " +
                                   nowChrome +
                                   ", 1, 1, 1, 0, 0, x'', 0, 0, 0, 0, '', '', '', '', '', '', '', '', '', '',"
                                   " '', '', '');");
    });

    const engine::ItemResult cookiesCleaned = cleanAfter(f, Item::Cookies, started);
    EXPECT_EQ(cookiesCleaned.count, 2); // Firefox's and Chromium's old ones
    // "used" and "signed in" in Firefox and "new" in Chromium.
    EXPECT_EQ(newerKept(cookiesCleaned), 3);
    EXPECT_EQ(fixtures::queryText(cookies, "SELECT name FROM moz_cookies ORDER BY name"), "signed in,used");
    EXPECT_EQ(fixtures::queryText(chromeCookies, "SELECT name FROM cookies"), "new");

    const engine::ItemResult historyCleaned = cleanAfter(f, Item::History, started);
    EXPECT_EQ(historyCleaned.count, 2); // https://a/ in each browser
    EXPECT_EQ(newerKept(historyCleaned), 2);
    // The count of b falls from 2 to 1, as its old visit went and the new one stayed. dl is still
    // here because its annotation is removed only by the Downloads clean further down, so the
    // order of these cleans matters for this check.
    EXPECT_EQ(fixtures::queryText(places, "SELECT url || ':' || visit_count FROM moz_places ORDER BY id"),
              "https://b/:1,https://dl/:0");
    EXPECT_EQ(fixtures::queryInt(places, "SELECT count(*) FROM moz_historyvisits WHERE place_id = 2"), 1);
    EXPECT_EQ(
        fixtures::queryText(history, "SELECT url || ':' || visit_count || ':' || typed_count FROM urls"),
        "https://b/:1:1");
    // The visit added during the scan did not touch the urls row, which still held the old time. A
    // newer value can only come from the clean, which works it out again from the visits that are
    // left.
    EXPECT_GT(fixtures::queryInt(history, "SELECT last_visit_time FROM urls"),
              started.micros() + kChromiumEpoch);

    const engine::ItemResult downloadsCleaned = cleanAfter(f, Item::Downloads, started);
    // The limit applies to each item alike: Firefox's download is an hour old and goes, Chromium's
    // began during the scan and stays.
    EXPECT_EQ(downloadsCleaned.count, 1); // Firefox's old download
    EXPECT_EQ(newerKept(downloadsCleaned), 1);
    EXPECT_EQ(fixtures::queryInt(history, "SELECT count(*) FROM downloads"), 1);
    EXPECT_EQ(fixtures::queryInt(places, "SELECT count(*) FROM moz_annos"), 0);
    // Rows were deleted and counts rewritten in these files, so SQLite is asked whether their
    // structure and indexes still agree.
    for (const QString &db : {places, cookies, history, chromeCookies})
        EXPECT_EQ(fixtures::queryText(db, "PRAGMA integrity_check"), "ok") << db.toStdString();
}
