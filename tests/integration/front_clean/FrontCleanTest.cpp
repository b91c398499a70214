// SPDX-License-Identifier: GPL-3.0-or-later
// The cleaning flows end to end: the front end's controller and the real engine on a session bus of their
// own, on a fixture home with every kind of clutter and two browsers' databases.
#include "StoreFixtures.h"

#include "support/RealEngine.h"
#include "support/TempHome.h"

#include "AppDelegate.h"
#include "window/Interface.h"
#include "widgets/Widgets.h"

#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMap>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <csignal>
#include <utime.h>

namespace {

// Drives the window's controller against a real engine process on a private session bus, over a
// throwaway home whose files are listed by category as they are written. Tests snapshot the tree
// before and after a clean, so they can tell which files went and whether the rest kept their
// bytes. Waits go through pumpUntil with the virtual scheduler, because answers arrive over the
// bus in real time while the window's own waits run on that clock. The last test freezes and kills
// the engine during a clean and lets its workspace start another. The engine's clock variable has
// to be set before an engine starts.
const QString kEngineName = QStringLiteral("Kalu-Software.KaluSweepAgent");

QString engineExecutable()
{
    return RealEngine::executable(QStringLiteral(TAVI_SUITE_DIR));
}

// Each test process gets a bus daemon of its own, so that no other test's engine, with another home,
// answers these requests.
[[maybe_unused]] const auto *const privateBus =
    ::testing::AddGlobalTestEnvironment(new PrivateBusEnvironment);

bool engineOnBus()
{
    return RealEngine::isOnBus();
}

// Every regular file below root with a digest of its contents, by path relative to root.
QMap<QString, QByteArray> snapshot(const QString &root)
{
    // Keys relative to the root let two snapshots be compared path by path, and let the fixture's
    // lists be looked up in them directly.
    QMap<QString, QByteArray> files;
    // Hidden is needed because most of the fixture lies below dot folders. Only files are listed,
    // so an empty folder that a clean takes away does not show up in a comparison.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        QByteArray digest;
        // A file that cannot be opened is still entered, with an empty digest, so that it is not
        // mistaken for a removed one.
        if (f.open(QIODevice::ReadOnly))
            digest = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
        files.insert(QDir(root).relativeFilePath(file), digest);
    }
    return files;
}

// The engine takes a temporary file's change time too, which cannot be set back: its clock is moved on
// two days instead (KALU_SWEEP_NOW), and a file meant to be fresh is dated to that moment.
constexpr time_t kEngineClockAhead = 2 * 24 * 60 * 60;

// Returns the path it was given, so that a call can wrap home.write() inside the fixture's lists.
QString makeFresh(const QString &file)
{
    // Two days are 172800 seconds, the same lead that KALU_SWEEP_NOW gets, so by the engine's
    // clock the file was written just as the test began.
    const time_t later = time(nullptr) + kEngineClockAhead;
    struct utimbuf times
    {
        later, later
    };
    utime(QFile::encodeName(file).constData(), &times);
    return file;
}

// Dates the file three days back by the real clock, which is five days back by the engine's. The
// call itself sets the change time to the present, so by that measure the file is two days old to
// the engine.
void makeOld(const QString &file)
{
    const time_t old = time(nullptr) - 3 * 24 * 60 * 60;
    struct utimbuf times
    {
        old, old
    };
    utime(QFile::encodeName(file).constData(), &times);
}

// Paths relative to the TempHome root.
struct Fixture
{
    // The first three are what a clean of their category must remove. The last two must survive
    // with their contents unchanged, the databases as long as Internet issues is not cleaned.
    QStringList junk, trash, appJunk, kept, browserDatabases;
    // Judged by the entries left inside it and not by whether it is still there, so it is in none
    // of the lists above.
    QString recentDocuments;
};

