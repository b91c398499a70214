// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/AppFixture.h"
#include "support/FakeEngine.h"

#include "widgets/Widgets.h"
#include "automation/AutomaticRuns.h"
#include "automation/PopUps.h"
#include "automation/SettingsFeature.h"
#include "automation/TriggerFlags.h"

#include "platform/Files.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using platform::Dictionary;

// The private steps these tests drive directly.
struct AppDelegateTestAccess
{
    // Begins a relaunch with a chosen number of attempts, so a test can leave one waiting while
    // Apply starts its own.
    static void relaunchScheduleHelper(AppDelegate &app, const QString &bundle, int attempts)
    {
        app.settingsPage_->relaunchScheduleHelper(bundle, attempts);
    }
    // Shows a pop-up without a flag file or a run behind it, so only the hide timer is at work.
    static void presentPopUp(AppDelegate &app, QWidget *popUp) { app.popUps->present(popUp); }
    // Returns a reference to the live table of path to file stamp, so an entry inserted by a test
    // is seen by the next flag check. The deduced return type needs this definition to stand
    // before its users.
    static auto &stuckFlags(AppDelegate &app) { return app.automaticRuns_->triggers().stuck(); }
};

namespace {
// Gives each test a launched window with its own data folder. Time moves only through `f.advance`,
// so every delay below is counted in scheduler seconds from the end of SetUp.
class Automation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An empty store is not the same as a stored empty dictionary: Apply writes no settings
        // into it. Tests that expect stored settings therefore call `writeStore` first.
        f.writeEmptyStore();
        f.launch();
        f.app->setJunkCB->setChecked(false); // nothing of the launch is under test here
    }
    // Builds a path in the data folder. The flag files and the plist files the tests read and
    // write both live there.
    QString flag(const QString &name) const { return f.home.dataDirectory() + "/" + name; }
    // Judges by the page shown: index 0 is current once a scan has begun. The tests also check
    // that it is false beforehand, so a true result comes from the run and not from the launch.
    bool scanStarted() const { return f.app->tabview->currentIndex() == 0; }
    AppFixture f;
};

void writeDictionary(const QString &path, const Dictionary &d)
{
    platform::plist::writeAtomically(path, d);
}
} // namespace

// The run has two steps: the flag is taken and the session marked within one second, and the scan
// follows within the next two. The checks at one second pin the state between them.
TEST_F(Automation, ScheduledFlagWithTheWindowClosedStartsAScanWithoutPopUp)
{
    f.app->session.windowisclosed = true;
    // The text is arbitrary. Other tests write the same flag without any and it counts just as
    // well, so the file's presence is the request.
    f.home.write(flag("autoSchedule.dat"), "anything");
    f.advance(1.0);
    EXPECT_FALSE(QFileInfo::exists(flag("autoSchedule.dat")));
    EXPECT_TRUE(f.app->session.popUpAuto);
    EXPECT_TRUE(f.app->session.applySender);
    EXPECT_FALSE(f.app->popUpAutoScheduleStarted->isVisible());
    EXPECT_FALSE(scanStarted());
    f.advance(2.0);
    EXPECT_TRUE(scanStarted());
}

TEST_F(Automation, OnlineFlagShowsItsPopUpAtOnceAndScansHalfASecondLater)
{
    f.home.write(flag("doTaviOnOnline.dat"));
    // Five seconds, where the schedule flag is given one. The scan must still be pending at this
    // moment, so a flag taken much earlier would fail the check below.
    f.advance(5.0);
    EXPECT_FALSE(QFileInfo::exists(flag("doTaviOnOnline.dat")));
    EXPECT_TRUE(f.app->popUpOnlineStarted->isVisible());
    EXPECT_TRUE(f.app->session.doTAVIOnCloud);
    EXPECT_FALSE(scanStarted());
    f.advance(0.5);
    EXPECT_TRUE(scanStarted());
}

