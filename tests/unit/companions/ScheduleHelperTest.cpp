// SPDX-License-Identifier: GPL-3.0-or-later
#include "LogCapture.h"
#include "support/RealEngine.h"
#include "support/TempHome.h"

#include "ScheduleHelper.h"

#include "platform/PropertyList.h"
#include "platform/ScheduleRules.h"
#include "platform/Workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::schedule::Kind;
using platform::schedule::Schedule;

namespace {
// Passed explicitly to the helper and the rules, so no expected time depends on the zone of the
// machine running the tests. It changes between summer and winter time, which the spring and
// autumn cases below need.
const QTimeZone kBerlin("Europe/Berlin");

QDateTime berlin(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), kBerlin);
}

// The wall clock of the helper: the virtual clock, shifted as a user setting the clock or a sleep would.
struct ShiftedClock : platform::Clock
{
    // Only a reference to the scheduler is kept, so the scheduler must outlive this clock.
    explicit ShiftedClock(const platform::VirtualScheduler &s) : scheduler(s) {}
    QDateTime now() const override { return scheduler.now().addSecs(shift); }
    const platform::VirtualScheduler &scheduler;
    // Seconds added to the virtual time; negative sets the clock back. Changing it moves what
    // now() returns at once, but fires no timer, because the scheduler itself does not advance.
    qint64 shift = 0;
};

// The order of the members matters: the clock refers to the scheduler, and makeHelper() reads
// everything declared above the helper. The helper is built but not started, so a test can first
// save a schedule or arrange the folder.
struct Fixture
{
    explicit Fixture(QDateTime start = berlin(2026, 1, 5, 9, 0)) : scheduler(start)
    {
        // With the window counted as running, a due slot leaves only the flag. Tests that expect a
        // launch clear this list before they start the helper.
        workspace.running << "Kalu-Software.KaluTAVI";
    }
    TempHome home;
    platform::VirtualScheduler scheduler;
    ShiftedClock clock{scheduler};
    platform::RecordingWorkspace workspace;
    QString data = home.mkdir(home.dataDirectory());
    QString windowBundle = home.root() + "/suite/Kalu TAVI.app";
    std::unique_ptr<ScheduleHelper> helper = makeHelper();

    // A second call gives a helper over the same folder, clock and workspace, so it can know of
    // earlier runs only through what is on disk.
    std::unique_ptr<ScheduleHelper> makeHelper()
    {
        return std::make_unique<ScheduleHelper>(scheduler, clock, workspace,
                                                ScheduleHelper::Paths{data, windowBundle}, kBerlin);
    }
    // Stores the moment in UTC, as the same instant; the local wall-clock time has to be worked
    // out again by the reader. Saving does not tell the helper: a test calls start() or check(),
    // or lets the folder watch notice.
    void schedule(const QString &type, const QDateTime &when) const
    {
        platform::Dictionary d;
        d.set("ScheduleType", type);
        d.set("DPValue", when.toUTC());
        platform::plist::writeAtomically(data + "/shedule.plist", d);
    }
    // Removing the flag is also the test for it, so each call answers only for the time since the
    // last successful one. It is false as well when a folder stands in the flag's place.
    bool takeFlag() const { return QFile::remove(data + "/autoSchedule.dat"); }
    // The machine sleeps: the wall clock moves on, no timer fires; on wake the helper looks at once.
    void sleepAndWake(qint64 seconds)
    {
        clock.shift += seconds;
        helper->check();
    }
};
} // namespace

