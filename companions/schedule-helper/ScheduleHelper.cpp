// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScheduleHelper.h"

#include "contract/DataFiles.h"
#include "contract/Identifiers.h"
#include "contract/ResultsStore.h"
#include "platform/PropertyList.h"
#include "platform/Workspace.h"

#include <QDebug>
#include <QDir>
#include <QFile>

using namespace platform;

namespace {
const QString kType = contract::store::scheduleType;
const QString kMoment = contract::store::dpValue;
const QString kSeenAt = QStringLiteral("SeenAt");
const QString kLastSlot = QStringLiteral("LastSlot");

QDateTime dateOf(const Dictionary &d, const QString &key)
{
    const QVariant v = d.value(key);
    return v.userType() == QMetaType::QDateTime ? v.toDateTime() : QDateTime();
}

QString describe(const QDateTime &moment, const QTimeZone &zone)
{
    return moment.toTimeZone(zone).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss t"));
}
} // namespace

ScheduleHelper::ScheduleHelper(Scheduler &scheduler, const Clock &clock, Workspace &workspace, Paths paths,
                               QTimeZone zone)
    : scheduler_(scheduler), clock_(clock), workspace_(workspace), paths_(std::move(paths)),
      zone_(std::move(zone))
{
}

ScheduleHelper::~ScheduleHelper()
{
    timer_.invalidate();
}

void ScheduleHelper::start()
{
    check();
}

QString ScheduleHelper::dataFile(QLatin1String name) const
{
    return paths_.dataDirectory + QLatin1Char('/') + name;
}

schedule::Schedule ScheduleHelper::readSchedule() const
{
    if (const auto file = plist::readDictionary(dataFile(contract::files::schedule)))
        return schedule::fromDictionary(*file);
    // Without the schedule file the results store still holds a daily or weekly schedule; its run-once
    // moment is not kept up to date there.
    const auto store = plist::readDictionary(dataFile(contract::files::resultsStore));
    const schedule::Schedule stored = store ? schedule::fromDictionary(*store) : schedule::Schedule();
    return stored.kind == schedule::Kind::RunOnce ? schedule::Schedule() : stored;
}

ScheduleHelper::Record ScheduleHelper::readRecord() const
{
    Record r;
    const auto d = plist::readDictionary(dataFile(contract::files::scheduleHelperRecord));
    if (!d)
        return r;
    r.seen = schedule::fromDictionary(*d);
    r.seenAt = dateOf(*d, kSeenAt);
    r.lastSlot = dateOf(*d, kLastSlot);
    return r;
}

void ScheduleHelper::writeRecord(const Record &r) const
{
    Dictionary d;
    d.set(kType, schedule::kindName(r.seen.kind));
    d.set(kMoment, r.seen.moment.isValid() ? QVariant(r.seen.moment.toUTC()) : QVariant(QStringLiteral(" ")));
    if (r.seenAt.isValid())
        d.set(kSeenAt, r.seenAt.toUTC());
    if (r.lastSlot.isValid())
        d.set(kLastSlot, r.lastSlot.toUTC());
    if (!plist::writeAtomically(dataFile(contract::files::scheduleHelperRecord), d))
        qWarning().noquote() << "Could not write the helper's record in" << paths_.dataDirectory;
}

void ScheduleHelper::check()
{
    const QDateTime now = clock_.now();
    QDir().mkpath(paths_.dataDirectory);
    const schedule::Schedule current = readSchedule();
    Record record = readRecord();
    bool changed = false;
    if (!(record.seen == current) || !record.seenAt.isValid()) {
        record.seen = current;
        record.seenAt = now;
        changed = true;
    }

    lastOutcome_ = Outcome::NothingDue;
    const auto slot = schedule::latestSlotAtOrBefore(current, now, zone_);
    if (slot && *slot > record.seenAt && (!record.lastSlot.isValid() || *slot > record.lastSlot)) {
        record.lastSlot = *slot;
        changed = true;
        if (slot->secsTo(now) < maximumLateness) {
            qInfo().noquote() << "Scheduled maintenance due at" << describe(*slot, zone_);
            lastOutcome_ = Outcome::Ran;
        } else {
            qInfo().noquote() << "Scheduled maintenance of" << describe(*slot, zone_)
                              << "skipped: more than an hour late";
            lastOutcome_ = Outcome::SkippedLate;
        }
    }
    // The record first: a slot is never asked for twice, even when the helper stops right after asking.
    if (changed)
        writeRecord(record);
    if (lastOutcome_ == Outcome::Ran)
        requestRun();

    nextDue_ = schedule::nextSlotAfter(current, now, zone_);
    if (!logged_ || !(*logged_ == current)) {
        logged_ = current;
        if (nextDue_)
            qInfo().noquote() << "Next scheduled maintenance:" << describe(*nextDue_, zone_);
        else
            qInfo().noquote() << "No maintenance schedule set";
    }
    arm(now);
}

void ScheduleHelper::requestRun()
{
    if (!workspace_.isRunning(contract::frontEnd.identifier)) {
        // The window started for this run stays in the background; it learns so from the mark.
        const QString store = dataFile(contract::files::resultsStore);
        if (auto d = plist::readDictionary(store)) {
            d->set(contract::store::fromHelper, contract::store::fromHelper);
            if (!plist::writeAtomically(store, *d))
                qWarning().noquote() << "Could not mark the launch in the results store";
        }
        if (!workspace_.launchApplicationAtPath(paths_.windowBundle, LaunchWithoutActivation))
            qWarning().noquote() << "Could not start" << paths_.windowBundle;
    }
    QFile flag(dataFile(contract::files::autoScheduleFlag));
    if (!flag.open(QIODevice::WriteOnly | QIODevice::Append))
        qWarning().noquote() << "Could not create" << flag.fileName() << ":" << flag.errorString();
}

void ScheduleHelper::arm(const QDateTime &now)
{
    timer_.invalidate();
    double delay = checkInterval;
    if (nextDue_)
        delay = qBound(0.05, double(now.msecsTo(*nextDue_)) / 1000.0, checkInterval);
    timer_ = scheduler_.after(delay, [this] { check(); });
}