// Writes each file and records its path in the same step, so the lists match what is on disk. It
// must run before the engine scans, and the caller has to keep the TempHome alive as long as the
// paths are used.
Fixture buildFixtureHome(const TempHome &home)
{
    Fixture fx;
    // Gives paths the same form as the keys of snapshot(), which is run on the same root.
    auto rel = [&](const QString &full) { return QDir(home.root()).relativeFilePath(full); };

    fx.junk << rel(home.write(".cache/some-app/one.bin", QByteArray(1500, 'j')))
            << rel(home.write(".cache/some-app/deeper/two.bin", QByteArray(500, 'j')))
            << rel(home.write(".thumbnails/normal/thumb.png", QByteArray(300, 't')));
    // Unlike the cache files, a temporary file is judged by its age, so this one is dated back to
    // count as junk. Its counterpart fresh.log, further down, must stay.
    const QString oldTmp = home.write(home.tmp() + "/old.log", "old");
    makeOld(oldTmp);
    fx.junk << rel(oldTmp);

    // Each trashed item is a pair, the file itself and its .trashinfo record, and both must go.
    // Two items therefore put four paths in the list, while the page counts 2.
    for (const char *name : {"report.txt", "photo.png"}) {
        const QString file = QString::fromLatin1(name);
        fx.trash << rel(home.write(".local/share/Trash/files/" + file, QByteArray(1000, 'a')))
                 << rel(home.write(".local/share/Trash/info/" + file + ".trashinfo",
                                   "[Trash Info]\nPath=" + home.home().toUtf8() + "/" + file.toUtf8() +
                                       "\nDeletionDate=2026-01-02T10:00:00\n"));
    }

    // These caches sit inside a settings folder, next to a settings.json that is listed as kept:
    // the clean has to pick out the subfolders and not take the whole folder.
    fx.appJunk << rel(home.write(".config/some-editor/Cache/data_0", QByteArray(700, 'c')))
               << rel(home.write(".config/some-editor/GPUCache/index", QByteArray(90, 'g')));

    // What no clean of these categories may touch.
    fx.kept << rel(home.write(".cache/JetBrains/LocalHistory/changes.dat", "edits"))
            << rel(makeFresh(home.write(home.tmp() + "/fresh.log", "in use")))
            << rel(home.write(".config/some-editor/settings.json", "{}"))
            << rel(home.write("Documents/letter.txt", "Dear"))
            << rel(home.write(".cache/mozilla/firefox/p.default-release/cache2/entries/ABCDEF",
                              QByteArray(400, 'f')))
            << rel(home.write(".cache/chromium/Default/Cache/Cache_Data/f_000001", QByteArray(400, 'h')));

    const QString firefox = home.absolute(".mozilla/firefox/p.default-release");
    home.write(firefox + "/prefs.js", "\n");
    // The first call on a database creates its tables and the second fills them, so the order
    // matters.
    fixtures::makeDatabase(firefox + "/places.sqlite", fixtures::kFirefoxPlacesSchema);
    // The visit points at the page through place_id 1, so the two rows together make one complete
    // history entry.
    fixtures::makeDatabase(firefox + "/places.sqlite",
                           "INSERT INTO moz_places (id, url, visit_count, last_visit_date) VALUES "
                           "(1, 'https://a.example/', 1, 2000);"
                           "INSERT INTO moz_historyvisits (id, from_visit, place_id, visit_date, visit_type) "
                           "VALUES (1, 0, 1, 2000, 1);");
    fixtures::makeDatabase(firefox + "/cookies.sqlite", fixtures::kFirefoxCookiesSchema);
    fixtures::makeDatabase(firefox + "/cookies.sqlite",
                           "INSERT INTO moz_cookies (name, value, host) VALUES ('a', '1', '.a.example');");
    const QString chromium = home.configHome() + "/chromium/Default";
    home.write(chromium + "/Preferences", "{}");
    fixtures::makeDatabase(chromium + "/History", fixtures::kChromiumHistorySchema);
    // In the visits table url holds the id of a row in urls, here 1, and not an address.
    fixtures::makeDatabase(
        chromium + "/History",
        "INSERT INTO urls (id, url, title, visit_count, typed_count, last_visit_time) VALUES "
        "(1, 'https://a.example/', 'A', 1, 0, 200);"
        "INSERT INTO visits (id, url, visit_time) VALUES (1, 1, 200);");
    fixtures::makeDatabase(chromium + "/Cookies", fixtures::kChromiumCookiesSchema);
    fixtures::makeDatabase(chromium + "/Cookies", "INSERT INTO cookies VALUES (1, '.a.example', 'sid');");
    // Kept apart from the other survivors because a scan does count these as issues; only the
    // unticked box protects them.
    fx.browserDatabases << rel(firefox + "/places.sqlite") << rel(firefox + "/cookies.sqlite")
                        << rel(chromium + "/History") << rel(chromium + "/Cookies");

    // Builds one entry of the recent documents list. The quotes round the command are written as
    // XML entities, since they stand inside an attribute value.
    auto bookmark = [](const char *href, const char *app) {
        return QByteArray("<bookmark href=\"") + href +
               "\" added=\"2026-01-01T10:00:00Z\" modified=\"2026-01-01T10:00:00Z\" "
               "visited=\"2026-01-01T10:00:00Z\"><info><metadata owner=\"http://freedesktop.org\">"
               "<mime:mime-type type=\"text/plain\"/><bookmark:applications><bookmark:application name=\"" +
               app + "\" exec=\"&apos;" + app +
               " %u&apos;\" modified=\"2026-01-01T10:00:00Z\" "
               "count=\"1\"/></bookmark:applications></metadata>"
               "</info></bookmark>\n";
    };
    fx.recentDocuments =
        rel(home.write(".local/share/recently-used.xbel",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\" "
                       "xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
                       "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n" +
                           bookmark("file:///home/u/a.txt", "gedit") +
                           bookmark("file:///home/u/b.txt", "mousepad") + "</xbel>\n"));
    return fx;
}

