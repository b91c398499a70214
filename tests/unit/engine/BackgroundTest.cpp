// SPDX-License-Identifier: GPL-3.0-or-later
// Automatic runs yield to the user: idle disk and lowest processor priority on threads of their own (the
// walker's included), the caller's thread as it was; pauses while the disks are busy, within a bound.
#include "EngineFixture.h"

#include "engine/core/Background.h"
#include "platform/Scheduler.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>

using engine::background::Pacer;
using engine::background::Pressure;

TEST(Background, WorkRunsAtIdlePriorityOnThreadsOfItsOwnAndTheCallerKeepsItsOwn)
{
    EngineFixture f;
    for (int d = 0; d < 8; ++d)
        for (int i = 0; i < 50; ++i)
            f.file(QStringLiteral(".cache/d%1/f%2").arg(d).arg(i));
    const engine::background::Priority before = engine::background::currentThread();
    std::mutex m;
    std::map<pid_t, engine::background::Priority> seen;
    engine::RunControl control;
    control.threads = 4;
    control.hook = [&](engine::WalkHookPoint point, int, const char *) {
        if (point != engine::WalkHookPoint::BeforeUnlink)
            return;
        std::lock_guard lock(m);
        seen.emplace(gettid(), engine::background::currentThread());
    };
    qint64 removed = 0;
    engine::background::run([&] { removed = f.clean(engine::Item::Junk, control).count; });

    EXPECT_EQ(removed, 400);
    ASSERT_FALSE(seen.empty());
    for (const auto &[thread, priority] : seen) {
        EXPECT_NE(thread, gettid());
        EXPECT_EQ(priority.nice, 19);
        EXPECT_EQ(priority.ioClass, 3); // IOPRIO_CLASS_IDLE
    }
    const engine::background::Priority after = engine::background::currentThread();
    EXPECT_EQ(after.nice, before.nice);
    EXPECT_EQ(after.ioClass, before.ioClass);
}

TEST(Background, AFailureInTheWorkReachesTheCaller)
{
    EXPECT_THROW(engine::background::run([] { throw std::runtime_error("x"); }), std::runtime_error);
}

TEST(Background, TheWalkerPacesBetweenBatches)
{
    EngineFixture f;
    for (int i = 0; i < 3000; ++i)
        f.file(QStringLiteral(".cache/many/f%1").arg(i));
    std::atomic<int> paces{0};
    engine::RunControl control;
    control.pace = [&] { ++paces; };
    EXPECT_EQ(f.clean(engine::Item::Junk, control).count, 3000);
    EXPECT_GE(paces.load(), 3000 / 256);
}

TEST(Background, PressureIsReadAsTheKernelWritesIt)
{
    const auto p =
        engine::background::parsePressure("some avg10=12.50 avg60=3.00 avg300=0.71 total=123456789\n"
                                          "full avg10=1.00 avg60=0.10 avg300=0.00 total=4567\n");
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->avg10, 12.5);
    EXPECT_EQ(p->totalMicros, 123456789);
    EXPECT_FALSE(engine::background::parsePressure("full avg10=1.00 avg60=0.10 avg300=0.00 total=4567\n"));
    EXPECT_FALSE(engine::background::parsePressure("some avg10=x total=1\n"));
    EXPECT_FALSE(engine::background::readPressure(QString()));
    EXPECT_EQ(engine::background::parseDiskReads(" 253  0 vda 268692 1 262064682 400 384599 3 66183240 9\n"
                                                 "   7  0 loop0 12 0 24 5 0 0 0 0\n"),
              405);
    EXPECT_FALSE(engine::background::parseDiskReads("no disks\n"));
    if (QFile::exists("/proc/pressure/io")) {
        EXPECT_TRUE(engine::background::readPressure("/proc/pressure/io", "/proc/diskstats"));
    }
}

namespace {

// Others wait for the disk, or it reads for them, this share of the time (0 to 1) as the virtual clock
// runs, until busyUntil seconds; the ten-second average says avg10. ownReads: what the run itself read.
struct Disk
{
    platform::VirtualScheduler clock;
    double othersWaiting = 0;
    double othersReading = 0;
    double busyUntil = 1e9;
    double avg10 = 0;
    qint64 ownReads = 0;
    std::optional<Pressure> read() const
    {
        const double busy = std::min(clock.elapsed(), busyUntil);
        return Pressure{avg10, qint64(busy * othersWaiting * 1e6),
                        qint64(busy * othersReading * 1e3) + ownReads};
    }
    Pacer::Source source()
    {
        return [this] { return read(); };
    }
};

} // namespace

