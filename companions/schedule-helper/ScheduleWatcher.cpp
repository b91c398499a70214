/*
 * Turns a saved one-time, daily or weekly schedule into a flag file. A repeating timer calls
 * check(), which works out the latest run at or before now and creates the flag when that run lies
 * after the previous look. The time of that look starts at construction and is kept in memory
 * only.
 */
#include "ScheduleWatcher.h"

#include "platform/PropertyList.h"

#include <QDebug>
#include <QFile>

ScheduleWatcher::ScheduleWatcher(platform::Scheduler &scheduler, QString dataDirectory)
    : scheduler_(scheduler), dataDirectory_(std::move(dataDirectory)), lastChecked_(scheduler.now())
{
}

void ScheduleWatcher::start(double period)
{
    timer_ = scheduler_.every(period, [this] { check(); });
}

std::optional<QDateTime> ScheduleWatcher::latestRunAtOrBefore(const QString &type, const QDateTime &moment,
                                                              const QDateTime &at)
{
    if (!moment.isValid())
        return std::nullopt;
    const QDateTime local = moment.toLocalTime();
    if (type == QLatin1String("RunOnce"))
        return local <= at ? std::optional<QDateTime>(local) : std::nullopt;
    if (type == QLatin1String("Daily")) {
        // Today's run if its time has come, else yesterday's: at 08:00 a 09:00 schedule gives
        // yesterday 09:00.
        QDateTime run(at.date(), local.time());
        if (run > at)
            run = QDateTime(at.date().addDays(-1), local.time());
        return run;
    }
    if (type == QLatin1String("Weekly")) {
        // Days back to the scheduled weekday, 0 to 6: on a Monday (1), a Friday (5) schedule gives
        // (1 - 5 + 7) % 7 = 3.
        const int back = (at.date().dayOfWeek() - local.date().dayOfWeek() + 7) % 7;
        QDateTime run(at.date().addDays(-back), local.time());
        if (run > at)
            run = run.addDays(-7);
        return run;
    }
    return std::nullopt;
}

void ScheduleWatcher::check()
{
    const QDateTime now = scheduler_.now();
    const QDateTime since = lastChecked_;
    lastChecked_ = now;
    const auto schedule = platform::plist::readDictionary(dataDirectory_ + QStringLiteral("/shedule.plist"));
    if (!schedule)
        return;
    const auto run = latestRunAtOrBefore(schedule->string(QStringLiteral("ScheduleType")),
                                         schedule->value(QStringLiteral("DPValue")).toDateTime(), now);
    // A run exactly at the previous look was already counted by it, so only a later one passes.
    if (!run || *run <= since)
        return;
    QFile flag(dataDirectory_ + QStringLiteral("/autoSchedule.dat"));
    if (flag.open(QIODevice::WriteOnly)) {
        ++flagsWritten_;
        qInfo().noquote() << "Scheduled maintenance due at" << run->toString(Qt::ISODate);
    }
}