TEST(ScheduleRules, SlotsInLocalTime)
{
    // Only the wall-clock time counts for a daily schedule: a date in 2020 still gives 09:30 on
    // each day of 2026.
    const auto daily = Schedule{Kind::Daily, berlin(2020, 6, 1, 9, 30)};
    const auto weekly = Schedule{Kind::Weekly, berlin(2026, 1, 7, 8, 0)}; // Wednesdays
    const auto once = Schedule{Kind::RunOnce, berlin(2026, 1, 5, 10, 0)};
    const QDateTime monday = berlin(2026, 1, 5, 9, 0);
    struct Case
    {
        const char *what;
        Schedule schedule;
        QDateTime at;
        // The latest slot may be the asked moment itself, while the next one is strictly later.
        // Asked at exactly 09:30, a daily 09:30 gives today as latest and tomorrow as next, so no
        // slot is lost or counted twice. The weekly case also shows that the stored date is no
        // starting point: 31 December comes before the stored 7 January.
        std::optional<QDateTime> latest, next;
    };
    const Case cases[] = {
        {"daily before its time", daily, monday, berlin(2026, 1, 4, 9, 30), berlin(2026, 1, 5, 9, 30)},
        {"daily at its time", daily, berlin(2026, 1, 5, 9, 30), berlin(2026, 1, 5, 9, 30),
         berlin(2026, 1, 6, 9, 30)},
        // Stored in summer, its wall-clock time holds in winter too.
        {"daily across seasons", daily, berlin(2026, 12, 1, 12, 0), berlin(2026, 12, 1, 9, 30),
         berlin(2026, 12, 2, 9, 30)},
        {"weekly", weekly, monday, berlin(2025, 12, 31, 8, 0), berlin(2026, 1, 7, 8, 0)},
        {"run once ahead", once, monday, std::nullopt, berlin(2026, 1, 5, 10, 0)},
        {"run once past", once, berlin(2026, 1, 5, 11, 0), berlin(2026, 1, 5, 10, 0), std::nullopt},
        {"nothing set", Schedule{}, monday, std::nullopt, std::nullopt},
        // 2026-03-29: 02:00 -> 03:00. A daily 02:30 runs at 03:00 that day.
        {"spring forward", Schedule{Kind::Daily, berlin(2026, 1, 1, 2, 30)}, berlin(2026, 3, 29, 1, 0),
         berlin(2026, 3, 28, 2, 30), berlin(2026, 3, 29, 3, 0)},
        // 2026-10-25: 03:00 -> 02:00. A daily 02:30 runs at the first 02:30 only.
        {"fall back", Schedule{Kind::Daily, berlin(2026, 1, 1, 2, 30)},
         QDateTime(QDate(2026, 10, 25), QTime(1, 0), Qt::UTC), // the second 02:30... is 01:30 UTC
         QDateTime(QDate(2026, 10, 25), QTime(0, 30), Qt::UTC),
         QDateTime(QDate(2026, 10, 26), QTime(1, 30), Qt::UTC)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // QDateTime compares instants, not their spelling, so the results in Berlin time can be
        // checked against the UTC values of the autumn case.
        EXPECT_EQ(platform::schedule::latestSlotAtOrBefore(c.schedule, c.at, kBerlin), c.latest);
        EXPECT_EQ(platform::schedule::nextSlotAfter(c.schedule, c.at, kBerlin), c.next);
    }
    EXPECT_EQ(platform::schedule::localMoment(QDate(2026, 3, 29), QTime(2, 30), kBerlin),
              berlin(2026, 3, 29, 3, 0));
    // 02:30 comes twice that night, at 00:30 UTC in summer time and at 01:30 UTC in winter time.
    // Comparing in UTC pins down the first of the two.
    EXPECT_EQ(platform::schedule::localMoment(QDate(2026, 10, 25), QTime(2, 30), kBerlin).toUTC(),
              QDateTime(QDate(2026, 10, 25), QTime(0, 30), Qt::UTC));
    // The next Monday at 08:00 from a Monday at 09:00 is a week ahead; at 10:00 it is today.
    EXPECT_EQ(platform::schedule::nextWeekdayAt(1, QTime(8, 0), monday, kBerlin), berlin(2026, 1, 12, 8, 0));
    EXPECT_EQ(platform::schedule::nextWeekdayAt(1, QTime(10, 0), monday, kBerlin), berlin(2026, 1, 5, 10, 0));
    // Weekdays count from 1 for Monday to 7 for Sunday, so from Monday 5 January this is Sunday
    // the 11th.
    EXPECT_EQ(platform::schedule::nextWeekdayAt(7, QTime(10, 0), monday, kBerlin),
              berlin(2026, 1, 11, 10, 0));
}

TEST(ScheduleHelper, DailyRunsOnceADayAtItsTime)
{
    Fixture f;
    f.schedule("Daily", berlin(2020, 6, 1, 9, 30));
    f.helper->start();
    EXPECT_EQ(f.helper->nextDue(), berlin(2026, 1, 5, 9, 30));
    // Stops at 09:29:59, so the next second is the slot itself.
    f.scheduler.advance(29 * 60 + 59);
    EXPECT_FALSE(f.takeFlag());
    f.scheduler.advance(1);
    EXPECT_TRUE(f.takeFlag()) << "due on the second";
    f.scheduler.advance(3600);
    EXPECT_FALSE(f.takeFlag());
    // From 10:30 on Monday, 23 hours lead exactly to 09:30 on Tuesday.
    f.scheduler.advance(23 * 3600);
    EXPECT_TRUE(f.takeFlag());
    EXPECT_TRUE(f.workspace.launches.isEmpty()) << "the window runs: only the flag";
}

TEST(ScheduleHelper, ASlotRunsOnlyOnceWhateverTheClockOrARestartDoes)
{
    Fixture f;
    f.schedule("Daily", berlin(2020, 6, 1, 9, 30));
    f.helper->start();
    f.scheduler.advance(31 * 60);
    EXPECT_TRUE(f.takeFlag());
    // The clock is set back an hour: 09:30 comes round again.
    f.clock.shift -= 3600;
    // The wall clock now reads 08:31. The hour that follows takes it past 09:30 a second time, and
    // the slot must count as done.
    f.helper->check();
    f.scheduler.advance(3600);
    EXPECT_FALSE(f.takeFlag());
    // A new helper (restart, or a relaunch by Apply) remembers it too.
    f.helper = f.makeHelper();
    // The new helper starts at 09:31, a minute after the slot and so well within the hour for
    // catching up. Only the record on disk can tell it that the slot has run.
    f.helper->start();
    f.scheduler.advance(600);
    EXPECT_FALSE(f.takeFlag());
}

TEST(ScheduleHelper, MissedRunsCatchUpWithinTheHourOnly)
{
    struct Case
    {
        qint64 asleep; // from 09:00; the slot is 09:30
        bool runs;
        ScheduleHelper::Outcome outcome;
    };
    // Waking at 10:00 finds the slot 30 minutes late and runs it; waking at 11:30 finds it two
    // hours late and skips it.
    for (const Case c : {Case{3600, true, ScheduleHelper::Outcome::Ran},
                         Case{9000, false, ScheduleHelper::Outcome::SkippedLate}}) {
        SCOPED_TRACE(c.asleep);
        Fixture f;
        f.schedule("Daily", berlin(2020, 6, 1, 9, 30));
        f.helper->start();
        f.sleepAndWake(c.asleep);
        EXPECT_EQ(f.helper->lastOutcome(), c.outcome);
        EXPECT_EQ(f.takeFlag(), c.runs);
        // Skipped or run, the slot must not come back on a later look.
        f.scheduler.advance(3600);
        EXPECT_FALSE(f.takeFlag()) << "the missed slot is settled";
    }
}

TEST(ScheduleHelper, RunOnceWeeklyAndTimesAlreadyPast)
{
    Fixture once;
    once.schedule("RunOnce", once.scheduler.now().addSecs(5));
    once.helper->start();
    once.scheduler.advance(4);
    EXPECT_FALSE(once.takeFlag());
    once.scheduler.advance(1);
    EXPECT_TRUE(once.takeFlag());
    // Eight days cover both a daily and a weekly repeat, so a run-once schedule treated as either
    // would show here.
    once.scheduler.advance(8 * 24 * 3600);
    EXPECT_FALSE(once.takeFlag());

    Fixture weekly; // Wednesdays at 08:00; it is Monday 09:00
    weekly.schedule("Weekly", berlin(2026, 1, 7, 8, 0));
    weekly.helper->start();
    // Wednesday 07:59:59: two days from Monday 09:00, less one hour and one second.
    weekly.scheduler.advance(2 * 24 * 3600 - 3600 - 1);
    EXPECT_FALSE(weekly.takeFlag());
    weekly.scheduler.advance(1);
    EXPECT_TRUE(weekly.takeFlag());
    weekly.scheduler.advance(7 * 24 * 3600);
    EXPECT_TRUE(weekly.takeFlag());

    // Saved at 09:00 for 08:45 daily and for a moment already past: nothing until the next slot.
    Fixture past;
    // The 08:45 slot is only 15 minutes back, within the hour for catching up, yet a slot from
    // before the schedule was saved does not count as missed.
    past.schedule("Daily", berlin(2026, 1, 5, 8, 45));
    past.helper->start();
    past.scheduler.advance(60);
    EXPECT_FALSE(past.takeFlag());
    // Leads to 09:01 on Tuesday, past that day's 08:45.
    past.scheduler.advance(24 * 3600);
    EXPECT_TRUE(past.takeFlag());
    past.schedule("RunOnce", past.scheduler.now().addSecs(-60));
    past.helper->check();
    past.scheduler.advance(3600);
    EXPECT_FALSE(past.takeFlag());
}

TEST(ScheduleHelper, SwitchedOffOrNoScheduleRunsNothing)
{
    Fixture f;
    f.helper->start();
    EXPECT_FALSE(f.helper->nextDue());
    f.schedule("Daily", berlin(2020, 6, 1, 9, 30));
    // Makes the helper take up 09:30 before the schedule is switched off. No check() follows the
    // second write, so the helper has to find out by itself that 09:30 no longer holds.
    f.helper->check();
    platform::Dictionary off; // what Apply stores when automatic maintenance is switched off
    // Switched off means a single space in both keys, not missing keys or a missing file, so the
    // helper must cope with a type and a moment it cannot use.
    off.set("ScheduleType", " ");
    off.set("DPValue", " ");
    platform::plist::writeAtomically(f.data + "/shedule.plist", off);
    f.scheduler.advance(2 * 24 * 3600);
    EXPECT_FALSE(f.takeFlag());
    EXPECT_FALSE(f.helper->nextDue());
}

TEST(ScheduleHelper, StartsTheWindowMarkedWhenItIsNotRunning)
{
    Fixture f;
    f.workspace.running.clear();
    platform::Dictionary store;
    // A value of the window's own, to show that the mark is added to the store and the rest kept.
    store.set("Junk Files Count", "3");
    platform::plist::writeAtomically(f.home.resultsStore(), store);
    f.schedule("RunOnce", f.scheduler.now().addSecs(60));
    f.helper->start();
    f.scheduler.advance(60);
    ASSERT_EQ(f.workspace.launches.size(), 1);
    EXPECT_EQ(f.workspace.launches[0].bundlePath, f.windowBundle);
    EXPECT_EQ(f.workspace.launches[0].options, int(platform::LaunchWithoutActivation));
    const auto marked = platform::plist::readDictionary(f.home.resultsStore());
    ASSERT_TRUE(marked);
    // The mark is a key whose value is the same text.
    EXPECT_EQ(marked->string("FROM KTSH"), "FROM KTSH");
    EXPECT_EQ(marked->string("Junk Files Count"), "3");
    // The flag is left in addition to the launch, so the request is there for the window that was
    // started.
    EXPECT_TRUE(f.takeFlag());

    // A results store that holds nothing yet gets no mark; the window is still started.
    Fixture fresh;
    fresh.workspace.running.clear();
    fresh.home.write(fresh.home.resultsStore());
    fresh.schedule("RunOnce", fresh.scheduler.now().addSecs(60));
    fresh.helper->start();
    fresh.scheduler.advance(60);
    EXPECT_EQ(fresh.workspace.launches.size(), 1);
    // Still empty, so the helper has not turned it into a store holding nothing but the mark.
    EXPECT_EQ(QFile(fresh.home.resultsStore()).size(), 0);
    EXPECT_TRUE(fresh.takeFlag());
}

TEST(ScheduleHelper, ARecordThatCannotBeWrittenRepeatsNothing)
{
    Fixture f;
    f.workspace.running.clear();
    QDir().mkpath(f.data + "/scheduleHelperLastRun.plist"); // a folder in its place: no user can write it
    f.schedule("Daily", berlin(2020, 6, 1, 9, 30));
    // Captured from before the start, so that a message logged by start() itself would count too.
    LogCapture log;
    f.helper->start();
    f.scheduler.advance(31 * 60);
    EXPECT_TRUE(f.takeFlag());
    EXPECT_EQ(f.workspace.launches.size(), 1);
    // Every look within the hour finds no record on disk: the slot is remembered all the same.
    for (int i = 0; i < 100; ++i) {
        f.helper->check();
        f.scheduler.advance(30);
    }
    EXPECT_FALSE(f.takeFlag());
    EXPECT_EQ(f.workspace.launches.size(), 1) << "the window is not started again";
    // One message for the whole time, however many looks there were.
    EXPECT_EQ(log.with("Writing the helper's record").size(), 1) << log.all().toStdString();
    f.scheduler.advance(24 * 3600);
    EXPECT_TRUE(f.takeFlag()) << "the next day's slot runs";
    EXPECT_EQ(f.workspace.launches.size(), 2);
}

TEST(ScheduleHelper, ItsOwnWritesDoNotWakeIt)
{
    Fixture f;
    f.schedule("Daily", berlin(2020, 6, 1, 9, 30));
    f.helper->start();
    // Taken after start(), whose own looks are not what is measured.
    const int checks = f.helper->checks();
    // What the helper's own writes leave in the folder: a temporary file, gone again, and its record.
    QFile::remove(f.home.write(f.data + "/.scheduleHelperLastRun.plist.kalu-Ab12Cd", "<?xml"));
    platform::plist::writeAtomically(f.data + "/scheduleHelperLastRun.plist", platform::Dictionary());
    // Called directly, so this half does not wait for the system to report the change; the second
    // of virtual time gives a delayed look its chance to run.
    f.helper->watch().folderChanged();
    f.scheduler.advance(1);
    EXPECT_EQ(f.helper->checks(), checks);
    // A schedule the window saves wakes it, through the folder's real watch.
    f.schedule("Daily", berlin(2020, 6, 1, 10, 0));
    // The real watch reports through the event loop in real time, so advancing the virtual clock
    // alone would not be enough. The next due time means something only once the helper has looked
    // again.
    ASSERT_TRUE(pumpUntil(
        &f.scheduler, [&] { return f.helper->checks() > checks; }, 5000));
    EXPECT_EQ(f.helper->nextDue(), berlin(2026, 1, 5, 10, 0));
}

TEST(ScheduleHelper, AFlagThatCannotBeCreatedIsTriedAgainWithinTheHour)
{
    for (const bool freed : {true, false}) {
        SCOPED_TRACE(freed ? "freed within the hour" : "never freed");
        Fixture f;
        const QString flag = f.data + "/autoSchedule.dat";
        QDir().mkpath(flag); // nothing can create the flag while a folder stands there
        f.schedule("RunOnce", f.scheduler.now().addSecs(60));
        LogCapture log;
        f.helper->start();
        // The slot is 09:01 and this ends at 09:11, leaving most of the hour for further tries.
        f.scheduler.advance(60 + 600);
        EXPECT_EQ(log.with("Creating autoSchedule.dat failed").size(), 1) << "once, however often tried";
        if (freed)
            QDir().rmdir(flag);
        // Ends at 11:11, well past the hour, so the helper has either left the flag or given up.
        f.scheduler.advance(2 * 3600);
        // Clears the folder in the case where it was never freed. In the other case the flag is a
        // plain file by now, which rmdir leaves alone.
        QDir().rmdir(flag);
        EXPECT_EQ(f.takeFlag(), freed);
        EXPECT_EQ(log.with("not asked for: its request could not be left within the hour").size(),
                  freed ? 0 : 1);
    }
}

TEST(ScheduleHelper, TheFlagIsNeverMadeThroughALink)
{
    Fixture f;
    const QString flag = f.data + "/autoSchedule.dat";
    // Nothing exists there yet: a create that followed the link would make this file, and the
    // check below would find it.
    const QString target = f.home.root() + "/elsewhere";
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(flag).constData()), 0);
    f.schedule("RunOnce", f.scheduler.now().addSecs(60));
    LogCapture log;
    f.helper->start();
    f.scheduler.advance(60 + 5);
    EXPECT_FALSE(QFileInfo::exists(target)) << "nothing is created where the link points";
    EXPECT_EQ(log.with("Creating autoSchedule.dat failed").size(), 1);
    // The link itself stays as well, neither replaced by a flag nor removed.
    EXPECT_TRUE(QFileInfo(flag).isSymLink());
}