TEST(Background, PacerSpacesBatchesWhileOthersAreBusyAndWorksOnOnceTheyStop)
{
    Disk disk;
    disk.avg10 = 60;
    disk.othersWaiting = 0.6;
    disk.busyUntil = 100;
    Pacer::Options options;
    Pacer pacer(disk.clock, disk.source(), options);
    for (int i = 0; i < options.batchesPerLook - 1; ++i)
        pacer.pace();
    EXPECT_DOUBLE_EQ(pacer.paused(), 0); // it looks only every few batches
    pacer.pace();                        // a step to measure, the rest of a gap to wait
    EXPECT_DOUBLE_EQ(pacer.paused(), options.busyGap);
    // Busy others: one batch per gap, the measuring steps included, for as long as they are busy.
    int batches = 0;
    while (disk.clock.elapsed() < 100) {
        pacer.pace();
        ++batches;
    }
    EXPECT_NEAR(batches, 100 / options.busyGap, 2);
    EXPECT_NEAR(pacer.paused(), 100, options.step);

    // Quiet again: after one more look the work goes on without waiting.
    for (int i = 0; i < 3; ++i)
        pacer.pace();
    const double paused = pacer.paused();
    for (int i = 0; i < 1000; ++i)
        pacer.pace();
    EXPECT_DOUBLE_EQ(pacer.paused(), paused);
}

TEST(Background, PacerSeesAReaderThePressureFiguresMiss)
{
    Disk disk;
    disk.othersReading = 0.7; // its waits are not in the pressure figures (avg10 0), the disk's reads are
    Pacer::Options options;
    Pacer pacer(disk.clock, disk.source(), options);
    for (int i = 0; i < 10 * options.batchesPerLook; ++i) // the first look has no reads to go by
        pacer.pace();
    EXPECT_DOUBLE_EQ(pacer.paused(), 0);
    disk.clock.pause(options.lookEvery); // the run works on for a second, the reader reads
    int batches = 0;
    while (disk.clock.elapsed() < 20) {
        pacer.pace();
        ++batches;
    }
    // The batches before the next look at their own pace, then one per gap.
    EXPECT_NEAR(batches, options.batchesPerLook - 1 + (20 - options.lookEvery) / options.busyGap, 2);
}

TEST(Background, PacerStretchesARunNoMoreThanItsBound)
{
    Disk disk;
    disk.avg10 = 60;
    disk.othersWaiting = 0.6; // busy for ever
    Pacer::Options options;
    options.maxPause = 30;
    Pacer pacer(disk.clock, disk.source(), options);
    for (int i = 0; i < 1000; ++i)
        pacer.pace();
    EXPECT_DOUBLE_EQ(pacer.paused(), 30);
    EXPECT_DOUBLE_EQ(disk.clock.elapsed(), 30);
    EXPECT_EQ(Pacer::Options().maxPause, 1800); // the bound the documentation gives
}

TEST(Background, PacerHeldByItsOwnRunWaitsOneStepAndLooksAgainLater)
{
    Disk disk;
    disk.avg10 = 60;        // the last ten seconds were busy ...
    disk.othersWaiting = 0; // ... with this run's own waits: nobody waits while it pauses
    Pacer::Options options;
    Pacer pacer(disk.clock, disk.source(), options);
    for (int i = 0; i < 10 * options.batchesPerLook; ++i)
        pacer.pace();
    EXPECT_DOUBLE_EQ(pacer.paused(), options.step);
    disk.clock.pause(options.lookEvery); // the run works on for a second
    for (int i = 0; i < options.batchesPerLook; ++i)
        pacer.pace();
    EXPECT_DOUBLE_EQ(pacer.paused(), 2 * options.step);

    // Its own reads while it works: one step to see nobody else reads, then on.
    disk.avg10 = 0;
    disk.clock.pause(options.lookEvery);
    disk.ownReads += 900; // most of that second
    for (int i = 0; i < options.batchesPerLook; ++i)
        pacer.pace();
    EXPECT_DOUBLE_EQ(pacer.paused(), 3 * options.step);
}

TEST(Background, PacerWithoutPressureOrBelowTheThresholdNeverWaits)
{
    for (const std::optional<double> avg10 : {std::optional<double>(), std::optional<double>(9.99)}) {
        platform::VirtualScheduler clock;
        Pacer pacer(clock, [&]() -> std::optional<Pressure> {
            if (!avg10)
                return std::nullopt;
            return Pressure{*avg10, qint64(clock.elapsed() * 1e6)};
        });
        for (int i = 0; i < 1000; ++i)
            pacer.pace();
        EXPECT_DOUBLE_EQ(pacer.paused(), 0);
    }
}