// Holding the pointer over a pop-up suspends its hiding, and leaving starts the wait again. Twenty
// seconds is far beyond the seven that are enough once the pointer has left.
TEST_F(Automation, PopUpsStayWhileThePointerRestsOnThem)
{
    f.home.write(flag("autoSchedule.dat"));
    f.advance(1.0);
    ASSERT_TRUE(f.app->popUpAutoScheduleStarted->isVisible());
    f.app->mouseEntered(2);
    f.advance(20.0);
    EXPECT_TRUE(f.app->popUpAutoScheduleStarted->isVisible());
    f.app->mouseExited(2);
    f.advance(7.0);
    EXPECT_FALSE(f.app->popUpAutoScheduleStarted->isVisible());
    // The pointer state has to be cleared on leaving as well, as it is kept apart from the
    // pop-up's visibility.
    EXPECT_FALSE(f.app->automationPopUps().pointerOver());
}

TEST_F(Automation, AFlagThatCannotBeDeletedStartsOneRunOnly)
{
    // The folder's permissions do not bind root, so the deletion would succeed and the case under
    // test would never arise.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root deletes from a read-only folder";
    f.home.write(flag("autoSchedule.dat"));
    // Deleting a file needs write permission on its folder, not on the file. Read and execute
    // alone leave the flag visible but impossible to remove.
    QFile::setPermissions(f.home.dataDirectory(), QFile::ReadOwner | QFile::ExeOwner);
    f.advance(1.0);
    // Cleared by hand so that a second taking of the same flag would show: it would set the mark
    // to true again during the next five seconds.
    f.app->session.popUpAuto = false;
    f.advance(5.0);
    // Write permission comes back before the check, so the folder can be emptied again however the
    // test ends.
    QFile::setPermissions(f.home.dataDirectory(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(f.app->session.popUpAuto);
}

TEST_F(Automation, TestRunsWhateverTimeOfDayWasLastSaved)
{
    // A daily time saved after it had passed today left a negative difference; runs go on regardless.
    f.app->session.popUpAuto = true;
    // Minus 300 seconds stands for a time five minutes past. The run must neither refuse it nor
    // correct it, hence the last check that it is unchanged.
    f.app->automationSettings().schedule().timeDifference = -300;
    f.app->test();
    EXPECT_TRUE(scanStarted());
    EXPECT_TRUE(f.app->session.applySender);
    EXPECT_EQ(f.app->automationSettings().schedule().timeDifference, -300);
}

// Without the file, the update must not create one. With it, only "SOI" changes: item 3 is stored
// as "20", and the other key survives.
TEST_F(Automation, CloudIntervalIsStoredAtOnceOnlyIntoAnExistingFile)
{
    f.app->cloudControlCB->setCurrentIndex(3);
    f.app->updateCloudEvery(f.app->cloudControlCB);
    EXPECT_FALSE(QFileInfo::exists(flag("infoTransactional.plist")));

    Dictionary info;
    info.set("OCS", QStringLiteral("2"));
    writeDictionary(flag("infoTransactional.plist"), info);
    f.app->updateCloudEvery(f.app->cloudControlCB);
    auto stored = platform::plist::readDictionary(flag("infoTransactional.plist"));
    EXPECT_EQ(stored->string("SOI"), "20");
    EXPECT_EQ(stored->string("OCS"), "2");
    // With no item selected the index is -1, and the stored interval falls back to "5".
    f.app->cloudControlCB->setCurrentIndex(-1);
    f.app->updateCloudEvery(f.app->cloudControlCB);
    EXPECT_EQ(platform::plist::readDictionary(flag("infoTransactional.plist"))->string("SOI"), "5");
}

TEST_F(Automation, CloudLoginCarriesTheIdentifiers)
{
    f.home.write(f.mainBundle() + "/Contents/MacOS/CloudLoginURL.dat", "https://account.example.org/login");
    Dictionary master;
    // The space, "&" and "=" would break the query or add a parameter if they were passed on as
    // they are. "UID" is left out of the file on purpose, and an absent identifier is sent as
    // "(null)".
    master.set("DID", QStringLiteral("dev 1&x=2"));
    writeDictionary(flag("infoMaster.plist"), master);
    f.app->cloudLoginOnPopUp(nullptr);
    ASSERT_EQ(f.workspace.opened.size(), 1);
    // Compared fully encoded, because the default text form of a QUrl may show escapes such as %20
    // decoded and so hide the difference.
    EXPECT_EQ(f.workspace.opened.first().toString(QUrl::FullyEncoded),
              "https://account.example.org/login?UID=(null)&DID=dev%201%26x%3D2");

    f.home.write(f.mainBundle() + "/Contents/MacOS/CloudLoginURL.dat", "https://account.example.org/login\n");
    f.app->cloudLoginOnPopUp(nullptr);
    EXPECT_EQ(f.workspace.opened.size(), 1); // a trailing line break makes no valid address
}

TEST_F(Automation, SwitchingAutomaticMaintenanceOffClearsEveryChoice)
{
    // Puts the switch at off whatever the launch left, so the first call below turns it on and the
    // second turns it off.
    ui::setImage(f.app->onOfButton, "Scheduling-Off.png");
    f.app->onOffAutoMaintenance(f.app->onOfButton);
    EXPECT_EQ(ui::imageName(f.app->onOfButton), "Scheduling-On.png");
    EXPECT_FALSE(f.app->autoMaintenanceIdleBox2->isHidden());
    EXPECT_FALSE(f.app->onScheduleBox2->isHidden());
    // One schedule choice and the idle choice are ticked, so that switching off has something to
    // clear in both groups.
    f.app->dailyButton->setChecked(true);
    f.app->startAutoIdleButton->setChecked(true);
    f.app->onOffAutoMaintenance(f.app->onOfButton);
    EXPECT_EQ(ui::imageName(f.app->onOfButton), "Scheduling-Off.png");
    for (QAbstractButton *b : {f.app->dailyButton, f.app->runOnceButton, f.app->weeklyButton,
                               f.app->startAutoIdleButton, f.app->startAutoOnScheduleButton})
        EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
    EXPECT_TRUE(f.app->onScheduleTabView->isHidden());
    EXPECT_TRUE(f.app->onScheduleBox->isHidden());
}

// The switch's look, its checked state (what an assistive tool reads) and the stored "OnOff" agree: on a
// fresh home, after each click and Apply, and across restarts.
TEST(AutomaticMaintenanceSwitch, LookCheckedStateAndStoreAgreeAcrossRestarts)
{
    AppFixture f;
    // Compares the switch's three visible signs with the expected state, and the store too where
    // that is meaningful. The label names the step in a failure message.
    const auto agree = [](AppFixture &at, bool on, const char *when) {
        SCOPED_TRACE(when);
        QAbstractButton *sw = at.app->onOfButton;
        EXPECT_EQ(sw->isChecked(), on);
        EXPECT_EQ(ui::imageName(sw), on ? "Scheduling-On.png" : "Scheduling-Off.png");
        EXPECT_EQ(at.app->onScheduleBox2->isHidden(), !on);
        // What a restart reads back: "OnOff" as it was last stored (none on a fresh home).
        const auto stored = at.store();
        // While the settings page is open, a click can be ahead of the store, since Apply is what
        // saves it. The store is compared only with the page closed and "OnOff" present.
        if (stored && stored->contains("OnOff") && !at.app->testView->isVisible())
            EXPECT_EQ(stored->string("OnOff"), on ? "YES" : "NO");
    };
    f.writeStore(Dictionary());
    f.launch();
    agree(f, false, "fresh home");
    f.app->settings(nullptr); // the page open until Apply
    f.app->onOfButton->click();
    agree(f, true, "clicked on");
    f.app->startAutoOnScheduleButton->click();
    f.app->runOnceButton->click();
    // Tomorrow lies ahead of the clock at any time of day, so the schedule is valid whatever the
    // time field shows.
    f.app->runOnceDPForDate->setDate(f.scheduler.now().date().addDays(1));
    f.app->applySettings(nullptr);
    agree(f, true, "applied with a run-once schedule");
    // Checked outright because `agree` passes over a store without "OnOff", and the restart below
    // depends on this value.
    ASSERT_EQ(f.store()->string("OnOff"), "YES");

    // A restart: the window ends, and a new one starts on what was stored.
    const auto restart = [](AppFixture &before) {
        // Copied by value before the window goes, so the new fixture starts from what was on disk
        // at that moment. Only the store is handed on, so the switch's state has to come from
        // there.
        const Dictionary stored = *before.store();
        before.app.reset();
        auto after = std::make_unique<AppFixture>();
        after->writeStore(stored);
        after->launch();
        return after;
    };
    auto restarted = restart(f);
    agree(*restarted, true, "after a restart");
    restarted->app->settings(nullptr);
    restarted->app->onOfButton->click();
    agree(*restarted, false, "clicked off");
    restarted->app->applySettings(nullptr);
    agree(*restarted, false, "applied off");
    EXPECT_EQ(platform::plist::readDictionary(restarted->home.dataDirectory() + "/shedule.plist")
                  ->string("ScheduleType"),
              " ")
        << "switched off, the schedule stops";
    // The temporary fixture lives until the end of the full expression, so the reference `agree`
    // receives stays valid throughout the call.
    agree(*restart(*restarted), false, "off after a restart");
}

// Follows one Apply through all it touches: the alert, the schedule file, the results store, the
// schedule in memory, the helper's restart and its launch agent file.
TEST_F(Automation, ApplyDailyStoresTheScheduleAndRestartsTheHelper)
{
    Dictionary store;
    // An unrelated scan result, there to show that Apply merges its settings into the store and
    // does not replace it.
    store.set("Junk Files Count", QStringLiteral("1"));
    f.writeStore(store);
    f.workspace.running << "Kalu-Software.KaluTAVIScheduleHelper";
    f.workspace.launches.clear();
    f.app->setOnScheduleDaily(f.app->dailyButton);
    f.app->dailyButton->setChecked(true);
    // Two hours ahead less 400 ms is 7199.6 seconds. The stored difference drops the fraction,
    // giving "7199" and not a rounded "7200".
    const QDateTime when = f.scheduler.now().addSecs(7200).addMSecs(-400);
    f.app->onScheduleDailyDatePicker->setDateTime(when);
    f.app->applySettings(nullptr);

    ASSERT_EQ(f.alert.shown.size(), 1);
    EXPECT_EQ(f.alert.shown.first().title, " ");
    EXPECT_EQ(f.alert.shown.first().message, "Settings Saved");
    const auto schedule = platform::plist::readDictionary(flag("shedule.plist"));
    ASSERT_TRUE(schedule);
    EXPECT_EQ(schedule->keys(), (QStringList{"ScheduleType", "DPValue"}));
    EXPECT_EQ(schedule->string("ScheduleType"), "Daily");
    // Compared in whole seconds because the chosen moment carries a fraction of 600 ms.
    EXPECT_EQ(schedule->value("DPValue").toDateTime().toSecsSinceEpoch(), when.toSecsSinceEpoch());
    const auto stored = f.store();
    EXPECT_EQ(stored->string("TimeDifference"), "7199");
    EXPECT_EQ(stored->string("LaunchType"), "FromHelper");
    EXPECT_EQ(stored->string("Junk Files Count"), "1");
    EXPECT_EQ(f.app->automationSettings().schedule().type, "Daily");
    EXPECT_EQ(f.workspace.terminated, QStringList{"Kalu-Software.KaluTAVIScheduleHelper"});
    // The helper is asked to quit first and started a little later by the scheduler, so its launch
    // shows only after time has moved.
    f.advance(0.2);
    ASSERT_FALSE(f.workspace.launches.isEmpty());
    EXPECT_TRUE(f.workspace.launches.last().bundlePath.endsWith("Kalu TAVI Schedule Helper.app"));
    EXPECT_EQ(f.workspace.launches.last().options, 512);
    EXPECT_TRUE(
        QFileInfo::exists(f.home.home() + "/.local/LaunchAgents/com.KaluTAVI.kaluTAVISchedulerHelper.plist"));
}

// The store and the schedule file are saved separately. An empty store refuses the settings while
// the schedule is still written, and the alert must name just the part that failed.
TEST_F(Automation, ApplyOnAnEmptyStoreWritesOnlyTheScheduleFileAndSaysWhatWasNotSaved)
{
    f.app->dailyButton->setChecked(true);
    f.app->applySettings(nullptr);
    EXPECT_EQ(QFileInfo(f.home.resultsStore()).size(), 0);
    EXPECT_EQ(platform::plist::readDictionary(flag("shedule.plist"))->string("ScheduleType"), "Daily");
    ASSERT_EQ(f.alert.shown.size(), 1);
    EXPECT_NE(f.alert.shown[0].message, "Settings Saved");
    EXPECT_TRUE(f.alert.shown[0].message.contains("one-click selection"));
    EXPECT_TRUE(f.alert.shown[0].message.contains("holds no scan results yet"));
    EXPECT_FALSE(f.alert.shown[0].message.contains("The schedule:")) << "the schedule file was written";

    // A data folder that is gone: nothing can be saved, and the alert says so.
    f.alert.shown.clear();
    // With the folder gone the schedule file has nowhere to go either, so the alert now has to
    // report the schedule too.
    QDir(f.home.dataDirectory()).removeRecursively();
    f.app->applySettings(nullptr);
    ASSERT_EQ(f.alert.shown.size(), 1);
    EXPECT_TRUE(f.alert.shown[0].message.contains("The schedule: the folder"));
}

TEST_F(Automation, WeeklyStoresTheNextOccurrenceOfItsWeekdayWhateverToday)
{
    f.writeStore(Dictionary());
    f.app->weeklyButton->setChecked(true);
    const QDateTime now = f.scheduler.now(); // Monday 2026-01-05 09:00
    struct Case
    {
        int item; // 0 is Sunday
        QTime time;
        QDateTime expected;
    };
    // From Monday 09:00: Monday 10:00 is still to come, so today; Monday 08:00 has passed, so
    // seven days on; Tuesday 08:00 is tomorrow, though the hour is earlier than now; Sunday is
    // item 0 and lies six days ahead, not one day back.
    for (const Case &c : {Case{1, QTime(10, 0), QDateTime(now.date(), QTime(10, 0))},
                          Case{1, QTime(8, 0), QDateTime(now.date().addDays(7), QTime(8, 0))},
                          Case{2, QTime(8, 0), QDateTime(now.date().addDays(1), QTime(8, 0))},
                          Case{0, QTime(23, 30), QDateTime(now.date().addDays(6), QTime(23, 30))}}) {
        SCOPED_TRACE(c.item);
        f.app->weeklyCB->setCurrentIndex(c.item);
        // The picker always holds today's date, even for another weekday: only its time may count,
        // and the date must come from the weekday chosen.
        f.app->weeklyDatePickerForDate->setDateTime(QDateTime(now.date(), c.time));
        f.app->applySettings(nullptr);
        EXPECT_EQ(f.app->automationSettings().schedule().type, "Weekly");
        const auto file = platform::plist::readDictionary(flag("shedule.plist"));
        EXPECT_EQ(file->string("ScheduleType"), "Weekly");
        EXPECT_EQ(file->value("DPValue").toDateTime(), c.expected);
        EXPECT_EQ(f.store()->value("DPValue").toDateTime(), c.expected);
        // The difference runs to the computed occurrence. For the first case that is 3600 seconds,
        // for the second 7 × 86400 − 3600 = 601200.
        EXPECT_EQ(f.store()->string("TimeDifference"), QString::number(now.secsTo(c.expected)));
    }
    // No weekday chosen: nothing is stored, and the alert says why.
    f.alert.shown.clear();
    f.app->weeklyCB->setCurrentIndex(-1);
    f.app->applySettings(nullptr);
    ASSERT_EQ(f.alert.shown.size(), 1);
    EXPECT_TRUE(f.alert.shown[0].message.contains("no weekday is chosen"));
}

TEST_F(Automation, RunOnceMergesDateAndTimeAndLeavesTheStoredDate)
{
    Dictionary store;
    const QDateTime earlier(QDate(2020, 1, 1), QTime(1, 0));
    // Stored in UTC but compared later with a local value. QDateTime equality compares the
    // instant, so the two forms match.
    store.set("DPValue", earlier.toUTC());
    f.writeStore(store);
    f.app->runOnceButton->setChecked(true);
    f.app->runOnceDPForDate->setDate(QDate(2014, 3, 5));
    // The date in this field is today's and must be ignored. The result takes 2014-03-05 from the
    // date field and 21:07:09, seconds included, from this one.
    f.app->runOnceDPForTime->setDateTime(QDateTime(f.scheduler.now().date(), QTime(21, 7, 9)));
    f.app->applySettings(nullptr);
    EXPECT_EQ(f.app->automationSettings().schedule().runOnceDate,
              QDateTime(QDate(2014, 3, 5), QTime(21, 7, 9)));
    EXPECT_EQ(platform::plist::readDictionary(flag("shedule.plist"))->value("DPValue").toDateTime(),
              QDateTime(QDate(2014, 3, 5), QTime(21, 7, 9)));
    // A run-once moment goes into the schedule file only. The store gets the new type but keeps
    // its earlier "DPValue".
    EXPECT_EQ(f.store()->value("DPValue").toDateTime(), earlier);
    EXPECT_EQ(f.store()->string("ScheduleType"), "RunOnce");
}

TEST_F(Automation, RunOnceDifferenceComesFromItsDateAndTime)
{
    f.writeStore(Dictionary());
    f.app->runOnceButton->setChecked(true);
    // Tomorrow 08:00, chosen on Monday at 09:00: 23 hours ahead, not "08:00 today" an hour ago.
    f.app->runOnceDPForDate->setDate(f.scheduler.now().date().addDays(1));
    f.app->runOnceDPForTime->setDateTime(QDateTime(f.scheduler.now().date(), QTime(8, 0)));
    f.app->applySettings(nullptr);
    // One day less one hour: 86400 − 3600 = 82800. Using the time field alone would give −3600.
    EXPECT_EQ(f.store()->string("TimeDifference"), "82800");
    EXPECT_EQ(f.app->automationSettings().schedule().timeDifference, 82800);
}

TEST_F(Automation, SwitchingOffAndApplyingStopsTheSchedule)
{
    f.writeStore(Dictionary());
    f.app->dailyButton->setChecked(true);
    f.app->applySettings(nullptr);
    ASSERT_EQ(platform::plist::readDictionary(flag("shedule.plist"))->string("ScheduleType"), "Daily");

    // The switch showing "off" from launch alone leaves the schedule as it is.
    ui::setImage(f.app->onOfButton, "Scheduling-Off.png");
    // Only the picture was set to off, without going through the switch's handler, so Apply finds
    // no schedule chosen and no request to stop one. The file must keep "Daily".
    f.app->dailyButton->setChecked(false);
    f.app->applySettings(nullptr);
    EXPECT_EQ(platform::plist::readDictionary(flag("shedule.plist"))->string("ScheduleType"), "Daily");

    // Turning it on and off through the handler is what records a deliberate stop. Apply then
    // writes a single space for both the type and the moment, in place of leaving the old
    // schedule.
    f.app->onOffAutoMaintenance(f.app->onOfButton); // on
    f.app->onOffAutoMaintenance(f.app->onOfButton); // off
    f.app->applySettings(nullptr);
    const auto file = platform::plist::readDictionary(flag("shedule.plist"));
    EXPECT_EQ(file->string("ScheduleType"), " ");
    EXPECT_EQ(file->string("DPValue"), " ");
    EXPECT_EQ(f.store()->string("ScheduleType"), " ");
    EXPECT_EQ(f.alert.shown.last().message, "Settings Saved");
}

TEST_F(Automation, ASecondApplyReplacesTheWaitingHelperRelaunch)
{
    const QString helper = "Kalu-Software.KaluTAVIScheduleHelper";
    const QString bundle = f.mainBundle() + "/Contents/MacOS/Kalu TAVI Schedule Helper.app";
    f.writeStore(Dictionary());
    f.workspace.launches.clear();
    // An earlier Apply's relaunch waits for the old helper to let go of its name...
    f.workspace.running << helper;
    // The helper is listed as running, so this relaunch keeps trying. Fifty attempts are enough to
    // keep it waiting when Apply comes 0.15 seconds later.
    AppDelegateTestAccess::relaunchScheduleHelper(*f.app, bundle, 50);
    f.advance(0.15);
    // ...when the next Apply asks it to quit and starts the helper itself.
    f.app->applySettings(nullptr);
    // Leaves time for the earlier relaunch to fire as well if Apply had not replaced it; the count
    // below would then be two.
    f.advance(1.0);
    const auto launches = std::count_if(f.workspace.launches.begin(), f.workspace.launches.end(),
                                        [&](const auto &l) { return l.bundlePath == bundle; });
    EXPECT_EQ(launches, 1);
}

TEST_F(Automation, ANewPopUpGetsItsFullTimeBeforeHiding)
{
    AppDelegateTestAccess::presentPopUp(*f.app, f.app->popUpAutoScheduleStarted);
    f.advance(5.0);
    AppDelegateTestAccess::presentPopUp(*f.app, f.app->popUpOnlineStarted);
    // Eight seconds after the first pop-up but only three after the second. A hide timer carried
    // over from the first would have closed the second by now.
    f.advance(3.0); // the first pop-up's timer would have hidden it here
    EXPECT_TRUE(f.app->popUpOnlineStarted->isVisible());
    // Now 7.5 seconds after the second pop-up appeared, so its own timer has run out.
    f.advance(4.5);
    EXPECT_FALSE(f.app->popUpOnlineStarted->isVisible());
}

TEST_F(Automation, TriggersWaitForARunUnderWayAndBothFlagsMakeOneRun)
{
    FakeEngine engine(f.bus, f.scheduler, f.home.resultsStore());
    Dictionary nothing;
    nothing.set("Junk Files Count", "0");
    engine.answerLikeTheEngine(nothing);
    f.writeStore(Dictionary());

    f.app->scanIssues(); // a manual scan
    f.advance(1.5);
    f.home.write(flag("autoSchedule.dat"));
    f.home.write(flag("doTaviOnOnline.dat"));
    // Long enough for both flags to be taken if nothing were running: the other tests see one go
    // within a second and the other within five.
    f.advance(5.0);
    EXPECT_TRUE(QFileInfo::exists(flag("autoSchedule.dat"))) << "waits for the scan to end";
    EXPECT_TRUE(QFileInfo::exists(flag("doTaviOnOnline.dat")));
    EXPECT_FALSE(f.app->session.popUpAuto || f.app->session.doTAVIOnCloud);
    EXPECT_EQ(engine.requestCount("Scan Notification"), 1);

    f.advance(10.0); // the scan is presented; the flags start their one run
    EXPECT_FALSE(QFileInfo::exists(flag("autoSchedule.dat")));
    EXPECT_FALSE(QFileInfo::exists(flag("doTaviOnOnline.dat")));
    f.advance(10.0);
    // The manual scan and one run for the two flags together. Three would mean that each flag had
    // started its own.
    EXPECT_EQ(engine.requestCount("Scan Notification"), 2);

    // A run whose engine never answers holds a request back for an hour at most.
    engine.setListening(false);
    f.app->scanIssues();
    f.home.write(flag("autoSchedule.dat"));
    // Stops one second short of the hour, and the next step passes it at 3601 seconds, so the
    // limit is pinned from both sides.
    f.advance(3599.0);
    EXPECT_TRUE(QFileInfo::exists(flag("autoSchedule.dat")));
    f.advance(2.0);
    EXPECT_FALSE(QFileInfo::exists(flag("autoSchedule.dat")));
}

TEST_F(Automation, AStuckFlagCountsOnceButANewRequestAtItsPathCounts)
{
    const QString path = f.home.write(flag("autoSchedule.dat"));
    // As if its deletion had failed: the flag as it is now was already taken.
    AppDelegateTestAccess::stuckFlags(*f.app).insert(path, *platform::files::stamp(path));
    // Three seconds cover several checks of a flag that is normally gone within one. It stays on
    // disk, since a flag whose stamp matches the recorded one is passed over.
    f.advance(3.0);
    EXPECT_FALSE(f.app->session.popUpAuto);
    EXPECT_TRUE(QFileInfo::exists(path));

    // The companion writes a new request to the same path: another file, or the same one changed.
    QFile::remove(path);
    // The new file has other contents than the empty one it replaces, so it no longer matches the
    // recorded stamp and counts as a fresh request.
    f.home.write(flag("autoSchedule.dat"), "again");
    f.advance(1.0);
    EXPECT_TRUE(f.app->session.popUpAuto);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(Automation, AccountControlEncodesTheIdentifiersAndNeedsAnAddress)
{
    Dictionary master;
    master.set("UID", QStringLiteral("a&b=c"));
    writeDictionary(flag("infoMaster.plist"), master);
    // With a null address the call must open nothing at all, not a bare path with the identifiers
    // attached.
    f.app->session.CloudControlstring = QString();
    f.app->cloudControl(nullptr);
    EXPECT_TRUE(f.workspace.opened.isEmpty());
    f.app->session.CloudControlstring = "https://account.example.org";
    f.app->cloudControl(nullptr);
    ASSERT_EQ(f.workspace.opened.size(), 1);
    EXPECT_EQ(f.workspace.opened[0].toString(QUrl::FullyEncoded),
              "https://account.example.org/clogin.aspx?UID=a%26b%3Dc&DID=(null)");
}

// The hour is written in twelve-hour form with no am or pm: 15:04:05 becomes 03:04:05 and half
// past midnight becomes 12:30:00. The moment comes from the daily picker.
TEST_F(Automation, TodayIsLoggedOnTheTwelveHourClock)
{
    for (const auto &[time, text] : {std::pair{QTime(15, 4, 5), "2026-01-05 03:04:05"},
                                     std::pair{QTime(0, 30, 0), "2026-01-05 12:30:00"},
                                     std::pair{QTime(11, 0, 0), "2026-01-05 11:00:00"}}) {
        f.app->onScheduleDailyDatePicker->setDateTime(QDateTime(QDate(2026, 1, 5), time));
        EXPECT_EQ(f.app->getToday(), text);
    }
}

// Apply with no room left on the disk leaves no empty "shedule.plist" behind (the helper would read it as
// a schedule file): the file is written whole or not at all. The disk is full for this process alone: no
// file may grow past 0 bytes.
TEST_F(Automation, ApplyOnAFullDiskLeavesNoEmptyScheduleFile)
{
    f.writeStore(Dictionary());
    f.app->setOnScheduleDaily(f.app->dailyButton);
    f.app->dailyButton->setChecked(true);
    struct rlimit before;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default this signal ends the process. Ignored, it lets the write return an error that
    // Apply can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead
    struct rlimit full = before;
    // Only the soft limit is lowered. A process without privileges can raise it again up to the
    // hard limit, but could not undo a lowered hard limit.
    full.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
    f.app->applySettings(nullptr);
    ::setrlimit(RLIMIT_FSIZE, &before);
    // Restored after the limit, so no write can meet the zero limit while the signal is deadly
    // again. Both are back before the checks, which may themselves write output to a file.
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(QFileInfo::exists(flag("shedule.plist")));
    // Must be an ASSERT, because `last()` on an empty list is undefined.
    ASSERT_FALSE(f.alert.shown.isEmpty());
    EXPECT_EQ(f.alert.shown.last().title, "Settings Not Saved");
}
