// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FolderWatch.h"
#include "LogOnce.h"
#include "RetryingWrite.h"

#include "platform/ScheduleRules.h"
#include "platform/Scheduler.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace platform {
class Workspace;
}

// Runs the saved maintenance schedule: reads "shedule.plist" (and, when that is missing, the schedule keys of
// the results store), decides when a slot is due, and asks the window for the run by leaving
// "autoSchedule.dat". A window that is not running is started first, marked as started by the helper.
//
// Every slot runs at most once: the helper remembers the last slot it handled, in memory and in a record of
// its own, so setting the clock back or restarting never repeats one, and neither does a record that cannot
// be written (it is tried again while it fails). A slot missed while the machine slept or was off still runs
// when it is less than an hour late; every other slot missed is skipped and logged. Slots before the helper
// first saw the schedule do not count: saving a daily time that has already passed today starts nothing
// until tomorrow.
class ScheduleHelper
{
public:
    struct Paths
    {
        QString dataDirectory;
        QString windowBundle; // the window's bundle, started when it is not running
    };
    ScheduleHelper(platform::Scheduler &scheduler, const platform::Clock &clock,
                   platform::Workspace &workspace, Paths paths, QTimeZone zone = QTimeZone::systemTimeZone());
    ~ScheduleHelper();
    ScheduleHelper(const ScheduleHelper &) = delete;
    ScheduleHelper &operator=(const ScheduleHelper &) = delete;

    // Clears what an interrupted write left, watches the schedule, and looks at once, then again at the next
    // slot and at least every minute.
    void start();
    // One look at the schedule and the clock. Also the answer to a wake, a clock change or a changed file.
    void check();
    // What the data directory's watch reports (tests call it as the watch would).
    FolderWatch &watch() { return watch_; }

    static constexpr qint64 maximumLateness = 3600; // seconds
    static constexpr double checkInterval = 60;     // seconds
    static constexpr int skippedSlotsLogged = 20;   // after a long jump: one line each, the rest in one

    // What check() found (tests and the log).
    enum class Outcome { NothingDue, Ran, SkippedLate };
    Outcome lastOutcome() const { return lastOutcome_; }
    std::optional<QDateTime> nextDue() const { return nextDue_; }
    int checks() const { return checks_; }

private:
    struct Record
    {
        platform::schedule::Schedule seen;
        QDateTime seenAt;   // when the helper first saw that schedule
        QDateTime lastSlot; // the last slot handled (run or skipped)
    };
    platform::schedule::Schedule readSchedule();
    std::optional<platform::Dictionary> read(QLatin1String name, qint64 maxBytes);
    Record readRecord();
    QString writeRecord() const;
    QString createFlag();
    void requestRun();
    void logSkipped(const QDateTime &first, const QDateTime &last) const;
    void arm(const QDateTime &now);
    QString dataFile(QLatin1String name) const;

    platform::Scheduler &scheduler_;
    const platform::Clock &clock_;
    platform::Workspace &workspace_;
    Paths paths_;
    QTimeZone zone_;
    platform::Timer timer_;
    std::optional<Record> record_;      // what was done, whether or not its record could be written
    std::optional<QDateTime> flagSlot_; // the slot whose flag is still to be created
    std::optional<platform::schedule::Schedule> logged_;
    std::optional<QDateTime> nextDue_;
    Outcome lastOutcome_ = Outcome::NothingDue;
    int checks_ = 0;
    RetryingWrite recordWrite_, flagWrite_;
    FolderWatch watch_;
    LogOnce log_;
};
