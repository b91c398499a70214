// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/AppFixture.h"
#include "support/FakeEngine.h"
#include "unit/app_scan/ScanTestSupport.h"

#include "widgets/Widgets.h"
#include "automation/AutomaticRuns.h"
#include "automation/SettingsFeature.h"
#include "automation/StartupEntries.h"

#include "platform/DesktopEntry.h"
#include "platform/Files.h"
#include "platform/LaunchAgents.h"
#include "platform/LoginItems.h"
#include "platform/UserDefaults.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QStackedWidget>

#include <gtest/gtest.h>

using platform::Dictionary;

namespace {
QString engineBundle(const AppFixture &f)
{
    return f.suiteFolder() + "/Kalu TAVI.app/Contents/MacOS/Kalu Sweep Agent.app";
}

QStringList launchedBundles(const AppFixture &f)
{
    QStringList list;
    for (const auto &l : f.workspace.launches)
        list << QFileInfo(l.bundlePath).fileName() + QString("/%1").arg(l.options);
    return list;
}

void writeTransactional(const AppFixture &f, const QString &soi)
{
    QDir().mkpath(f.home.dataDirectory());
    Dictionary d;
    d.set("SOI", soi);
    platform::plist::writeAtomically(f.home.dataDirectory() + "/infoTransactional.plist", d);
}
} // namespace

TEST(Launch, FirstLaunchPreparesEverythingAndStartsAScan)
{
    AppFixture f;
    f.launch();
    EXPECT_TRUE(QFileInfo(f.home.dataDirectory()).isDir());
    ASSERT_TRUE(QFileInfo::exists(f.home.resultsStore()));
    EXPECT_EQ(QFileInfo(f.home.resultsStore()).size(), 0);

    const QList<QAbstractButton *> ticked{f.app->setExtensionCB, f.app->setBinaryCB,  f.app->setSysHistoryCB,
                                          f.app->setTrashCB,     f.app->setAppJunkCB, f.app->setJunkCB};
    for (QAbstractButton *box : ticked)
        EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
    EXPECT_FALSE(f.app->setInternetCB->isChecked());
    EXPECT_TRUE(f.app->buttonToggleLoginItem->isChecked());
    EXPECT_TRUE(f.app->session.scanPerformed || f.app->tabview->currentIndex() == 0);

    EXPECT_EQ(launchedBundles(f), (QStringList{"Kalu Sweep Agent.app/512", "OnlineCommunication.app/0"}));
    EXPECT_EQ(f.workspace.launches.first().bundlePath, engineBundle(f));
    EXPECT_EQ(f.app->path, f.home.resultsStore());
    EXPECT_EQ(f.app->bundlePath, f.suiteFolder());

    // The login item follows the ticked switch; the online agent is registered.
    auto list = platform::LoginItems::open();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->snapshot().size(), 1);
    EXPECT_EQ(list->snapshot().first().resolvedPath, f.mainBundle() + "/Contents/MacOS/Kalu TAVI");
    const auto agent = platform::plist::readDictionary(
        platform::launchagents::plistPath("com.KaluTAVI.kaluTAVIOnlineCommunication"));
    ASSERT_TRUE(agent);
    EXPECT_EQ(agent->value("ProgramArguments").toList().value(0).toString(),
              f.suiteFolder() +
                  "/Kalu TAVI.app/Contents/MacOS/OnlineCommunication.app/Contents/MacOS/OnlineCommunication");
}

TEST(Launch, AFreshAccountWithoutItsDataFolderGetsItsParentsToo)
{
    AppFixture f;
    ASSERT_TRUE(QDir(f.home.dataHome()).removeRecursively()); // no ~/.local/share yet
    f.launch();
    EXPECT_TRUE(QFileInfo(f.home.dataDirectory()).isDir());
    EXPECT_TRUE(QFileInfo::exists(f.home.resultsStore()));
}

