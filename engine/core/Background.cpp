// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/Background.h"

#include <QFile>

#include <linux/ioprio.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>

namespace engine::background {

namespace {

// Runs work at idle I/O and nice 19 on a thread of its own, and spaces batches out while other
// tasks need the disks. The parsers turn kernel text into figures, and readPressure joins them
// into the kind of sample a Pacer asks its source for. pace() decides under one mutex whether to
// call look(), which measures during a short pause and may set a quiet or a paced deadline. Both
// pause through hold(), which draws on one budget for the whole run.
int ioprioGet()
{
    return int(syscall(SYS_ioprio_get, IOPRIO_WHO_PROCESS, 0));
}

void lowerThisThread()
{
    // Both are per thread for "who" 0 and a thread id: the rest of the process stays as it is.
    syscall(SYS_ioprio_set, IOPRIO_WHO_PROCESS, 0, IOPRIO_PRIO_VALUE(IOPRIO_CLASS_IDLE, 0));
    setpriority(PRIO_PROCESS, id_t(gettid()), 19);
}

} // namespace

Priority currentThread()
{
    Priority p;
    errno = 0;
    p.nice = getpriority(PRIO_PROCESS, id_t(gettid()));
    const int io = ioprioGet();
    p.ioClass = io < 0 ? 0 : int(IOPRIO_PRIO_CLASS(io));
    return p;
}

void run(const std::function<void()> &work)
{
    std::exception_ptr failure;
    try {
        std::thread worker([&] {
            lowerThisThread();
            try {
                work();
            } catch (...) {
                // An exception leaving a thread's function would end the process, so it is carried
                // over to the caller.
                failure = std::current_exception();
            }
        });
        worker.join();
    } catch (const std::system_error &) {
        // No thread to be had: the work is done all the same, at the caller's priority.
        work();
    }
    // Rethrown outside the try: a system_error from work itself would otherwise pass for a failed
    // thread start, and work would run twice.
    if (failure)
        std::rethrow_exception(failure);
}

std::optional<Pressure> parsePressure(const QByteArray &text)
{
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.value(0) != "some")
            continue;
        Pressure p;
        bool avg = false, total = false;
        for (const QByteArray &field : fields) {
            if (field.startsWith("avg10="))
                p.avg10 = field.mid(6).toDouble(&avg);
            else if (field.startsWith("total="))
                p.totalMicros = field.mid(6).toLongLong(&total);
        }
        // Both figures must have parsed; a line with one missing or malformed gives no sample.
        if (avg && total)
            return p;
    }
    return std::nullopt;
}

std::optional<qint64> parseDiskReads(const QByteArray &text)
{
    // major minor name reads merged sectors milliseconds-reading ...
    std::optional<qint64> total;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        bool ok = false;
        // Field 6 is the milliseconds spent reading; shorter lines, the empty last one included,
        // leave ok false and add nothing.
        const qint64 millis = fields.size() >= 7 ? fields[6].toLongLong(&ok) : 0;
        if (ok)
            total = total.value_or(0) + millis;
    }
    return total;
}

std::optional<Pressure> readPressure(const QString &file, const QString &diskStats)
{
    QFile f(file);
    if (file.isEmpty() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<Pressure> p = parsePressure(f.read(4096));
    QFile disks(diskStats);
    if (p && !diskStats.isEmpty() && disks.open(QIODevice::ReadOnly))
        p->readMillis = parseDiskReads(disks.readAll()).value_or(0);
    return p;
}

Pacer::Pacer(platform::Scheduler &scheduler, Source pressure, Options options)
    : scheduler_(scheduler), pressure_(std::move(pressure)), options_(options)
{
}

void Pacer::hold(double seconds)
{
    // Cuts the pause to what is left of the budget: with 1799.9 of 1800 seconds used, a 0.25
    // second step becomes 0.1.
    seconds = std::min(seconds, options_.maxPause - paused_);
    if (seconds <= 0)
        return;
    scheduler_.pause(seconds);
    paused_ += seconds;
}

void Pacer::pace()
{
    // Held through the pauses too, so the gap applies to all the walking threads together, not to
    // each.
    std::lock_guard lock(mutex_);
    if (paused_ >= options_.maxPause)
        return;
    const bool paced = pacedUntil_.isValid();
    if (!paced || scheduler_.now() >= pacedUntil_) {
        // An expired paced period leads to a look at once; otherwise batchesPerLook calls must
        // pass first.
        if (++calls_ < options_.batchesPerLook && !paced)
            return;
        calls_ = 0;
        // Cleared so that a valid value after look() means others were found busy just now.
        pacedUntil_ = QDateTime();
        if (quietUntil_.isValid() && scheduler_.now() < quietUntil_)
            return;
        look();
        if (!pacedUntil_.isValid()) {
            lastBatch_ = QDateTime();
            return;
        }
    }
    // Others are busy: one batch per gap, the measuring steps included (a clock set back waits no longer).
    hold(options_.busyGap - double(std::max<qint64>(0, lastBatch_.msecsTo(scheduler_.now()))) / 1000);
    lastBatch_ = scheduler_.now();
}

void Pacer::look()
{
    const std::optional<Pressure> before = pressure_();
    if (!before)
        return;
    const QDateTime start = scheduler_.now();
    // Reads since the last look: the run's own among them, so only a reason to measure.
    bool reading = false;
    // 60 ms of reading in 500 ms is 12 percent, above the default 10. The first look has nothing
    // to compare with, and a clock that stood still or went back is skipped.
    if (lastLook_ && lastLookAt_.msecsTo(start) > 0)
        reading =
            100.0 * double(before->readMillis - lastLook_->readMillis) / double(lastLookAt_.msecsTo(start)) >
            options_.threshold;
    lastLook_ = before;
    lastLookAt_ = start;
    if (before->avg10 <= options_.threshold && !reading)
        return;
    const double paused = paused_;
    hold(options_.step);
    // The pause really taken, which the budget may have shortened; the shares below are divided by
    // it.
    const double step = paused_ - paused;
    const std::optional<Pressure> after = pressure_();
    if (!after || step <= 0)
        return;
    // With a 0.25 second step, 50000 microseconds waited are 20 percent.
    const double waited = 100.0 * double(after->totalMicros - before->totalMicros) / (step * 1e6);
    const double read = 100.0 * double(after->readMillis - before->readMillis) / (step * 1e3);
    const QDateTime until = scheduler_.now().addMSecs(qint64(options_.lookEvery * 1000));
    if (waited <= options_.threshold && read <= options_.threshold) {
        // The pressure was this run's own, or is over: work on, and look again a while later.
        quietUntil_ = until;
        return;
    }
    pacedUntil_ = until;
    // The first gap counts from the start of the look, so a 0.25 second step leaves 0.75 of a one
    // second gap.
    if (!lastBatch_.isValid())
        lastBatch_ = start;
}

double Pacer::paused() const
{
    std::lock_guard lock(mutex_);
    return paused_;
}

} // namespace engine::background