// Gives each test a home, an engine and a window of its own. Tests act on the controller directly
// and read the results from its labels and from the disk.
class FrontClean : public ::testing::Test
{
protected:
    // The order matters: the fixture and the engine's clock come before the engine, and the engine
    // is on the bus before the window launches, so the window finds it running.
    void SetUp() override
    {
        if (!QFile::exists(engineExecutable()))
            GTEST_SKIP() << "engine not built: " << engineExecutable().toStdString();
        bus = std::make_unique<platform::DBusNotificationCenter>();
        if (!bus->isConnected())
            GTEST_SKIP() << "no session bus";
        // An engine left over from an earlier test would work on that test's home and answer
        // requests meant for this one.
        ASSERT_FALSE(engineOnBus()) << "the private bus already has an engine";

        fx = buildFixtureHome(home);
        QDir().mkpath(home.dataDirectory());
        home.write(home.resultsStore()); // a later launch: no scan of its own
        // An empty bundle folder inside the temporary root is enough here, because the test starts
        // the engine itself and the window need not launch anything.
        QDir().mkpath(home.root() + "/suite/Kalu TAVI.app/Contents/MacOS");
        platform::bundle::setMainBundlePathForTesting(home.root() + "/suite/Kalu TAVI.app");

        // A process receives its environment when it starts, so setting this after the engine is
        // created would not reach it.
        qputenv("KALU_SWEEP_NOW", QByteArray::number(qint64(time(nullptr) + kEngineClockAhead)));
        engine = std::make_unique<RealEngine>(home, QStringLiteral(TAVI_SUITE_DIR));
        ASSERT_TRUE(engine->waitUntilOnBus(10000)) << "the engine never took its name";

        local = std::make_unique<platform::InProcessNotificationCenter>(scheduler);
        // This workspace does not look at the bus, so the engine started above is entered by name.
        workspace.running << kEngineName;
        interface = std::make_unique<Interface>();
        Services services{scheduler, *bus, *local, workspace, alert, defaults, [] {}, {}, false};
        app = std::make_unique<AppDelegate>(services, *interface);
        app->awakeFromNib();
        app->applicationDidFinishLaunching();
    }