TEST(Launch, TheResultsStoreIsNotCreatedThroughALink)
{
    AppFixture f;
    QDir().mkpath(f.home.dataDirectory());
    const QString outside = f.home.root() + "/outside.plist";
    ASSERT_TRUE(QFile::link(outside, f.home.resultsStore())); // dangling
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &m) {
            if (type == QtWarningMsg)
                warnings << m;
        });
    f.launch();
    qInstallMessageHandler(previous);
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo(f.home.resultsStore()).isSymLink());
    // The failure is logged as one.
    EXPECT_TRUE(warnings.filter("Could not create the results store").size() == 1)
        << warnings.join('\n').toStdString();
}

TEST(Launch, ZeroByteStoreIsNotAFirstLaunch)
{
    AppFixture f;
    f.writeEmptyStore();
    f.launch();
    EXPECT_EQ(f.app->tabview->currentIndex(), 1);
    EXPECT_EQ(ui::text(f.app->scanTF), "Do TAVI");
    EXPECT_EQ(ui::text(f.app->scanAgaintf), "One Click Maintenance");
    EXPECT_EQ(QFileInfo(f.home.resultsStore()).size(), 0); // not replaced
    EXPECT_FALSE(f.app->session.scanPerformed);
}

TEST(Launch, CloudIntervalFromTransactionalFile)
{
    const QList<QPair<QString, int>> cases{{"5", 0},  {"10", 1}, {"15", 2}, {"20", 3}, {"25", 4},
                                           {"30", 5}, {"60", 6}, {"45", 0}, {"", 0}};
    for (const auto &[soi, index] : cases) {
        AppFixture f;
        writeTransactional(f, soi);
        f.app->cloudControlCB->setCurrentIndex(3);
        f.launch();
        EXPECT_EQ(f.app->cloudControlCB->currentIndex(), index) << soi.toStdString();
    }
    AppFixture missingFile;
    QDir().mkpath(missingFile.home.dataDirectory());
    missingFile.app->cloudControlCB->setCurrentIndex(3);
    missingFile.launch();
    EXPECT_EQ(missingFile.app->cloudControlCB->currentIndex(), 0);
}

TEST(Launch, NoDataDirectoryKeepsTheLayoutIntervalAndIsAFirstLaunch)
{
    AppFixture f;
    f.app->cloudControlCB->setCurrentIndex(3);
    f.launch();
    EXPECT_EQ(f.app->cloudControlCB->currentIndex(), 3);
    EXPECT_TRUE(QFileInfo(f.home.dataDirectory()).isDir());
    EXPECT_TRUE(f.app->setJunkCB->isChecked());
}

TEST(Launch, RunningOnlineAgentIsNotLaunchedAgainButStillRegistered)
{
    AppFixture f;
    f.workspace.running << "Kalu-Software.OnlineCommunication";
    f.launch();
    EXPECT_EQ(launchedBundles(f), QStringList{"Kalu Sweep Agent.app/512"});
    EXPECT_TRUE(
        QFileInfo::exists(platform::launchagents::plistPath("com.KaluTAVI.kaluTAVIOnlineCommunication")));
    EXPECT_TRUE(f.app->automaticRuns().onlinePoll().isPending());
}

// A window the schedule helper started never comes to the front: it is not shown, never takes the
// keyboard, and its run reports through the pop-ups.
TEST(Launch, AWindowTheScheduleHelperStartedStaysInTheBackground)
{
    AppFixture f;
    Dictionary store = scantest::results({{"Trash Files Count", "4"}});
    scantest::select(store, {"TrashFilesCheck"});
    store.set("FROM KTSH", QStringLiteral("FROM KTSH"));
    f.writeStore(store);
    FakeEngine engine(f.bus, f.scheduler);
    engine.answerLikeTheEngine(scantest::results({{"Trash Files Count", "4"}}));
    f.workspace.running << "Kalu-Software.KaluSweepAgent";
    struct ShowCounter : QObject
    {
        int shown = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            shown += event->type() == QEvent::Show;
            return false;
        }
    } counter;
    f.interface->mainWindow()->installEventFilter(&counter);

    f.launch();
    // The helper's request, as it leaves it: the run goes through to its end.
    f.home.write(f.home.dataDirectory() + "/autoSchedule.dat");
    f.advance(40);
    EXPECT_EQ(engine.requestCount("Plugin Notification"), 1);
    EXPECT_EQ(ui::text(f.app->tottalIssuesFixAuto), "4 Issues Fixed") << "reported in its pop-up";
    EXPECT_EQ(counter.shown, 0);
    EXPECT_FALSE(f.app->window->isVisible());
    EXPECT_EQ(f.activateCalls, 0);
}

