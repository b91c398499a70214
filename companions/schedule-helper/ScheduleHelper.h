// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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
// Every slot runs at most once: the last slot run is recorded in a file of the helper's own, so setting the
// clock back or restarting never repeats one. A slot missed while the machine slept or was off still runs
// when it is less than an hour late; later ones are skipped. Slots before the helper first saw the schedule
// do not count: saving a daily time that has already passed today starts nothing until tomorrow.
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

    // Looks at once, then again at the next slot and at least every minute.
    void start();
    // One look at the schedule and the clock. Also the answer to a wake, a clock change or a changed file.
    void check();

    static constexpr qint64 maximumLateness = 3600; // seconds
    static constexpr double checkInterval = 60;     // seconds

    // What check() found (tests and the log).
    enum class Outcome { NothingDue, Ran, SkippedLate };
    Outcome lastOutcome() const { return lastOutcome_; }
    std::optional<QDateTime> nextDue() const { return nextDue_; }

private:
    struct Record
    {
        platform::schedule::Schedule seen;
        QDateTime seenAt;   // when the helper first saw that schedule
        QDateTime lastSlot; // the last slot handled (run or skipped)
    };
    platform::schedule::Schedule readSchedule() const;
    Record readRecord() const;
    void writeRecord(const Record &record) const;
    void requestRun();
    void arm(const QDateTime &now);
    QString dataFile(QLatin1String name) const;

    platform::Scheduler &scheduler_;
    const platform::Clock &clock_;
    platform::Workspace &workspace_;
    Paths paths_;
    QTimeZone zone_;
    platform::Timer timer_;
    std::optional<platform::schedule::Schedule> logged_;
    std::optional<QDateTime> nextDue_;
    Outcome lastOutcome_ = Outcome::NothingDue;
};