    // Also runs when SetUp skipped or failed part way, in which case some of these pointers are
    // still null; resetting a null unique_ptr does nothing.
    void TearDown() override
    {
        // The window goes before the interface it was built on and before the engine, so it is no
        // longer there to notice the engine stopping.
        app.reset();
        interface.reset();
        engine.reset();
        // The path is shared by the whole process and would otherwise point the next test at a
        // deleted folder.
        platform::bundle::setMainBundlePathForTesting(QString());
    }

    // A scan by the engine, presented on the pages.
    void scan()
    {
        app->scanIssues();
        ASSERT_TRUE(pumpUntil(
            &scheduler, [&] { return app->session.savedStock.has_value(); }, 60000))
            << "no scan results were presented";
    }

    // Sets all seven boxes, so a call states the whole selection and not a change to it: a box
    // missing from the list is unticked, whatever it was before.
    void tick(std::initializer_list<QAbstractButton *> on)
    {
        for (QAbstractButton *box :
             {app->setJunkCB, app->setInternetCB, app->setSysHistoryCB, app->setTrashCB, app->setAppJunkCB,
              app->setBinaryCB, app->setExtensionCB})
            box->setChecked(std::find(on.begin(), on.end(), box) != on.end());
    }

    // A widget counts as visible only when its parents are shown too. Tests use this to tell that
    // a run has begun and that it has fully ended.
    bool overlayShown() const { return app->testView->isVisible(); }

    // The fixture's files as they are now, leaving out the front end's and the engine's own data.
    QMap<QString, QByteArray> files() const
    {
        QMap<QString, QByteArray> all = snapshot(home.root());
        const QString data = QDir(home.root()).relativeFilePath(home.dataDirectory());
        const QString settings = QDir(home.root()).relativeFilePath(home.configHome() + "/Kalu Software");
        // Both sides keep writing their own results and settings during a run, which would look
        // like changes made by the clean. The added slash limits the match to what is inside the
        // folder, so a neighbour whose name merely starts the same stays in.
        all.removeIf([&](const auto &item) {
            return item.key().startsWith(data + '/') || item.key().startsWith(settings + '/');
        });
        return all;
    }

    // Compares paths only: a file that was emptied or rewritten in place is not reported, so the
    // tests compare digests as well. Files that appeared in between are ignored.
    static QStringList removed(const QMap<QString, QByteArray> &before,
                               const QMap<QString, QByteArray> &after)
    {
        QStringList gone;
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (!after.contains(it.key()))
                gone << it.key();
        }
        return gone;
    }

    // Declared first and so destroyed last, which keeps the folder in place until everything that
    // works in it is gone.
    TempHome home;
    Fixture fx;
    // Declared before the notification centre and the window that are given it, so it outlives
    // both.
    platform::VirtualScheduler scheduler;
    std::unique_ptr<platform::DBusNotificationCenter> bus;
    std::unique_ptr<platform::InProcessNotificationCenter> local;
    platform::RecordingWorkspace workspace;
    platform::RecordingAlert alert;
    platform::UserDefaults defaults;
    std::unique_ptr<RealEngine> engine;
    std::unique_ptr<Interface> interface;
    std::unique_ptr<AppDelegate> app;
};

} // namespace