TEST(Launch, ScheduleHelperMarkCountsOnce)
{
    AppFixture f;
    Dictionary store;
    store.set("FROM KTSH", QStringLiteral("FROM KTSH"));
    store.set("Junk Files Count", QStringLiteral("3"));
    f.writeStore(store);
    f.launch();
    EXPECT_TRUE(f.app->session.windowisclosed);
    EXPECT_FALSE(f.app->window->isVisible());
    auto after = f.store();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->string("LaunchType"), "NotFromHelper");
    EXPECT_FALSE(after->contains("FROM KTSH"));
    EXPECT_EQ(after->string("Junk Files Count"), "3");

    AppFixture again; // same kind of store without the mark: not marked
    Dictionary plain;
    plain.set("LaunchType", QStringLiteral("FromHelper"));
    again.writeStore(plain);
    again.launch();
    EXPECT_FALSE(again.app->session.windowisclosed);
    EXPECT_EQ(again.store()->string("LaunchType"), "FromHelper");
}

TEST(Launch, StoredScheduleIsShownInItsPicker)
{
    AppFixture f;
    Dictionary store;
    const QDateTime when(QDate(2027, 3, 4), QTime(5, 6, 7));
    store.set("ScheduleType", QStringLiteral("Daily"));
    store.set("DPValue", when.toUTC());
    f.writeStore(store);
    f.launch();
    EXPECT_EQ(f.app->automationSettings().schedule().type, "Daily");
    EXPECT_EQ(f.app->onScheduleDailyDatePicker->dateTime(), when);
}

// Without a status area the close alert says how the window comes back instead of pointing at a status bar
// that is not there.
TEST(Lifecycle, TheCloseAlertSaysWhereTheProgramCanBeReached)
{
    for (const bool available : {true, false}) {
        SCOPED_TRACE(available ? "status area" : "none");
        AppFixture f;
        f.statusAreaAvailable = available;
        f.writeEmptyStore();
        f.launch();
        f.alert.shown.clear();
        f.app->window->close();
        ASSERT_EQ(f.alert.shown.size(), 1);
        const QString message = f.alert.shown.first().message;
        EXPECT_EQ(message.contains("status bar"), available) << message.toStdString();
        EXPECT_EQ(message.contains("start Kalu TAVI again from the applications menu"), !available);
    }
}

TEST(Lifecycle, ClosingTheWindowWarnsAndKeepsRunning)
{
    AppFixture f;
    f.writeEmptyStore();
    f.launch();
    for (int i = 0; i < 2; ++i) {
        f.app->window->close();
        EXPECT_TRUE(f.app->session.windowisclosed);
        EXPECT_FALSE(f.app->window->isVisible());
        f.app->launchApplication(nullptr);
        EXPECT_TRUE(f.app->window->isVisible());
        EXPECT_FALSE(f.app->session.windowisclosed);
    }
    ASSERT_EQ(f.alert.shown.size(), 2);
    EXPECT_EQ(f.alert.shown.first().title, "Kalu TAVI will be running");
    EXPECT_EQ(f.alert.shown.first().message,
              "Kalu TAVI will continue to run and can be accessed from the status bar. ");
    EXPECT_EQ(f.alert.shown.first().buttons, QStringList{"OK"});
    EXPECT_EQ(f.terminateCalls, 0);
    f.app->quitApplication(nullptr);
    EXPECT_EQ(f.terminateCalls, 1);
}

TEST(Lifecycle, BecomingActiveDuringAnOnlineRunHidesTheWindowWithoutTheAlert)
{
    AppFixture f;
    f.writeEmptyStore();
    f.launch();
    f.app->applicationDidBecomeActive();
    EXPECT_TRUE(f.app->window->isVisible());
    f.app->session.doTAVIOnCloud = true;
    f.app->applicationDidBecomeActive();
    EXPECT_FALSE(f.app->window->isVisible());
    EXPECT_TRUE(f.alert.shown.isEmpty());
}