TEST(ScheduleHelper, EverySlotSkippedAfterAClockJumpIsLogged)
{
    struct Case
    {
        const char *what;
        qint64 jump; // from Monday 09:00; the slot is 09:30 daily
        // Messages for single slots, and messages that sum up a whole stretch of them.
        int oneByOne, stretches;
        bool runs;
    };
    // Three days and two hours lead to Thursday 11:00, past four slots, all over an hour late.
    // With one hour less it is 10:00: Thursday's slot runs and three are skipped. A hundred days
    // pass 101 slots, so only the first skippedSlotsLogged kind of message is capped and one more
    // covers the rest.
    const Case cases[] = {
        {"three days, the last slot 1.5 h late", 3 * 86400 + 7200, 4, 0, false},
        {"three days, the last slot 30 min late", 3 * 86400 + 3600, 3, 0, true},
        {"a hundred days", 100 * 86400 + 7200, ScheduleHelper::skippedSlotsLogged, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.schedule("Daily", berlin(2020, 6, 1, 9, 30));
        f.helper->start();
        LogCapture log;
        f.clock.shift += c.jump;
        f.helper->check();
        EXPECT_EQ(log.with("Scheduled maintenance of").size(), c.oneByOne) << log.all().toStdString();
        EXPECT_EQ(log.with("Every scheduled maintenance from").size(), c.stretches);
        // Both kinds of message end in the same words, so this count is the sum of the two above.
        EXPECT_EQ(log.with("skipped: more than an hour late").size(), c.oneByOne + c.stretches);
        EXPECT_EQ(f.takeFlag(), c.runs);
    }
}

TEST(ScheduleHelper, FilesBeyondTheirCapsAreRefusedWithAMessage)
{
    Fixture f;
    platform::Dictionary padded;
    padded.set("ScheduleType", "Daily");
    padded.set("DPValue", berlin(2020, 6, 1, 9, 30).toUTC());
    // The padding alone is as long as the cap, so with the markup around it the file is certain to
    // be over.
    padded.set("Padding", QString(platform::plist::maxSmallFileSize, 'x'));
    platform::plist::writeAtomically(f.data + "/shedule.plist", padded);
    platform::Dictionary store; // what the helper falls back on
    store.set("ScheduleType", "Daily");
    store.set("DPValue", berlin(2020, 6, 1, 11, 0).toUTC());
    platform::plist::writeAtomically(f.home.resultsStore(), store);
    LogCapture log;
    f.helper->start();
    f.scheduler.advance(600);
    EXPECT_EQ(log.with("Not reading shedule.plist: larger than 64 KB").size(), 1) << log.all().toStdString();
    // 11:00 comes from the results store. Had the padded file been read, this would be 09:30.
    EXPECT_EQ(f.helper->nextDue(), berlin(2026, 1, 5, 11, 0));
}

TEST(ScheduleHelper, TemporaryFilesOfAnInterruptedWriteGoAtTheNextStart)
{
    Fixture f;
    const auto leftover = [&](const QString &name) {
        const QString path = f.home.write(f.data + "/" + name, "<?xml");
        // Access time, then modification time, both an hour back. They are set from the real clock
        // because the virtual one has no effect on file times.
        const timespec old[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), old, 0);
        return path;
    };
    const QString record = leftover(".scheduleHelperLastRun.plist.kalu-Ab12Cd");
    const QString store = leftover(".plist.plist.kalu-x9Y8z7");
    const QString window = leftover(".shedule.plist.kalu-Ab12Cd"); // the window's to clear
    f.helper->start();
    EXPECT_FALSE(QFileInfo::exists(record));
    EXPECT_FALSE(QFileInfo::exists(store));
    // Just as old as the other two, so it is the name that decides what the helper may clear.
    EXPECT_TRUE(QFileInfo::exists(window));
}
