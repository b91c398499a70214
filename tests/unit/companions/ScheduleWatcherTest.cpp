/*
 * Checks the watcher that compares a saved schedule with the clock and leaves a flag file when a
 * run is due. Each scheduler test writes the schedule's property list, starts the watcher and
 * advances a virtual clock, then takes the flag away so that the next one can be told apart. The
 * rule for finding the latest run is also checked by itself, without files or timers. All moments
 * are in the machine's local time and count from a Monday at 09:00.
 */
#include "support/TempHome.h"

#include "ScheduleWatcher.h"

#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {
// Monday 2026-01-05 09:00 local time.
const QDateTime kStart(QDate(2026, 1, 5), QTime(9, 0));

// The data folder must be declared before the watcher, which receives its path when built.
struct Fixture
{
    TempHome home;
    platform::VirtualScheduler scheduler{kStart};
    QString data = home.mkdir(home.dataDirectory());
    ScheduleWatcher watcher{scheduler, data};

    void schedule(const QString &type, const QDateTime &when)
    {
        platform::Dictionary d;
        d.set("ScheduleType", type);
        d.set("DPValue", when.toUTC());
        platform::plist::writeAtomically(data + "/shedule.plist", d);
    }
    bool takeFlag() { return QFile::remove(data + "/autoSchedule.dat"); }
};
} // namespace

TEST(ScheduleWatcher, DailyRunsComeDueEveryDayAtTheirTime)
{
    Fixture f;
    f.schedule("Daily", QDateTime(QDate(2020, 6, 1), QTime(9, 30)));
    f.watcher.start(60);
    f.scheduler.advance(29 * 60);
    EXPECT_FALSE(f.takeFlag());
    f.scheduler.advance(60);
    EXPECT_TRUE(f.takeFlag());
    f.scheduler.advance(3600);
    EXPECT_FALSE(f.takeFlag()); // once a day
    f.scheduler.advance(23 * 3600);
    EXPECT_TRUE(f.takeFlag());
    // Counts what the watcher wrote, so a flag written twice between two takes would show here.
    EXPECT_EQ(f.watcher.flagsWritten(), 2);
}

TEST(ScheduleWatcher, RunOnceAndWeekly)
{
    Fixture once;
    once.schedule("RunOnce", kStart.addSecs(90));
    once.watcher.start(60);
    // The moment is 09:01:30, and this goes on to 09:02:00 to give a look after it.
    once.scheduler.advance(120);
    EXPECT_TRUE(once.takeFlag());
    once.scheduler.advance(7 * 24 * 3600);
    EXPECT_FALSE(once.takeFlag());

    Fixture weekly; // Wednesdays at 08:00
    weekly.schedule("Weekly", QDateTime(QDate(2026, 1, 7), QTime(8, 0)));
    weekly.watcher.start(60);
    weekly.scheduler.advance(2 * 24 * 3600); // Wednesday 09:00
    EXPECT_TRUE(weekly.takeFlag());
    // Tuesday 09:00, still short of the next Wednesday 08:00.
    weekly.scheduler.advance(6 * 24 * 3600);
    EXPECT_FALSE(weekly.takeFlag());
    weekly.scheduler.advance(24 * 3600);
    EXPECT_TRUE(weekly.takeFlag());
}

TEST(ScheduleWatcher, NoScheduleOrAMomentAlreadyPastStartsNothing)
{
    Fixture f;
    f.watcher.start(60);
    f.scheduler.advance(3 * 24 * 3600);
    EXPECT_EQ(f.watcher.flagsWritten(), 0);

    Fixture past;
    past.schedule("RunOnce", kStart.addSecs(-60)); // missed while the helper was not running
    past.schedule(" ", QDateTime());
    past.watcher.start(60);
    past.scheduler.advance(3600);
    EXPECT_EQ(past.watcher.flagsWritten(), 0);
}

TEST(ScheduleWatcher, LatestRunTable)
{
    const QDateTime at(QDate(2026, 1, 5), QTime(9, 0)); // a Monday
    const auto latest = [&](const char *type, const QDateTime &m) {
        return ScheduleWatcher::latestRunAtOrBefore(type, m, at);
    };
    EXPECT_EQ(*latest("Daily", QDateTime(QDate(2001, 1, 1), QTime(8, 0))),
              QDateTime(QDate(2026, 1, 5), QTime(8, 0)));
    // 10:00 has not come yet on Monday, so the latest run is Sunday's.
    EXPECT_EQ(*latest("Daily", QDateTime(QDate(2001, 1, 1), QTime(10, 0))),
              QDateTime(QDate(2026, 1, 4), QTime(10, 0)));
    EXPECT_EQ(*latest("Weekly", QDateTime(QDate(2026, 1, 7), QTime(8, 0))),
              QDateTime(QDate(2025, 12, 31), QTime(8, 0)));
    EXPECT_EQ(*latest("Weekly", QDateTime(QDate(2026, 1, 5), QTime(8, 0))),
              QDateTime(QDate(2026, 1, 5), QTime(8, 0)));
    EXPECT_FALSE(latest("RunOnce", at.addSecs(1)));
    // An unknown type has no runs at all.
    EXPECT_FALSE(latest("Hourly", at));
}