TEST(Lifecycle, FirstLaunchDefaultIsRegisteredAndNoIsStoredAtTheEnd)
{
    AppFixture f;
    f.defaults->setValue("firstLaunch", false);
    f.writeEmptyStore();
    f.launch();
    EXPECT_FALSE(f.defaults->hasStoredValue("firstLaunch"));
    EXPECT_TRUE(f.defaults->boolValue("firstLaunch"));
    f.app->applicationWillTerminate();
    EXPECT_TRUE(f.defaults->hasStoredValue("firstLaunch"));
    EXPECT_FALSE(f.defaults->boolValue("firstLaunch"));
}

TEST(LoginItem, SwitchAddsAndRemovesOnlyThisBundlesItems)
{
    AppFixture f;
    f.writeEmptyStore();
    auto list = platform::LoginItems::open();
    ASSERT_TRUE(list);
    list->insertLast("other", f.suiteFolder() + "/Kalu TAVI.app2/Contents/MacOS/x");
    list->insertLast("copy", f.mainBundle() + "/Contents/MacOS/Kalu TAVI");
    f.launch(); // the switch is off: the launch removes the bundle's items
    EXPECT_FALSE(f.app->buttonToggleLoginItem->isChecked());
    ASSERT_EQ(list->snapshot().size(), 1);
    EXPECT_TRUE(list->snapshot().first().resolvedPath.contains("Kalu TAVI.app2"));
    EXPECT_FALSE(f.app->loginItemExistsWithLoginItemReferenceForPath(*list, f.mainBundle()));

    f.app->buttonToggleLoginItem->setChecked(true);
    f.app->toggleLoginItem(f.app->buttonToggleLoginItem);
    list->insertLast("second copy", f.mainBundle());
    EXPECT_TRUE(f.app->loginItemExistsWithLoginItemReferenceForPath(*list, f.mainBundle()));
    f.app->buttonToggleLoginItem->setChecked(false);
    f.app->toggleLoginItem(f.app->buttonToggleLoginItem);
    EXPECT_FALSE(f.app->loginItemExistsWithLoginItemReferenceForPath(*list, f.mainBundle()));
    EXPECT_EQ(list->snapshot().size(), 1);
    // The companions' autostart entries are not login items and stay.
    EXPECT_TRUE(QFileInfo::exists(f.home.configHome() +
                                  "/autostart/com.KaluTAVI.kaluTAVIOnlineCommunication.desktop"));
}

TEST(LoginItem, StartUpReadsWhetherAnItemExists)
{
    AppFixture f;
    auto list = platform::LoginItems::open();
    list->insertLast("Kalu TAVI", f.mainBundle() + "/Contents/MacOS/Kalu TAVI");
    f.app->awakeFromNib();
    EXPECT_TRUE(f.app->startupEntries().loginItemPresent());
}