TEST_F(FrontClean, DoTaviWithInternetIssuesUntickedCleansOnlyTheTickedCategories)
{
    // Internet issues is unticked after the results were stored with it ticked: the run must follow the
    // boxes.
    tick({app->setJunkCB, app->setInternetCB, app->setSysHistoryCB, app->setTrashCB, app->setAppJunkCB});
    scan();
    tick({app->setJunkCB, app->setSysHistoryCB, app->setTrashCB, app->setAppJunkCB});
    // Two trashed files and two bookmarks. These checks make sure that the scan found something to
    // clean, as the later checks for zero would otherwise prove nothing.
    ASSERT_EQ(ui::text(app->TrashFilestf), "2");
    ASSERT_EQ(ui::text(app->recdocscounttf), "2");
    ASSERT_NE(ui::text(app->InternetIssuestf), "0"); // the browsers have something the run must leave
    // Taken after the scan, so that only what the clean does shows up in the comparison.
    const auto before = files();

    app->doTAVIMaintenance(nullptr);
    // One for each of the four ticked boxes. The count falls to 0 as the answers come in.
    ASSERT_EQ(app->session.fixIssuesAwaited, 4);
    ASSERT_TRUE(pumpUntil(
        &scheduler, [&] { return app->session.fixIssuesAwaited == 0 && !overlayShown(); }, 60000))
        << "the run never ended; outstanding weight " << app->session.fixIssuesAwaited;

    const auto after = files();
    const QStringList gone = removed(before, after);
    for (const QStringList *category : {&fx.junk, &fx.trash, &fx.appJunk})
        for (const QString &file : *category)
            EXPECT_TRUE(gone.contains(file)) << file.toStdString();
    // Being there is not enough for these: a database could lose its rows while the file stays, so
    // the digest is compared too.
    for (const QString &file : fx.kept + fx.browserDatabases) {
        EXPECT_TRUE(after.contains(file)) << file.toStdString();
        EXPECT_EQ(after.value(file), before.value(file)) << file.toStdString() << " changed";
    }
    // Nothing outside the ticked categories' places went.
    const QStringList places = {".cache/", ".thumbnails/", "tmp/", ".local/share/Trash/",
                                ".config/some-editor/"};
    for (const QString &file : gone) {
        // Strips the five characters of the home folder, so home/.cache/x is compared as .cache/x,
        // while a path in the temporary folder beside it, such as tmp/old.log, stays as it is.
        const QString inHome = file.startsWith("home/") ? file.mid(5) : file;
        EXPECT_TRUE(std::any_of(places.begin(), places.end(), [&](const QString &p) {
            return inHome.startsWith(p);
        })) << file.toStdString();
    }
    const QString recent = QString::fromUtf8(fixtures::readAll(home.root() + "/" + fx.recentDocuments));
    EXPECT_FALSE(recent.contains("a.txt"));
    EXPECT_FALSE(recent.contains("b.txt"));

    EXPECT_EQ(ui::text(app->junkfilescountDoTAVItf), "Cleaned");
    EXPECT_EQ(ui::text(app->trashcountDoTAVItf), "Cleaned");
    EXPECT_EQ(ui::text(app->appjunkfilescountDoTAVItf), "Cleaned");
    // The category left out must not be reported as done, and its page must still show the issues
    // that remain.
    EXPECT_NE(ui::text(app->internetissuescountDoTAVItf), "Cleaned");
    EXPECT_NE(ui::text(app->InternetIssuestf), "0");
    EXPECT_EQ(ui::text(app->JunkFilestf), "0");
    EXPECT_EQ(ui::text(app->TrashFilestf), "0");
    EXPECT_EQ(ui::text(app->ApplicationJunkFilestf), "0");
    // The stored choice has to be the one from the second tick() and not the one in force during
    // the scan.
    const auto stored = platform::plist::readDictionary(home.resultsStore());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->string("InternetIssuesCheck"), "NO");
}

