// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScheduleRules.h"

#include "contract/ResultsStore.h"

namespace platform::schedule {

namespace {
// Turns a stored schedule into concrete due moments in a given time zone. fromDictionary and
// watched produce a Schedule; latestSlotAtOrBefore and nextSlotAfter walk the calendar days around
// a reference moment and ask slotOn for each day's slot, which localMoment maps from a clock
// reading to a real moment. No state is kept between calls: the reference moment and the zone are
// arguments.
constexpr qint64 kHalfDay = 12 * 3600;

QTime wallTime(const QTime &time)
{
    // Slots are whole seconds, as the stored dates are.
    return QTime(time.hour(), time.minute(), time.second());
}

QDateTime inZone(const QDateTime &moment, const QTimeZone &zone)
{
    return moment.toTimeZone(zone);
}

// The slot of the schedule on one local calendar day, none when the schedule has none that day.
std::optional<QDateTime> slotOn(const Schedule &s, const QDate &day, const QTimeZone &zone)
{
    // Weekday and time are read in zone, not as stored: Monday 23:30 UTC is a Tuesday 00:30 slot
    // at UTC+1.
    const QDateTime local = inZone(s.moment, zone);
    switch (s.kind) {
    case Kind::Daily:
        return localMoment(day, wallTime(local.time()), zone);
    case Kind::Weekly:
        if (day.dayOfWeek() != local.date().dayOfWeek())
            return std::nullopt;
        return localMoment(day, wallTime(local.time()), zone);
    case Kind::RunOnce:
    case Kind::None:
        break;
    }
    return std::nullopt;
}
} // namespace

Schedule fromDictionary(const Dictionary &dictionary)
{
    const QString type = dictionary.string(contract::store::scheduleType);
    const QVariant date = dictionary.value(contract::store::dpValue);
    Schedule s;
    // Returning early keeps kind at None, so any other kind comes with a valid moment.
    if (date.userType() != QMetaType::QDateTime || !date.toDateTime().isValid())
        return s;
    s.moment = date.toDateTime();
    if (type == QLatin1String("Daily"))
        s.kind = Kind::Daily;
    else if (type == QLatin1String("RunOnce"))
        s.kind = Kind::RunOnce;
    else if (type == QLatin1String("Weekly"))
        s.kind = Kind::Weekly;
    else
        s.moment = QDateTime();
    return s;
}

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Daily:
        return QStringLiteral("Daily");
    case Kind::RunOnce:
        return QStringLiteral("RunOnce");
    case Kind::Weekly:
        return QStringLiteral("Weekly");
    case Kind::None:
        break;
    }
    // fromDictionary matches this text to no type, so it reads back as Kind::None.
    return QStringLiteral(" ");
}

QDateTime localMoment(const QDate &date, const QTime &time, const QTimeZone &zone)
{
    const QDateTime wall(date, time, Qt::UTC); // the clock reading, taken as if it were UTC
    // The offsets in force half a day before and after cover every reading of that day.
    const int before = zone.offsetFromUtc(wall.addSecs(-kHalfDay));
    const int after = zone.offsetFromUtc(wall.addSecs(kHalfDay));
    std::optional<QDateTime> first;
    // An offset counts only if the zone really uses it at the resulting moment. When clocks go
    // back from UTC+2 to UTC+1 at 01:00 UTC, 02:30 fits both 00:30 and 01:30 UTC, and the earlier
    // is kept.
    for (const int offset : {before, after}) {
        const QDateTime utc = wall.addSecs(-offset);
        if (zone.offsetFromUtc(utc) == offset && (!first || utc < *first))
            first = utc;
    }
    if (first)
        return first->toTimeZone(zone);
    // A gap: the clocks jumped over this reading; the first moment after it is the jump itself.
    const QTimeZone::OffsetData jump = zone.nextTransition(wall.addSecs(-before - kHalfDay));
    // With a jump from UTC+1 to UTC+2 at 01:00 UTC, 02:30 fits neither offset and becomes 03:00.
    // If no transition is found, the earlier offset is applied.
    return jump.atUtc.isValid() ? jump.atUtc.toTimeZone(zone) : wall.addSecs(-before).toTimeZone(zone);
}

Schedule watched(const std::optional<Dictionary> &scheduleFile, const std::optional<Dictionary> &resultsStore)
{
    // A schedule file that is present decides alone, even when it yields Kind::None.
    if (scheduleFile)
        return fromDictionary(*scheduleFile);
    const Schedule stored = resultsStore ? fromDictionary(*resultsStore) : Schedule();
    return stored.kind == Kind::RunOnce ? Schedule() : stored;
}

std::optional<QDateTime> latestSlotAtOrBefore(const Schedule &schedule, const QDateTime &at,
                                              const QTimeZone &zone)
{
    if (schedule.kind == Kind::RunOnce) {
        const QDateTime once = inZone(schedule.moment, zone);
        return once <= at ? std::optional<QDateTime>(once) : std::nullopt;
    }
    if (schedule.kind == Kind::None)
        return std::nullopt;
    const QDate today = inZone(at, zone).date();
    // A slot pushed past midnight by a gap could belong to the day before; eight days cover a week.
    for (int back = -1; back <= 8; ++back) {
        // Days run backwards from tomorrow, so the first slot not after `at` is the latest. For a
        // weekly Monday 11:00 slot asked on Monday 10:00, back = 7 finds last week's.
        const auto slot = slotOn(schedule, today.addDays(-back), zone);
        if (slot && *slot <= at)
            return slot;
    }
    return std::nullopt;
}

std::optional<QDateTime> nextSlotAfter(const Schedule &schedule, const QDateTime &at, const QTimeZone &zone)
{
    if (schedule.kind == Kind::RunOnce) {
        const QDateTime once = inZone(schedule.moment, zone);
        return once > at ? std::optional<QDateTime>(once) : std::nullopt;
    }
    if (schedule.kind == Kind::None)
        return std::nullopt;
    const QDate today = inZone(at, zone).date();
    // Starts at yesterday, whose slot a gap may have pushed past midnight.
    for (int ahead = -1; ahead <= 8; ++ahead) {
        const auto slot = slotOn(schedule, today.addDays(ahead), zone);
        // Strictly later, so passing in a slot yields the following one.
        if (slot && *slot > at)
            return slot;
    }
    return std::nullopt;
}

QDateTime nextWeekdayAt(int isoWeekday, const QTime &time, const QDateTime &now, const QTimeZone &zone)
{
    const QDate today = inZone(now, zone).date();
    // Day 7 is needed when today is the weekday but the time has passed.
    for (int ahead = 0; ahead <= 7; ++ahead) {
        const QDate day = today.addDays(ahead);
        if (day.dayOfWeek() != isoWeekday)
            continue;
        const QDateTime slot = localMoment(day, wallTime(time), zone);
        if (slot > now)
            return slot;
    }
    // An isoWeekday outside 1 to 7 matches no day and ends here, one week from today.
    return localMoment(today.addDays(7), wallTime(time), zone);
}

} // namespace platform::schedule
