// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Scheduler.h"

#include <QString>

#include <functional>
#include <mutex>
#include <optional>

// Work nobody waits for (the automatic runs): it yields the disk and the processor to what the user is doing.
namespace engine::background {

struct Priority
{
    int nice = 0;
    int ioClass = 0; // IOPRIO_CLASS_*: 0 none (follows the CPU priority), 1 real time, 2 best effort, 3 idle
};

// The calling thread's own priorities (they are per thread on Linux).
Priority currentThread();

// Runs work on a thread of its own at idle I/O priority and the lowest CPU priority (nice 19), and waits
// for it. Threads the work starts (the walker's) inherit both. The calling thread keeps its own: an
// ordinary user can lower a thread's priority but never raise it back, so a later run the user starts,
// on the caller's thread, runs as before.
void run(const std::function<void()> &work);

// How busy the disks are: the "some" line of /proc/pressure/io, the share of time in which at least one
// task waited for I/O, and the disks' own time spent reading (/proc/diskstats). A reader whose waits the
// pressure figures miss (direct I/O on some virtual disks) shows in the second; a run's own aftermath
// (journal commits, write-back, discards of freed blocks) never does, as it only writes.
struct Pressure
{
    double avg10 = 0;       // percent, over the last ten seconds
    qint64 totalMicros = 0; // time waited since boot
    qint64 readMillis = 0;  // time the disks spent reading since boot, summed over their requests
};
std::optional<Pressure> parsePressure(const QByteArray &text);
// The time spent reading, summed over the lines (a partition's reads count with its disk's too, which
// only makes a run yield sooner); none without a line that reads as one.
std::optional<qint64> parseDiskReads(const QByteArray &text);
// Reads the pressure file (no value without one: a kernel without pressure stall information) and the disk
// statistics (0 without them).
std::optional<Pressure> readPressure(const QString &file, const QString &diskStats = QString());

// Slows work between batches while others are busy. Every few batches it looks at the pressure; when the
// last ten seconds were busier than the threshold, or the disks read more than that share of the time
// since the last look, it waits a step and measures how much others waited or read meanwhile (the run
// itself waits for nothing and reads nothing then). While they were busy the run goes on at a paced rate,
// one batch per busyGap, and looks again every second; once they are quiet it works at its own pace. A run
// that is itself the cause is held for one step only, and looked at again a second later. The pauses of a
// whole run never add up to more than maxPause: a run that would be stretched further finishes at its own
// pace.
class Pacer
{
public:
    struct Options
    {
        double threshold = 10;  // percent of time with a task waiting for I/O, or with the disks reading
        double step = 0.25;     // seconds
        double busyGap = 1;     // seconds from one batch to the next while others are busy
        double maxPause = 1800; // seconds, for the whole run
        double lookEvery = 1;   // seconds between looks
        int batchesPerLook = 8; // calls of pace() between looks while nobody was busy
    };
    using Source = std::function<std::optional<Pressure>()>;

    Pacer(platform::Scheduler &scheduler, Source pressure, Options options);
    Pacer(platform::Scheduler &scheduler, Source pressure) : Pacer(scheduler, std::move(pressure), Options())
    {
    }

    // From any thread, between batches. Blocks while others are busy.
    void pace();
    double paused() const;

private:
    void hold(double seconds);
    void look();

    platform::Scheduler &scheduler_;
    Source pressure_;
    Options options_;
    mutable std::mutex mutex_;
    int calls_ = 0;
    double paused_ = 0;
    QDateTime quietUntil_;
    QDateTime pacedUntil_; // others were busy at the last look: batches are spaced until then
    QDateTime lastBatch_;
    std::optional<Pressure> lastLook_;
    QDateTime lastLookAt_;
};

} // namespace engine::background