TEST_F(FrontClean, JunkCleanFromItsPageRemovesTheJunkAndNothingElse)
{
    scan();
    ASSERT_NE(ui::text(app->JunkFilestf), "0");
    const auto before = files();

    // This step only brings up the overlay; the clean itself is started by the next call, as when
    // a user confirms.
    app->cleanJunkFiles(nullptr);
    ASSERT_TRUE(overlayShown());
    app->performJunkFilesClean(nullptr);
    ASSERT_TRUE(pumpUntil(
        &scheduler, [&] { return ui::text(app->junkfilescounttf) == "Cleaned"; }, 60000))
        << "no junk clean completion";
    // The overlay goes away later than the text changes, so it gets a wait of its own.
    ASSERT_TRUE(pumpUntil(
        &scheduler, [&] { return !overlayShown(); }, 5000));

    const auto after = files();
    const QStringList gone = removed(before, after);
    for (const QString &file : fx.junk)
        EXPECT_TRUE(gone.contains(file)) << file.toStdString();
    for (const QString &file : gone) {
        const QString inHome = file.startsWith("home/") ? file.mid(5) : file;
        EXPECT_TRUE(inHome.startsWith(".cache/") || inHome.startsWith(".thumbnails/") ||
                    inHome.startsWith("tmp/"))
            << file.toStdString() << " is no junk";
    }
    // Everything else is as it was, byte for byte.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!gone.contains(it.key())) {
            EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
        }
    }
    // The loop above passes over files that are gone, so the loss of a listed file has to be
    // caught here.
    for (const QString &file : fx.kept + fx.trash + fx.appJunk + fx.browserDatabases)
        EXPECT_TRUE(after.contains(file)) << file.toStdString();

    EXPECT_EQ(ui::text(app->JunkFilestf), "0");
    EXPECT_FALSE(app->junkFilesImage->isHidden());
    EXPECT_TRUE(app->erJunkBox->isHidden());
}

namespace {

// The session as it is: which programs run is asked of (and watched on) the bus, and a launch of the engine
// starts the real one on the fixture home (nothing else is started).
class EngineStartingWorkspace : public platform::RecordingWorkspace
{
public:
    // Keeps references only. The test owns the list, so that it can signal the engines and count
    // them, and the list must outlive this object.
    EngineStartingWorkspace(const TempHome &home, std::vector<std::unique_ptr<RealEngine>> &engines)
        : home_(home), engines_(engines)
    {
    }
    // Asks the bus at each call, so a killed engine drops out as soon as the bus gives up its
    // name.
    QStringList runningApplicationIdentifiers() const override
    {
        return engineOnBus() ? QStringList{kEngineName} : QStringList{};
    }
    // Uses the real session's watch, so the loss of the engine reaches the window through the bus
    // and not through a call by the test.
    std::unique_ptr<QObject> watchApplication(const QString &identifier,
                                              std::function<void(bool running)> changed) override
    {
        return platform::SessionWorkspace().watchApplication(identifier, std::move(changed));
    }
    // Notes each request, even one it turns down. True means that the process was started, not
    // that it is on the bus yet, so the test waits for the name separately.
    bool launchApplicationAtPath(const QString &bundlePath, int options) override
    {
        launches << Launch{bundlePath, options};
        if (!bundlePath.endsWith(QStringLiteral("/Kalu Sweep Agent.app")) || engineOnBus())
            return false;
        engines_.push_back(std::make_unique<RealEngine>(home_, QStringLiteral(TAVI_SUITE_DIR)));
        return true;
    }

private:
    const TempHome &home_;
    std::vector<std::unique_ptr<RealEngine>> &engines_;
};

} // namespace

