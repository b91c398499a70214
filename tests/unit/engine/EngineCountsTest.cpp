// SPDX-License-Identifier: GPL-3.0-or-later
// What each results-store key counts on a fixture home, and that a clean removes exactly that.
#include "EngineFixture.h"
#include "StoreFixtures.h"

#include "engine/core/Report.h"
#include "platform/SizeText.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QDir>

#include <fcntl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

using engine::Item;

namespace {

// In seconds, the unit that time() and the fixture's age() work in.
constexpr int kDay = 24 * 60 * 60;

// Holds one bookmark of each recents kind: a document, a local folder (inode/directory) and a
// folder on an sftp server. RecentDocs, RecentPlaces and RecentServers are each expected to count
// 1 from this single file, so a bookmark added here changes one of those numbers.
const char kXbel[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info">
  <bookmark href="file:///home/u/report.odt" added="2024-01-01T00:00:00Z" modified="2024-01-01T00:00:00Z" visited="2024-01-01T00:00:00Z">
    <info><metadata owner="http://freedesktop.org"><mime:mime-type type="application/vnd.oasis.opendocument.text"/></metadata></info>
  </bookmark>
  <bookmark href="file:///home/u/Projects" added="2024-01-01T00:00:00Z" modified="2024-01-01T00:00:00Z" visited="2024-01-01T00:00:00Z">
    <info><metadata owner="http://freedesktop.org"><mime:mime-type type="inode/directory"/></metadata></info>
  </bookmark>
  <bookmark href="sftp://server.example/srv" added="2024-01-01T00:00:00Z" modified="2024-01-01T00:00:00Z" visited="2024-01-01T00:00:00Z">
    <info><metadata owner="http://freedesktop.org"><mime:mime-type type="inode/directory"/></metadata></info>
  </bookmark>
</xbel>
)";

// A home with something under every key, plus things that look alike and belong to none.
struct FullHome : EngineFixture
{
    // Stays -1 until held-open.txt is opened, and the destructor closes it only if the open
    // succeeded. The file has to stay open for the whole life of the fixture, as being open is
    // what keeps it out of the junk count.
    int openFd = -1;
    // Files of another user can only be made as root; otherwise they are left out.
    bool othersFiles = geteuid() == 0;

