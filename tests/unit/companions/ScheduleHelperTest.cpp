// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TempHome.h"

#include "ScheduleHelper.h"

#include "platform/PropertyList.h"
#include "platform/ScheduleRules.h"
#include "platform/Workspace.h"

#include <QFile>

#include <gtest/gtest.h>

using platform::schedule::Kind;
using platform::schedule::Schedule;

namespace {
const QTimeZone kBerlin("Europe/Berlin");

QDateTime berlin(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), kBerlin);
}

// The wall clock of the helper: the virtual clock, shifted as a user setting the clock or a sleep would.
struct ShiftedClock : platform::Clock
{
    explicit ShiftedClock(const platform::VirtualScheduler &s) : scheduler(s) {}
    QDateTime now() const override { return scheduler.now().addSecs(shift); }
    const platform::VirtualScheduler &scheduler;
    qint64 shift = 0;
};

struct Fixture
{
    explicit Fixture(QDateTime start = berlin(2026, 1, 5, 9, 0)) : scheduler(start)
    {
        workspace.running << "Kalu-Software.KaluTAVI";
    }
    TempHome home;
    platform::VirtualScheduler scheduler;
    ShiftedClock clock{scheduler};
    platform::RecordingWorkspace workspace;
    QString data = home.mkdir(home.dataDirectory());
    QString windowBundle = home.root() + "/suite/Kalu TAVI.app";
    std::unique_ptr<ScheduleHelper> helper = makeHelper();

    std::unique_ptr<ScheduleHelper> makeHelper()
    {
        return std::make_unique<ScheduleHelper>(scheduler, clock, workspace,
                                                ScheduleHelper::Paths{data, windowBundle}, kBerlin);
    }
    void schedule(const QString &type, const QDateTime &when) const
    {
        platform::Dictionary d;
        d.set("ScheduleType", type);
        d.set("DPValue", when.toUTC());
        platform::plist::writeAtomically(data + "/shedule.plist", d);
    }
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
    const auto daily = Schedule{Kind::Daily, berlin(2020, 6, 1, 9, 30)};
    const auto weekly = Schedule{Kind::Weekly, berlin(2026, 1, 7, 8, 0)}; // Wednesdays
    const auto once = Schedule{Kind::RunOnce, berlin(2026, 1, 5, 10, 0)};
    const QDateTime monday = berlin(2026, 1, 5, 9, 0);
    struct Case
    {
        const char *what;
        Schedule schedule;
        QDateTime at;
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
        EXPECT_EQ(platform::schedule::latestSlotAtOrBefore(c.schedule, c.at, kBerlin), c.latest);
        EXPECT_EQ(platform::schedule::nextSlotAfter(c.schedule, c.at, kBerlin), c.next);
    }
    EXPECT_EQ(platform::schedule::localMoment(QDate(2026, 3, 29), QTime(2, 30), kBerlin),
              berlin(2026, 3, 29, 3, 0));
    EXPECT_EQ(platform::schedule::localMoment(QDate(2026, 10, 25), QTime(2, 30), kBerlin).toUTC(),
              QDateTime(QDate(2026, 10, 25), QTime(0, 30), Qt::UTC));
    // The next Monday at 08:00 from a Monday at 09:00 is a week ahead; at 10:00 it is today.
    EXPECT_EQ(platform::schedule::nextWeekdayAt(1, QTime(8, 0), monday, kBerlin), berlin(2026, 1, 12, 8, 0));
    EXPECT_EQ(platform::schedule::nextWeekdayAt(1, QTime(10, 0), monday, kBerlin), berlin(2026, 1, 5, 10, 0));
    EXPECT_EQ(platform::schedule::nextWeekdayAt(7, QTime(10, 0), monday, kBerlin),
              berlin(2026, 1, 11, 10, 0));
}

TEST(ScheduleHelper, DailyRunsOnceADayAtItsTime)
{
    Fixture f;
    f.schedule("Daily", berlin(2020, 6, 1, 9, 30));
    f.helper->start();
    EXPECT_EQ(f.helper->nextDue(), berlin(2026, 1, 5, 9, 30));
    f.scheduler.advance(29 * 60 + 59);
    EXPECT_FALSE(f.takeFlag());
    f.scheduler.advance(1);
    EXPECT_TRUE(f.takeFlag()) << "due on the second";
    f.scheduler.advance(3600);
    EXPECT_FALSE(f.takeFlag());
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
    f.helper->check();
    f.scheduler.advance(3600);
    EXPECT_FALSE(f.takeFlag());
    // A new helper (restart, or a relaunch by Apply) remembers it too.
    f.helper = f.makeHelper();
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
    for (const Case c : {Case{3600, true, ScheduleHelper::Outcome::Ran},
                         Case{9000, false, ScheduleHelper::Outcome::SkippedLate}}) {
        SCOPED_TRACE(c.asleep);
        Fixture f;
        f.schedule("Daily", berlin(2020, 6, 1, 9, 30));
        f.helper->start();
        f.sleepAndWake(c.asleep);
        EXPECT_EQ(f.helper->lastOutcome(), c.outcome);
        EXPECT_EQ(f.takeFlag(), c.runs);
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
    once.scheduler.advance(8 * 24 * 3600);
    EXPECT_FALSE(once.takeFlag());

    Fixture weekly; // Wednesdays at 08:00; it is Monday 09:00
    weekly.schedule("Weekly", berlin(2026, 1, 7, 8, 0));
    weekly.helper->start();
    weekly.scheduler.advance(2 * 24 * 3600 - 3600 - 1);
    EXPECT_FALSE(weekly.takeFlag());
    weekly.scheduler.advance(1);
    EXPECT_TRUE(weekly.takeFlag());
    weekly.scheduler.advance(7 * 24 * 3600);
    EXPECT_TRUE(weekly.takeFlag());

    // Saved at 09:00 for 08:45 daily and for a moment already past: nothing until the next slot.
    Fixture past;
    past.schedule("Daily", berlin(2026, 1, 5, 8, 45));
    past.helper->start();
    past.scheduler.advance(60);
    EXPECT_FALSE(past.takeFlag());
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
    f.helper->check();
    platform::Dictionary off; // what Apply stores when automatic maintenance is switched off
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
    EXPECT_EQ(marked->string("FROM KTSH"), "FROM KTSH");
    EXPECT_EQ(marked->string("Junk Files Count"), "3");
    EXPECT_TRUE(f.takeFlag());

    // A results store that holds nothing yet gets no mark; the window is still started.
    Fixture fresh;
    fresh.workspace.running.clear();
    fresh.home.write(fresh.home.resultsStore());
    fresh.schedule("RunOnce", fresh.scheduler.now().addSecs(60));
    fresh.helper->start();
    fresh.scheduler.advance(60);
    EXPECT_EQ(fresh.workspace.launches.size(), 1);
    EXPECT_EQ(QFile(fresh.home.resultsStore()).size(), 0);
    EXPECT_TRUE(fresh.takeFlag());
}