// The real engine killed while the window waits for a clean's answer: the window ends the wait and says
// so, and the next clean runs in an engine the window starts anew.
TEST(FrontCleanEngineLoss, AKilledEngineEndsTheWaitAndTheNextCleanStartsANewOne)
{
    if (!QFile::exists(engineExecutable()))
        GTEST_SKIP() << "engine not built: " << engineExecutable().toStdString();
    platform::DBusNotificationCenter bus;
    if (!bus.isConnected())
        GTEST_SKIP() << "no session bus";
    ASSERT_FALSE(engineOnBus()) << "the private bus already has an engine";
    TempHome home;
    const Fixture fx = buildFixtureHome(home);
    QDir().mkpath(home.dataDirectory());
    home.write(home.resultsStore());
    // Points into the built suite, where the engine program is taken from, since in this test the
    // window does the launching.
    platform::bundle::setMainBundlePathForTesting(QStringLiteral(TAVI_SUITE_DIR "/Kalu TAVI.app"));
    qputenv("KALU_SWEEP_NOW", QByteArray::number(qint64(time(nullptr) + kEngineClockAhead)));

    std::vector<std::unique_ptr<RealEngine>> engines;
    platform::VirtualScheduler scheduler;
    platform::InProcessNotificationCenter local(scheduler);
    EngineStartingWorkspace workspace(home, engines);
    platform::RecordingAlert alert;
    platform::UserDefaults defaults;
    auto interface = std::make_unique<Interface>();
    auto app = std::make_unique<AppDelegate>(
        Services{scheduler, bus, local, workspace, alert, defaults, [] {}, {}, false}, *interface);
    app->awakeFromNib();
    app->applicationDidFinishLaunching();
    ASSERT_EQ(engines.size(), 1u) << "the launch starts the engine";
    ASSERT_TRUE(engines.front()->waitUntilOnBus(10000));

    app->scanIssues();
    ASSERT_TRUE(pumpUntil(
        &scheduler, [&] { return app->session.savedStock.has_value(); }, 60000));
    ASSERT_NE(ui::text(app->JunkFilestf), "0");
    // Counts on disk rather than from the page: all four junk files before the clean, still four
    // after the kill, and 0 once the new engine has answered.
    const auto junkLeft = [&] {
        return std::count_if(fx.junk.begin(), fx.junk.end(),
                             [&](const QString &file) { return QFile::exists(home.root() + "/" + file); });
    };
    ASSERT_EQ(junkLeft(), fx.junk.size());

    // Frozen, the engine cannot answer; then it is killed with the clean requested.
    engines.front()->signal(SIGSTOP);
    // A stopped process keeps its connection and its name on the bus, so to the window the engine
    // still looks present and the request is sent.
    app->cleanJunkFiles(nullptr);
    app->performJunkFilesClean(nullptr);
    ASSERT_FALSE(app->junkCleanButton->isEnabled());
    // The condition is never met on purpose: this just lets 300 ms pass so that the request goes
    // out, and its result is ignored.
    pumpUntil(
        &scheduler, [] { return false; }, 300);
    // SIGKILL also ends a stopped process, without waking it first, so the engine gets no chance
    // to handle the waiting request.
    engines.front()->signal(SIGKILL);
    ASSERT_TRUE(pumpUntil(
        &scheduler, [&] { return !alert.shown.isEmpty(); }, 10000))
        << "the wait never ended";
    EXPECT_EQ(alert.shown.first().title, "Clean Not Finished");
    EXPECT_TRUE(app->junkCleanButton->isEnabled());
    EXPECT_EQ(junkLeft(), fx.junk.size()) << "the killed engine removed nothing";

    // Clean again: a new engine is started and does it.
    app->performJunkFilesClean(nullptr);
    // The engine starts in real time, the window's wait for it runs on the virtual clock: it is let run
    // once the engine is up, and the request goes out when the bus says so.
    ASSERT_EQ(engines.size(), 2u) << "a new engine is started";
    ASSERT_TRUE(engines.back()->waitUntilOnBus(10000));
    ASSERT_TRUE(pumpUntil(
        &scheduler, [&] { return ui::text(app->junkfilescounttf) == "Cleaned"; }, 60000))
        << "no answer from a new engine";
    // No third engine was started, and below, no second alert was shown: the loss was reported
    // once and the retry went through cleanly.
    EXPECT_EQ(engines.size(), 2u);
    EXPECT_EQ(junkLeft(), 0);
    EXPECT_EQ(alert.shown.size(), 1);

    // The window goes first, so that it does not take the end of the engines for another loss.
    app.reset();
    interface.reset();
    engines.clear();
    platform::bundle::setMainBundlePathForTesting(QString());
}
