#pragma once

#include "platform/Scheduler.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Watches the saved maintenance schedule ("shedule.plist") and leaves the flag "autoSchedule.dat" in the
// data directory each time a run comes due. Runs missed while the helper was not running are not made up.
class ScheduleWatcher
{
public:
    ScheduleWatcher(platform::Scheduler &scheduler, QString dataDirectory);
    void start(double period = 1.0);
    // One look at the clock and the schedule.
    void check();

    // The latest moment of the schedule at or before `at`; none when there is none.
    static std::optional<QDateTime> latestRunAtOrBefore(const QString &type, const QDateTime &moment,
                                                        const QDateTime &at);
    int flagsWritten() const { return flagsWritten_; }

private:
    platform::Scheduler &scheduler_;
    QString dataDirectory_;
    QDateTime lastChecked_;
    platform::Timer timer_;
    int flagsWritten_ = 0;
};
