// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Scheduler.h"

#include <QStringList>

#include <gtest/gtest.h>

using platform::VirtualScheduler;

// Drives timers on a virtual clock that moves only when a test advances or pauses it, so the order
// and moment of firing can be checked exactly. Callbacks append to a log or bump a counter, and
// the handles returned by after and every show whether a timer is still pending. The last two
// tests put the modal gate in between: work arriving while it is entered is held and runs when it
// is left.
TEST(VirtualScheduler, FiresInTimeOrderThenSchedulingOrder)
{
    VirtualScheduler s;
    QStringList log;
    s.after(2.0, [&] { log << "b@2"; });
    s.after(1.0, [&] { log << "a@1"; });
    s.after(2.0, [&] { log << "c@2"; });
    auto repeating = s.every(0.75, [&] { log << QString("r@%1").arg(s.elapsed()); });
    s.advance(2.0);
    EXPECT_EQ(log, (QStringList{"r@0.75", "a@1", "r@1.5", "b@2", "c@2"}));
    EXPECT_TRUE(repeating.isPending());
    repeating.invalidate();
    s.advance(10);
    EXPECT_EQ(log.size(), 5);
    EXPECT_FALSE(repeating.isPending());
}

TEST(VirtualScheduler, TimersScheduledWhileFiringRunAtTheirOwnTime)
{
    VirtualScheduler s;
    QStringList log;
    s.after(1.0, [&] {
        log << "first";
        // The delay counts from the firing time of the outer timer, 1 + 4 = 5, not from the target
        // of the running advance, which would give 3 + 4 = 7.
        s.after(4.0, [&] { log << QString("second@%1").arg(s.elapsed()); });
    });
    s.advance(3.0);
    EXPECT_EQ(log, QStringList{"first"});
    s.advance(2.0);
    EXPECT_EQ(log, (QStringList{"first", "second@5"}));
}

TEST(VirtualScheduler, PauseMovesTheClockWithoutFiring)
{
    VirtualScheduler s;
    int fired = 0;
    auto t = s.after(1.0, [&] { ++fired; });
    const QDateTime before = s.now();
    s.pause(5.0);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(before.secsTo(s.now()), 5);
    EXPECT_TRUE(t.isPending());
    s.runPending(); // overdue timers fire at the next chance
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(t.isPending());
}

TEST(VirtualScheduler, ATimerCanInvalidateItselfAndOthers)
{
    VirtualScheduler s;
    int a = 0, b = 0;
    // Declared ahead of the first timer because its callback captures this handle by reference;
    // the real timer is assigned below, before the clock moves.
    platform::Timer second;
    platform::Timer first = s.every(1.0, [&] {
        ++a;
        first.invalidate();
        second.invalidate();
    });
    second = s.after(1.0, [&] { ++b; });
    // Both are due at 1.0. The repeating one was scheduled first, so it runs first and cancels the
    // other within the same instant.
    s.advance(5);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
}

#include "platform/ModalGate.h"

TEST(ModalGate, WorkWaitsWhileAnAlertIsUpAndRunsInOrderAfterwards)
{
    QStringList log;
    platform::modal::runOrDefer([&] { log << "before"; });
    // The gate is reached through free functions, so each enter needs its leave, or later tests
    // would find it still closed.
    platform::modal::enter();
    platform::modal::runOrDefer([&] { log << "timer"; });
    platform::modal::runOrDefer([&] { log << "notification"; });
    EXPECT_EQ(log, QStringList{"before"});
    platform::modal::leave();
    EXPECT_EQ(log, (QStringList{"before", "timer", "notification"}));
    EXPECT_FALSE(platform::modal::isActive());
}

TEST(ModalGate, TimersPauseUnderAnAlertAndFireOnceEachAfterwards)
{
    platform::VirtualScheduler scheduler;
    int ticks = 0, shots = 0;
    const platform::Timer repeating = scheduler.every(0.1, [&] { ++ticks; });
    scheduler.after(0.5, [&] { ++shots; });
    platform::modal::enter();
    scheduler.advance(2.0); // twenty ticks and the one-shot fall under the alert
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(shots, 0);
    platform::modal::leave();
    EXPECT_EQ(ticks, 1); // not a burst of every missed tick
    EXPECT_EQ(shots, 1);
    scheduler.advance(0.1);
    EXPECT_EQ(ticks, 2);
    // A timer invalidated under the alert does not fire afterwards.
    platform::modal::enter();
    scheduler.advance(0.1);
    // The handle is const, so a copy is invalidated; copies refer to the same timer.
    platform::Timer(repeating).invalidate();
    platform::modal::leave();
    EXPECT_EQ(ticks, 2);
}