    // The tests below state totals that add up from the files written here, so a file added under
    // a counted folder means new numbers there, including the group sums: 14 for the internet
    // items and 5 for system history.
    FullHome()
    {
        // Junk: the cache home (less browser caches and kept caches), thumbnails, session logs, old tmp
        // files.
        file(".cache/app1/a");
        // Larger than the default 100 bytes, so that the byte total depends on allocated blocks:
        // with 4096-byte blocks this file takes 8192 bytes, not 5000.
        file(".cache/app1/sub/b", 5000);
        // Lies in the same Firefox profile folder as cache2 below but outside it, so it counts as
        // Junk and not as Cache.
        file(".cache/mozilla/firefox/abc.default-release/startupCache/s");
        // Lies in the cache home yet belongs to no key: it is not among the nine junk files and
        // must survive a clean.
        file(".cache/ibus/libpinyin/user.db");
        file(".thumbnails/normal/t.png");
        file(".xsession-errors");
        file(".xsession-errors.old");
        oldTmp(home.tmp() + "/old.txt");
        oldTmp(home.tmp() + "/mine/nested.txt");
        // Two days on: files made now arrived long ago, unless modified since (fresh.txt).
        env.now = time(nullptr) + 2 * kDay;
        home.write(home.tmp() + "/fresh.txt", "new");
        // A negative age puts the modification time two days ahead, level with env.now. The file
        // is then brand new to the engine although its change time is two days back like the
        // others'.
        age(home.tmp() + "/fresh.txt", -2 * kDay);
        oldTmp(home.tmp() + "/held-open.txt");
        // The content and dates are those of old.txt, so the open descriptor is the only thing
        // that sets this file apart.
        openFd = ::open(QFile::encodeName(home.tmp() + "/held-open.txt").constData(), O_RDONLY);
        if (othersFiles) {
            oldTmp(home.tmp() + "/theirs.txt");
            giveAway(home.tmp() + "/theirs.txt");
        }
        ::symlink("/etc/hostname", QFile::encodeName(home.tmp() + "/old-link").constData());
        // The second temporary folder follows the same rule, and this file is the ninth of the
        // junk count.
        oldTmp(home.varTmp() + "/old-var.txt");

        // Internet: a Firefox and a Chromium profile with caches and stores.
        file(".mozilla/firefox/abc.default-release/prefs.js");
        // These two entries are Firefox's share of the Cache count. Chromium adds three more
        // below, two in the cache home and one GPUCache file inside the profile itself, which
        // makes 5.
        file(".cache/mozilla/firefox/abc.default-release/cache2/entries/E1");
        file(".cache/mozilla/firefox/abc.default-release/cache2/entries/E2");
        file(".config/chromium/Default/Preferences");
        file(".cache/chromium/Default/Cache/Cache_Data/data_0");
        file(".cache/chromium/Default/Code Cache/js/index");
        file(".config/chromium/Default/GPUCache/data_1");
        const QString ff = path(".mozilla/firefox/abc.default-release");
        fixtures::makeDatabase(ff + "/cookies.sqlite", fixtures::kFirefoxCookiesSchema);
        // Run on the same path as the schema above: the first call creates the tables, this one
        // fills them. The order matters, as the insert needs its table.
        fixtures::makeDatabase(
            ff + "/cookies.sqlite",
            "INSERT INTO moz_cookies (name, value, host) VALUES ('a','1','x'),('b','2','y'),('c','3','z');");
        fixtures::makeDatabase(ff + "/places.sqlite", fixtures::kFirefoxPlacesSchema);
        // One page with one visit, Firefox's share of the History count. Chromium's two pages with
        // a visit each bring it to 3.
        fixtures::makeDatabase(
            ff + "/places.sqlite",
            "INSERT INTO moz_places (id, url, visit_count) VALUES (1, 'https://a.example/', 1);"
            "INSERT INTO moz_historyvisits (place_id, visit_date, visit_type) VALUES (1, 1, 1);");
        const QString cr = path(".config/chromium/Default");
        fixtures::makeDatabase(cr + "/Cookies", fixtures::kChromiumCookiesSchema);
        fixtures::makeDatabase(cr + "/Cookies", "INSERT INTO cookies VALUES (1, 'x', 'a'), (2, 'y', 'b');");
        fixtures::makeDatabase(cr + "/History", fixtures::kChromiumHistorySchema);
        // The download row goes into the same database as the visits but is counted under
        // Downloads, so it must not raise the History count.
        fixtures::makeDatabase(
            cr + "/History",
            "INSERT INTO urls (id, url, visit_count, last_visit_time) VALUES (1,'https://b.example/',1,1),"
            "(2,'https://c.example/',1,1);"
            "INSERT INTO visits (url, visit_time) VALUES (1, 1), (2, 1);"
            "INSERT INTO downloads (guid, target_path) VALUES ('g', '/home/u/file.iso');");

        // System history.
        home.write(home.dataHome() + "/recently-used.xbel", kXbel);
        // Two applications, which are the 2 expected for RecentApps.
        home.write(home.dataHome() + "/gnome-shell/application_state",
                   "<?xml version=\"1.0\"?>\n<application-state>\n  <context id=\"\">\n"
                   "    <application id=\"org.gnome.Nautilus.desktop\" score=\"5\" last-seen=\"1\"/>\n"
                   "    <application id=\"firefox-esr.desktop\" score=\"9\" last-seen=\"1\"/>\n"
                   "  </context>\n</application-state>\n");

        // Trash: two items, one a folder.
        home.write(home.dataHome() + "/Trash/files/letter.txt", "x");
        // Both pictures are inside one trashed folder, so with letter.txt there are three files in
        // the trash but only two items, and Trash counts items.
        home.write(home.dataHome() + "/Trash/files/album/one.jpg", "x");
        home.write(home.dataHome() + "/Trash/files/album/two.jpg", "x");
        home.write(home.dataHome() + "/Trash/info/letter.txt.trashinfo",
                   "[Trash Info]\nPath=/home/u/letter.txt\n");
        home.write(home.dataHome() + "/Trash/info/album.trashinfo", "[Trash Info]\nPath=/home/u/album\n");

        // Application junk.
        file(".config/Code/Cache/c1");
        file(".config/Code/logs/20240101/main.log");
        file(".config/Code/Crashpad/completed/d1.dmp");
        file(".config/Code/Service Worker/CacheStorage/s1");
        // Shares the application's folder with the junk around it but holds the user's settings,
        // so it is not counted and has to outlive a clean.
        file(".config/Code/User/settings.json");
        file(".var/app/org.gnome.Maps/cache/tiles/1.png");
        // A browser's sandbox cache is left out of AppJunk, and so is the firefox snap's below.
        // Neither is in the expected 8.
        file(".var/app/org.mozilla.firefox/cache/other/x");
        file("snap/vlc/common/.cache/v1");
        // Also reachable through the "current" link made next. Following that link would count
        // this file twice and give 9 instead of 8.
        file("snap/vlc/x1/.cache/v2");
        ::symlink("x1", QFile::encodeName(path("snap/vlc/current")).constData());
        file("snap/firefox/common/.cache/f");
        home.write(home.varCrash() + "/_usr_bin_app.0.crash", "x");
        if (othersFiles) {
            // Made only together with the change of owner, so the expected counts are the same
            // whether or not the tests run as root.
            home.write(home.varCrash() + "/_usr_bin_other.1000.crash", "x");
            giveAway(home.varCrash() + "/_usr_bin_other.1000.crash");
        }
    }
    ~FullHome()
    {
        // Zero is a valid descriptor, hence the comparison with >= 0.
        if (openFd >= 0)
            ::close(openFd);
    }

