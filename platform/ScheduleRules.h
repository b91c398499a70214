// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PropertyList.h"

#include <QDateTime>
#include <QTimeZone>

#include <optional>

// Arithmetic of the maintenance schedule in local time, shared by the settings page that stores a schedule
// and the schedule helper that runs it. Everything takes the time zone, so a zone with daylight saving can
// be tested whatever zone the machine has.
namespace platform::schedule {

enum class Kind { None, Daily, RunOnce, Weekly };

struct Schedule
{
    Kind kind = Kind::None;
    QDateTime moment; // DPValue: time of day (Daily), weekday and time (Weekly), the moment (RunOnce)
    bool operator==(const Schedule &other) const { return kind == other.kind && moment == other.moment; }
};

// "ScheduleType" and "DPValue" of a dictionary; Kind::None when either is missing or unknown.
Schedule fromDictionary(const Dictionary &dictionary);
QString kindName(Kind kind);
// The schedule the helper runs: the schedule file's; without that file, a daily or weekly schedule of the
// results store (its run-once moment is not kept up to date there).
Schedule watched(const std::optional<Dictionary> &scheduleFile,
                 const std::optional<Dictionary> &resultsStore);

// The moment the clocks of zone show time on date. A time skipped by a change to daylight saving becomes
// the first moment after the gap; a time that occurs twice is its first occurrence.
QDateTime localMoment(const QDate &date, const QTime &time, const QTimeZone &zone);

// The latest slot (due moment) of the schedule at or before `at`; none when there is none.
std::optional<QDateTime> latestSlotAtOrBefore(const Schedule &schedule, const QDateTime &at,
                                              const QTimeZone &zone);
// The first slot after `at`; none when there is none.
std::optional<QDateTime> nextSlotAfter(const Schedule &schedule, const QDateTime &at, const QTimeZone &zone);

// The next moment after `now` that falls on the ISO weekday (1 Monday .. 7 Sunday) at time.
QDateTime nextWeekdayAt(int isoWeekday, const QTime &time, const QDateTime &now, const QTimeZone &zone);

} // namespace platform::schedule