// A later start shows the last scan's stored figures under the time it ran, writes nothing and scans only
// when asked; a clean since is shown as cleaned; with no scan stored it says so.
TEST(Launch, ALaterLaunchShowsTheLastScanWithItsTime)
{
    AppFixture f;
    Dictionary store;
    for (const auto &[key, value] : {std::pair{"Junk Files", "1.20 MB"},
                                     {"Junk Files Count", "540"},
                                     {"Internet Issues Count", "25"},
                                     {"Caches Count", "25"},
                                     {"System History Count", "13"},
                                     {"RecDocs Count", "13"},
                                     {"RecApps Count", "0"},
                                     {"RecPlaces Count", "0"},
                                     {"RecServerList Count", "0"},
                                     {"Trash Files Count", "10"},
                                     {"Application Junks Count", "0"},
                                     {"TrashFilesCheck", "YES"}})
        store.set(key, QString::fromLatin1(value));
    f.writeStore(store);
    f.home.write(f.home.dataDirectory() + "/scanDetails.json",
                 R"({"kind": "scan", "time": "2026-01-02T09:30:00Z", "items": {}})");
    const QByteArray before = [&] {
        QFile file(f.home.resultsStore());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    f.workspace.running << "Kalu-Software.KaluSweepAgent";
    f.launch();
    f.advance(3);

    EXPECT_EQ(ui::text(f.app->JunkFilestf), "1.20 MB");
    EXPECT_EQ(ui::text(f.app->InternetIssuestf), "25");
    EXPECT_EQ(ui::text(f.app->SystemHistoryFilestf), "13");
    EXPECT_EQ(ui::text(f.app->TrashFilestf), "10");
    EXPECT_EQ(ui::textColor(f.app->TrashFilestf), ui::issueRed());
    const QDateTime ran = QDateTime::fromString("2026-01-02T09:30:00Z", Qt::ISODate).toLocalTime();
    const QString subtitle = ui::text(f.app->homeSubtitle);
    EXPECT_TRUE(subtitle.startsWith("Results of the last scan")) << subtitle.toStdString();
    EXPECT_TRUE(subtitle.contains(QLocale().toString(ran.date(), QLocale::ShortFormat)))
        << subtitle.toStdString();
    EXPECT_TRUE(subtitle.contains(QLocale().toString(ran.time(), QStringLiteral("HH:mm"))) ||
                subtitle.contains(QLocale().toString(ran.time(), QStringLiteral("h:mm"))))
        << subtitle.toStdString();
    EXPECT_EQ(f.app->tabview->currentIndex(), 1);
    EXPECT_FALSE(f.postedNames().contains("Scan Notification")) << "no scan of its own";
    EXPECT_EQ(ui::text(f.app->scanAgaintf), "One Click Maintenance");
    QFile after(f.home.resultsStore());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before) << "nothing written";

    // The trash cleaned from its page: the next start shows it cleaned.
    f.app->cleanTrashFiles(nullptr);
    f.app->performTrashFilesClean(nullptr);
    f.bus.post("Trash Clean Notification", "TrashCleanCompleted", {}, true);
    f.advance(3.5);
    ASSERT_EQ(ui::text(f.app->TrashFilestf), "0");
    const Dictionary cleaned = *f.store();
    EXPECT_EQ(cleaned.string("Trash Files Count"), "0");
    EXPECT_EQ(cleaned.string("Internet Issues Count"), "25");

    // The maintenance control scans first: the figures shown are an earlier run's.
    f.app->doTAVIMaintenance(nullptr);
    EXPECT_EQ(f.app->tabview->currentIndex(), 0);
    EXPECT_FALSE(f.postedNames().contains("Plugin Notification"));

    AppFixture noScan;
    Dictionary settingsOnly;
    settingsOnly.set("OnOff", QStringLiteral("NO"));
    noScan.writeStore(settingsOnly);
    noScan.launch();
    EXPECT_EQ(ui::text(noScan.app->homeSubtitle), "No scan has run yet");
}

// The window's own settings file: one it cannot read, or one far larger than its settings ever are, is
// kept aside before anything is written over it, and the window starts from its defaults.
TEST(Launch, ASettingsFileThatCannotBeUsedIsKeptAsideBeforeItIsRewritten)
{
    const struct
    {
        const char *what;
        QByteArray contents;
    } cases[] = {{"corrupt", "[General\nStatusAreaNoteShown=true\n"},
                 {"oversized", "[General]\nStatusAreaNoteShown=true\n" + QByteArray(1024 * 1024 + 1, ';')}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempHome home;
        const QString file = home.configHome() + "/Kalu Software/Kalu TAVI.conf";
        home.write(file, c.contents);
        {
            platform::UserDefaults defaults;
            EXPECT_FALSE(defaults.boolValue("StatusAreaNoteShown")) << "not read";
            defaults.setValue("firstLaunch", false);
        }
        QFile aside(file + ".unreadable");
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << "kept aside";
        EXPECT_EQ(aside.readAll(), c.contents);
        platform::UserDefaults again;
        EXPECT_TRUE(again.hasStoredValue("firstLaunch")) << "the new file is good";
    }
    // A good file stays where it is.
    TempHome home;
    const QString file = home.configHome() + "/Kalu Software/Kalu TAVI.conf";
    home.write(file, "[General]\nStatusAreaNoteShown=true\n");
    platform::UserDefaults defaults;
    EXPECT_TRUE(defaults.boolValue("StatusAreaNoteShown"));
    EXPECT_FALSE(QFile::exists(file + ".unreadable"));
}