    // A separate void function because ASSERT_EQ returns from the function it stands in, which a
    // constructor does not allow. A failure is recorded and ends only this helper; the constructor
    // goes on. lchown changes a link itself and not its target.
    static void giveAway(const QString &absolute)
    {
        ASSERT_EQ(lchown(QFile::encodeName(absolute).constData(), 12345, 12345), 0) << absolute.toStdString();
    }
    // The dates are set after the write, since writing would renew them. With env.now two days
    // ahead, the modification time ends up four days old and the change time, which the kernel
    // sets itself, two days old.
    void oldTmp(const QString &absolute)
    {
        home.write(absolute, "old");
        age(absolute, 2 * kDay);
    }
};

// Gives a stored value as text so that numbers, sizes and lists compare alike: the browser list
// becomes "Firefox,Chromium". An absent key yields a marker of its own, so it cannot pass for an
// empty value.
QString storeValue(const engine::ScanResult &scan, const QString &key)
{
    for (const auto &[k, v] : scan.storeValues())
        if (k == key)
            return v.typeId() == QMetaType::QVariantList ? v.toStringList().join(',') : v.toString();
    return QStringLiteral("<missing>");
}

} // namespace

TEST(EngineCounts, EveryKeyOfAFullHome)
{
    FullHome f;
    const engine::ScanResult scan = f.scan();

    EXPECT_EQ(scan.count(Item::Junk), 9);
    EXPECT_EQ(scan.count(Item::Cache), 5);
    EXPECT_EQ(scan.count(Item::Cookies), 5);
    EXPECT_EQ(scan.count(Item::History), 3);
    EXPECT_EQ(scan.count(Item::Downloads), 1);
    EXPECT_EQ(scan.count(Item::RecentApps), 2);
    EXPECT_EQ(scan.count(Item::RecentDocs), 1);
    EXPECT_EQ(scan.count(Item::RecentPlaces), 1);
    EXPECT_EQ(scan.count(Item::RecentServers), 1);
    EXPECT_EQ(scan.count(Item::Trash), 2);
    EXPECT_EQ(scan.count(Item::AppJunk), 8);

    // Summed from the files on disk and not written as a number, because allocated blocks differ
    // between filesystems. These six paths and the three temporary files below are the nine of the
    // junk count.
    qint64 junkBytes = 0;
    for (const char *p :
         {".cache/app1/a", ".cache/app1/sub/b", ".cache/mozilla/firefox/abc.default-release/startupCache/s",
          ".thumbnails/normal/t.png", ".xsession-errors", ".xsession-errors.old"})
        junkBytes += f.blocks(p);
    for (const QString &p :
         {f.home.tmp() + "/old.txt", f.home.tmp() + "/mine/nested.txt", f.home.varTmp() + "/old-var.txt"})
        junkBytes += f.blocks(p);
    EXPECT_EQ(scan.items.value(Item::Junk).bytes, junkBytes);

    // The group keys are sums: 14 is 5 caches, 5 cookies, 3 history entries and 1 download, and 5
    // is 2 applications plus 1 document, 1 place and 1 server. The order of the rows is checked
    // too.
    const QList<QPair<QString, QString>> expected = {
        {"Junk Files", platform::sizetext::drive(quint64(junkBytes))},
        {"Junk Files Count", "9"},
        {"Internet Issues Count", "14"},
        {"System History Count", "5"},
        {"Trash Files Count", "2"},
        {"Application Junks Count", "8"},
        {"Caches Count", "5"},
        {"Cookies Count", "5"},
        {"InternetHistory Count", "3"},
        {"DownloadsHistory Count", "1"},
        {"RecApps Count", "2"},
        {"RecDocs Count", "1"},
        {"RecPlaces Count", "1"},
        {"RecServerList Count", "1"},
        {"Browser junks", "Firefox,Chromium"},
    };
    // Stops the test on a difference in length, since the loop below indexes both lists with the
    // same i.
    ASSERT_EQ(scan.storeValues().size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(scan.storeValues()[i].first, expected[i].first);
        EXPECT_EQ(storeValue(scan, expected[i].first), expected[i].second) << expected[i].first.toStdString();
    }
}