// An autostart entry far larger than any is not read whole: it is passed over, as one that does not parse.
TEST(LoginItem, AnEntryLargerThanAnyIsNotRead)
{
    AppFixture f;
    auto list = platform::LoginItems::open();
    ASSERT_TRUE(list);
    f.home.write(list->folder() + "/huge.desktop",
                 "[Desktop Entry]\nType=Application\nExec=\"" + f.mainBundle().toUtf8() +
                     "/Contents/MacOS/Kalu TAVI\"\nComment=" + QByteArray(2 * 1024 * 1024, 'x') + "\n");
    EXPECT_TRUE(list->snapshot().isEmpty());
    EXPECT_FALSE(f.app->loginItemExistsWithLoginItemReferenceForPath(*list, f.mainBundle()));
}

// The temporary files that atomic writes of the window's files left when they were killed go at the next
// start; a recent one (a write that may be under way) and files of other names stay.
TEST(Launch, TemporaryFilesOfInterruptedWritesGoAtTheNextStart)
{
    AppFixture f;
    f.writeEmptyStore();
    const QString data = f.home.dataDirectory();
    const QString config = f.home.configHome() + "/Kalu Software";
    const QString agents = f.home.home() + "/.local/LaunchAgents";
    const QString autostart = f.home.configHome() + "/autostart";
    const QStringList stale{data + "/plist.plist.Ab12Cd",
                            data + "/shedule.plist.x9Y8z7",
                            data + "/infoTransactional.plist.QwErTy",
                            config + "/keep-list.A1b2C3",
                            config + "/Kalu TAVI.conf.zzzzzz",
                            agents + "/com.KaluTAVI.kaluTAVIOnlineCommunication.plist.Zx1Cv2",
                            autostart + "/Kalu TAVI.desktop.Mn0Bv9"};
    const QStringList kept{data + "/plist.plist.backup1", data + "/notes.txt.Ab12Cd",
                           autostart + "/org.example.Other.desktop.Ab12Cd"};
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    for (const QString &file : stale + kept) {
        f.home.write(file, "half written");
        QFile handle(file);
        ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
        ASSERT_TRUE(handle.setFileTime(hourAgo, QFileDevice::FileModificationTime));
    }
    const QString underWay = f.home.write(data + "/plist.plist.Fresh1", "being written");
    f.launch();
    for (const QString &file : stale)
        EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
    for (const QString &file : kept + QStringList{underWay})
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
}

// Quit ends the programs of the suite the window started, and the engine, which serves it alone; a
// companion the session started at login (its autostart entry) goes on, also when Apply restarted it.
TEST(Lifecycle, QuitEndsWhatTheWindowStartedAndLeavesTheSessionsCompanions)
{
    const QString engine = "Kalu-Software.KaluSweepAgent", agent = "Kalu-Software.OnlineCommunication",
                  helper = "Kalu-Software.KaluTAVIScheduleHelper";
    const struct
    {
        const char *what;
        QStringList atLogin; // running before the window starts
        QStringList ended;
    } cases[] = {{"nothing at login", {}, {engine, agent, helper}},
                 {"the companions at login", {agent, helper}, {engine}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        AppFixture f;
        f.writeEmptyStore();
        f.workspace.running = c.atLogin;
        f.workspace.launchedBundlesRun = true;
        f.launch();
        f.app->applySettings(nullptr); // restarts the helper, or starts it
        f.advance(1.0);
        ASSERT_TRUE(f.workspace.isRunning(helper));
        f.workspace.terminated.clear();
        f.app->quitApplication(nullptr);
        QStringList ended = f.workspace.terminated;
        ended.sort();
        QStringList expected = c.ended;
        expected.sort();
        EXPECT_EQ(ended, expected);
        EXPECT_EQ(f.terminateCalls, 1);
    }
}