TEST(EngineCounts, EmptyHomeCountsNothing)
{
    EngineFixture f;
    const engine::ScanResult scan = f.scan();
    // The keys are all written even when there is nothing to report, each with the zero of its own
    // form: a size text, an empty list or a plain 0.
    for (const auto &[key, value] : scan.storeValues()) {
        if (key == "Junk Files")
            EXPECT_EQ(value.toString(), "0.00 KB");
        else if (key == "Browser junks")
            EXPECT_TRUE(value.toList().isEmpty());
        else
            EXPECT_EQ(value.toString(), "0") << key.toStdString();
    }
}

TEST(EngineCounts, PreviewEqualsWhatACleanRemoves)
{
    FullHome f;
    const engine::ScanResult before = f.scan();
    // engine() builds a new Engine from env on each call, so this clean is not handed the scan's
    // result. Equal numbers show that it finds the same things on its own.
    const auto cleaned = f.engine().clean(engine::allItems());
    for (Item item : engine::allItems()) {
        EXPECT_EQ(cleaned.value(item).count, before.count(item)) << engine::itemName(item).toStdString();
        EXPECT_EQ(cleaned.value(item).bytes, before.items.value(item).bytes)
            << engine::itemName(item).toStdString();
        // Being clean is more than matching counts: in the running browser test below, clean() is
        // false for cookies that were left behind.
        EXPECT_TRUE(cleaned.value(item).clean()) << engine::itemName(item).toStdString();
    }
    // Looks at the disk again, which catches a clean that reports removals it did not make.
    const engine::ScanResult after = f.scan();
    for (Item item : engine::allItems())
        EXPECT_EQ(after.count(item), 0) << engine::itemName(item).toStdString();

    // What belongs to no key is still there; target folders stay.
    for (const char *kept :
         {".cache/ibus/libpinyin/user.db", ".config/Code/User/settings.json", ".cache", ".config/Code/Cache",
          ".mozilla/firefox/abc.default-release/prefs.js", ".config/chromium/Default/Preferences",
          ".var/app/org.mozilla.firefox/cache/other/x", "snap/firefox/common/.cache/f", "snap/vlc/current",
          ".thumbnails"})
        EXPECT_TRUE(f.exists(kept)) << kept;
    // exists() uses lstat, so old-link is checked as a link, whatever its target. The folder
    // "mine" stays although its one file is gone.
    QStringList kept = {f.home.tmp() + "/fresh.txt", f.home.tmp() + "/held-open.txt",
                        f.home.tmp() + "/old-link", f.home.tmp() + "/mine"};
    if (f.othersFiles)
        kept << f.home.tmp() + "/theirs.txt" << f.home.varCrash() + "/_usr_bin_other.1000.crash";
    for (const QString &path : kept)
        EXPECT_TRUE(f.exists(path)) << path.toStdString();
    // A trashed item has its data in files and its record in info. Both must go, or a record
    // without data would be left.
    EXPECT_TRUE(QDir(f.home.dataHome() + "/Trash/info").isEmpty());
}

// Every folder and file a run opens is closed by its end, on the paths that refuse, keep or skip a root as
// much as on those that walk it.
TEST(EngineCounts, ARunLeavesNoDescriptorOpen)
{
    // Iterating over the folder needs a descriptor, which is listed as well. It adds one to both
    // counts and so cancels out in the comparison.
    const auto openDescriptors = [] {
        const std::filesystem::directory_iterator fds("/proc/self/fd");
        return std::distance(begin(fds), end(fds));
    };
    // Its held-open file is opened before the first count and closed after the last, so it does
    // not show as a difference.
    FullHome f;
    f.file("outside/precious.txt");
    f.symlink(f.path("outside"), ".config/Other/Cache"); // a refused root
    // Keeps one folder in the application junk and one inside a cache folder that is otherwise
    // cleaned, so the run also takes the keep path at two depths.
    f.home.write(f.home.configHome() + "/Kalu Software/keep-list",
                 "~/.config/Code/logs\n~/.cache/app1/sub\n");
    f.home.write(f.home.dataHome() + "/RecentDocuments/report.odt.desktop",
                 "[Desktop Entry]\nURL=/home/u/report.odt\n");
    f.scan(); // what the process opens once and keeps is opened here

    const auto before = openDescriptors();
    const engine::ScanResult scan = f.scan();
    // The assertions from here on make sure the run did real work: it found junk, skipped
    // something, removed trash and wrote both result files. Without them an engine that did
    // nothing would pass the descriptor check.
    ASSERT_GT(scan.count(Item::Junk), 0);
    ASSERT_FALSE(scan.items.value(Item::AppJunk).skipped.isEmpty());
    const auto cleaned = f.engine().clean(engine::allItems());
    ASSERT_GT(cleaned.value(Item::Trash).count, 0);
    ASSERT_TRUE(engine::writeResultsStore(f.home.resultsStore(), scan.storeValues()));
    ASSERT_TRUE(engine::writeDataFile(f.env, QStringLiteral("scanDetails.json"), "{}"));
    EXPECT_EQ(openDescriptors(), before);
    // The refused link was not followed to its target, and the file under the kept folder is still
    // there.
    EXPECT_TRUE(f.exists("outside/precious.txt"));
    EXPECT_TRUE(f.exists(".cache/app1/sub/b"));
}

TEST(EngineCounts, RunningBrowsersProfileIsLeftAloneAndReported)
{
    FullHome f;
    // Chromium's lock is a link whose target reads host-pid. The test's own pid is used because
    // that process is certain to be alive.
    fixtures::symlink(fixtures::hostName() + "-" + QString::number(getpid()),
                      f.path(".config/chromium/SingletonLock"));
    const engine::ScanResult scan = f.scan();
    EXPECT_EQ(scan.count(Item::Cache), 5); // counted, as it is there

    const auto cleaned = f.engine().clean({Item::Cache, Item::Cookies});
    EXPECT_EQ(cleaned.value(Item::Cache).count, 2); // only Firefox's
    // The three cache files of the locked profile: two in the cache home and GPUCache in the
    // profile. With Firefox's two removed they make up the 5 scanned.
    EXPECT_EQ(cleaned.value(Item::Cache).skippedCount, 3);
    EXPECT_TRUE(cleaned.value(Item::Cache).skipped.join('\n').contains("in use"));
    // Firefox's three cookies go, while Chromium's two remain in its database, as the query at the
    // end confirms.
    EXPECT_EQ(cleaned.value(Item::Cookies).count, 3);
    EXPECT_FALSE(cleaned.value(Item::Cookies).clean());
    EXPECT_TRUE(f.exists(".cache/chromium/Default/Cache/Cache_Data/data_0"));
    EXPECT_TRUE(f.exists(".config/chromium/Default/GPUCache/data_1"));
    EXPECT_EQ(fixtures::queryInt(f.path(".config/chromium/Default/Cookies"), "SELECT count(*) FROM cookies"),
              2);
}

// While a browser runs, everything of its profile in the cache home is its own (startup caches,
// storage), not junk: neither counted nor removed, and the clean says so.
TEST(EngineCounts, RunningBrowsersCacheHomeFolderIsNotJunk)
{
    // Each case is a lock that marks a browser as running and one junk file that then belongs to
    // that browser. The two locks differ in form: Firefox's target is an address, ":+" and the
    // pid, Chromium's is the host name, "-" and the pid.
    const struct
    {
        const char *lock;
        QString target;
        const char *own;
    } cases[] = {
        {".mozilla/firefox/abc.default-release/lock", QStringLiteral("127.0.1.1:+%1").arg(getpid()),
         ".cache/mozilla/firefox/abc.default-release/startupCache/s"},
        {".config/chromium/SingletonLock", fixtures::hostName() + QStringLiteral("-%1").arg(getpid()),
         ".cache/chromium/Default/Storage/x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lock);
        // A new home for each round, so the clean and the lock of the first case do not affect the
        // second.
        FullHome f;
        f.file(".cache/chromium/Default/Storage/x");
        // Taken before the lock exists. The Storage file brings the usual 9 to 10, and once either
        // browser runs, one file drops out and 9 are left.
        const int idle = f.scan().count(Item::Junk);
        fixtures::symlink(c.target, f.path(c.lock));
        EXPECT_EQ(f.scan().count(Item::Junk), idle - 1);

        const engine::ItemResult cleaned = f.clean(Item::Junk);
        EXPECT_EQ(cleaned.count, idle - 1);
        EXPECT_TRUE(cleaned.skipped.join('\n').contains("in use"))
            << cleaned.skipped.join('\n').toStdString();
        EXPECT_TRUE(f.exists(c.own));
        // Shows that the clean did go through the rest of the cache home and did not stop at the
        // running browser.
        EXPECT_FALSE(f.exists(".cache/app1/a"));
    }
}

// A file just unpacked or copied with its dates keeps an old modification time, but it arrived now
// (its change time): not old yet.
TEST(EngineCounts, TemporaryFileWithOldDatesThatJustArrivedIsNotJunk)
{
    EngineFixture f;
    for (const QString &tmp : {f.home.tmp(), f.home.varTmp()}) {
        f.home.write(tmp + "/unpacked.txt", "x");
        // This sets the modification time back 30 days, but the kernel stamps the change time with
        // the present. Unlike FullHome, this fixture does not move env.now, so that change time is
        // current for the engine.
        f.age(tmp + "/unpacked.txt", 30 * kDay);
    }
    EXPECT_EQ(f.scan().count(Item::Junk), 0);
    EXPECT_EQ(f.clean(Item::Junk).count, 0);
    EXPECT_TRUE(f.exists(f.home.tmp() + "/unpacked.txt"));
    EXPECT_TRUE(f.exists(f.home.varTmp() + "/unpacked.txt"));
}

TEST(EngineCounts, ScanReportsItsPhasesInOrderAndStops)
{
    FullHome f;
    QList<engine::ScanPhase> phases;
    f.engine().scan({}, [&](engine::ScanPhase p) { phases << p; });
    EXPECT_EQ(phases, (QList<engine::ScanPhase>{engine::ScanPhase::System, engine::ScanPhase::Browser,
                                                engine::ScanPhase::Recents}));

    phases.clear();
    bool stop = false;
    engine::RunControl control;
    // The engine asks through this callback whether to go on. It captures the flag by reference,
    // so setting it during the scan takes effect in the same run.
    control.stop = [&] { return stop; };
    const engine::ScanResult stopped = f.engine().scan(control, [&](engine::ScanPhase p) {
        phases << p;
        // Set while the first phase is being announced, so the scan has to notice it before it
        // announces Browser.
        stop = true;
    });
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(phases, QList<engine::ScanPhase>{engine::ScanPhase::System});
}

TEST(EngineCounts, SizeTextFollowsDecimalUnits)
{
    // Units are steps of 1000: 1536 bytes are 1.536 KB, shown as 1.54. The unit is picked before
    // rounding, so 999999 bytes still read 1000.00 KB and only 1000000 become 1.00 MB. KB is the
    // smallest unit, which makes a single byte 0.00 KB.
    const QList<QPair<quint64, QString>> cases = {
        {0, "0.00 KB"},          {1, "0.00 KB"},
        {1536, "1.54 KB"},       {999999, "1000.00 KB"},
        {1000000, "1.00 MB"},    {999999999, "1000.00 MB"},
        {1000000000, "1.00 GB"}, {2500000000ULL, "2.50 GB"},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(platform::sizetext::drive(bytes), text) << bytes;
}

namespace {

// The item's object of a details file, with its locations' sums.
struct ItemDetails
{
    // Empty when the file has no object for the item, which is how the tests tell an item that was
    // left out from one that counted zero.
    QJsonObject o;
    qint64 locationCount = 0, locationBytes = 0;
    explicit ItemDetails(const QJsonObject &details, Item item)
        : o(details.value(engine::itemName(item)).toObject())
    {
        // Adds up the locations separately so that the sums can be held against the item's own
        // totals. JSON numbers are read as doubles, which are exact for whole numbers up to 2 to
        // the power of 53.
        for (const QJsonValue &v : o.value("locations").toArray()) {
            locationCount += qint64(v.toObject().value("count").toDouble());
            locationBytes += qint64(v.toObject().value("bytes").toDouble());
        }
    }
    // A missing key reads as 0, so a test that cares about the difference has to look at o itself.
    qint64 value(const char *key) const { return qint64(o.value(key).toDouble()); }
};

// Returns the first location with exactly this path, or an empty object if there is none. Lookups
// on that empty object then give 0 or an empty string.
QJsonObject noteOf(const QJsonObject &item, const QString &path)
{
    for (const QJsonValue &v : item.value("locations").toArray())
        if (v.toObject().value("path").toString() == path)
            return v.toObject();
    return {};
}

} // namespace

TEST(EngineDetails, EachItemCountsWhatTheStoreGetsWhereItWasFoundAndWhatACleanFreed)
{
    FullHome f;
    fixtures::symlink(fixtures::hostName() + "-" + QString::number(getpid()),
                      f.path(".config/chromium/SingletonLock"));
    const engine::ScanResult scan = f.scan();
    const QByteArray file =
        engine::detailsFile(engine::RunKind::Scan, engine::allItems(), scan.items, scan.keepList);
    const QJsonObject details = QJsonDocument::fromJson(file).object();
    EXPECT_EQ(details.value("kind").toString(), "scan");
    EXPECT_TRUE(QDateTime::fromString(details.value("time").toString(), Qt::ISODate).isValid());
    for (Item item : engine::allItems()) {
        SCOPED_TRACE(engine::itemName(item).toStdString());
        const ItemDetails d(details, item);
        ASSERT_FALSE(d.o.isEmpty());
        // The store holds its counts as values that storeValue turns into text, so the number from
        // the details file is turned into text as well.
        EXPECT_EQ(QString::number(d.value("count")), storeValue(scan, engine::itemCountKey(item)));
        // With something under each item, the sums compared below are never just zero against
        // zero.
        EXPECT_GT(d.value("count"), 0);
        EXPECT_EQ(d.locationCount, d.value("count"));
        EXPECT_EQ(d.locationBytes, d.value("bytes"));
        // Removal figures belong to the details of a clean; a scan's must not contain the key at
        // all.
        EXPECT_FALSE(d.o.contains("removed"));
    }
    const ItemDetails junk(details, Item::Junk);
    EXPECT_EQ(platform::sizetext::drive(quint64(junk.value("bytes"))), storeValue(scan, "Junk Files"));
    EXPECT_EQ(junk.value("bytes"), scan.items.value(Item::Junk).bytes);
    // The location is the thumbnails folder that was searched, not the picture further down in it.
    EXPECT_EQ(noteOf(junk.o, f.path(".thumbnails")).value("count").toInt(), 1);

    // The running browser's profile: counted where it is, with why it will be left alone.
    const QString chromium = f.path(".config/chromium/Default");
    EXPECT_TRUE(noteOf(ItemDetails(details, Item::Cookies).o, chromium)
                    .value("note")
                    .toString()
                    .startsWith("in use: Chromium is running"));
    EXPECT_EQ(noteOf(ItemDetails(details, Item::Cookies).o, chromium).value("count").toInt(), 2);
    EXPECT_EQ(noteOf(ItemDetails(details, Item::Cookies).o, chromium).value("inUseBy").toString(),
              "Chromium");
    // The running browser is named under Junk too, for its folder in the cache home, and not only
    // under the items taken from its profile.
    EXPECT_EQ(noteOf(junk.o, f.path(".cache/chromium/Default")).value("inUseBy").toString(), "Chromium");
    EXPECT_FALSE(noteOf(ItemDetails(details, Item::Cookies).o, f.path(".mozilla/firefox/abc.default-release"))
                     .contains("inUseBy"));
    // The file holds three bookmarks, but the location counts only the one that belongs to this
    // item.
    EXPECT_EQ(noteOf(ItemDetails(details, Item::RecentDocs).o, f.home.dataHome() + "/recently-used.xbel")
                  .value("count")
                  .toInt(),
              1);

    // A clean of some items has those only, each with what it removed and freed.
    const QList<Item> some = {Item::Junk, Item::Trash, Item::Cache, Item::RecentServers};
    const auto cleaned = f.engine().clean(some);
    const QJsonObject after =
        QJsonDocument::fromJson(engine::detailsFile(engine::RunKind::Clean, some, cleaned, {})).object();
    EXPECT_EQ(after.value("kind").toString(), "clean");
    for (Item item : engine::allItems()) {
        SCOPED_TRACE(engine::itemName(item).toStdString());
        const ItemDetails d(after, item);
        // An item that was not asked for has no object in the file, rather than one full of zeros.
        if (!some.contains(item)) {
            EXPECT_TRUE(d.o.isEmpty());
            continue;
        }
        EXPECT_EQ(d.value("removed"), cleaned.value(item).count);
        EXPECT_EQ(d.value("freedBytes"), cleaned.value(item).bytes);
        EXPECT_EQ(d.locationCount, d.value("removed"));
        EXPECT_EQ(d.locationBytes, d.value("freedBytes"));
    }
    EXPECT_EQ(ItemDetails(after, Item::Cache).value("removed"), 2); // Chromium's were left
    const QJsonArray skipped = ItemDetails(after, Item::Cache).o.value("skipped").toArray();
    ASSERT_FALSE(skipped.isEmpty());
    EXPECT_TRUE(skipped.first().toObject().value("path").toString().startsWith(f.path(".")));
    EXPECT_TRUE(skipped.first().toObject().value("reason").toString().startsWith("in use"));
    // Chromium's three cache files again: they are counted as skipped and are not part of the 2
    // removed.
    EXPECT_EQ(ItemDetails(after, Item::Cache).value("skippedCount"), 3);
    EXPECT_GT(ItemDetails(after, Item::Junk).value("freedBytes"), 0);
}

// A reader polling while the files are rewritten again and again finds the old file or the new one,
// never a part of either.
TEST(EngineDetails, ReaderNeverSeesATornFile)
{
    EngineFixture f;
    engine::ScanResult small, large;
    engine::ItemResult big;
    // Two thousand locations make this file far longer than the one for the empty result, so a mix
    // of the two or a cut-off read matches neither.
    for (int i = 0; i < 2000; ++i)
        big.details << engine::TargetDetail{f.path(".cache/app%1").arg(i), i, i * 4096};
    large.items[Item::Junk] = big;
    const QByteArray files[] = {
        engine::detailsFile(engine::RunKind::Scan, engine::allItems(), small.items, {}),
        engine::detailsFile(engine::RunKind::Scan, engine::allItems(), large.items, {})};
    const QString path = f.env.dataDirectory() + "/scanDetails.json";
    // Written before the reader starts, because the reader counts a missing file as torn.
    ASSERT_TRUE(engine::writeDataFile(f.env, "scanDetails.json", files[0]));

    // Shared between the two threads without a lock, hence atomic. The main thread writes done,
    // the reader writes the two counters.
    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, torn{0};
    std::thread reader([&] {
        while (!done) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                ++torn; // the name is never missing once written
                continue;
            }
            const QByteArray bytes = file.readAll();
            ++reads;
            // A whole file equals one of the two byte for byte, so this comparison detects a
            // partial read without parsing JSON.
            if (bytes != files[0] && bytes != files[1])
                ++torn;
        }
    });
    // Alternates between the short and the long content, so each write changes the file's length.
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(engine::writeDataFile(f.env, "scanDetails.json", files[i % 2]));
    done = true;
    // Joined before the counters are checked, so that no read is still under way.
    reader.join();
    // Without at least one successful read, a torn count of zero would prove nothing.
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(torn.load(), 0);

    // A link in the file's place is replaced, never written through.
    const QString outside = f.home.write("outside.txt", "mine");
    // QFile::link does not replace an existing name, so the real file has to go first.
    QFile::remove(path);
    ASSERT_TRUE(QFile::link(outside, path));
    ASSERT_TRUE(engine::writeDataFile(f.env, "scanDetails.json", files[0]));
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    QFile o(outside);
    ASSERT_TRUE(o.open(QIODevice::ReadOnly));
    // The link's target still has its own content, so the new data went into a file of its own
    // under the name.
    EXPECT_EQ(o.readAll(), "mine");
}
