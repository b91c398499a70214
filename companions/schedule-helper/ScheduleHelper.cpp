// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScheduleHelper.h"

#include "Leftovers.h"

#include "contract/DataFiles.h"
#include "contract/Identifiers.h"
#include "contract/ResultsStore.h"
#include "platform/Files.h"
#include "platform/PropertyList.h"
#include "platform/Workspace.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

using namespace platform;

namespace {
// The record keeps the schedule under the results store's own key names, so
// schedule::fromDictionary can read it back; the two keys below them belong to the record alone.
const QString kType = contract::store::scheduleType;
const QString kMoment = contract::store::dpValue;
const QString kSeenAt = QStringLiteral("SeenAt");
const QString kLastSlot = QStringLiteral("LastSlot");

// A missing key or a value of another type gives an invalid date, which callers test with
// isValid().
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

// Members are initialized in the order they are declared, so paths_ is ready when watch_ takes its
// folder from it. Both writes and the watch call back through this, so the object must stay where
// it is.
ScheduleHelper::ScheduleHelper(Scheduler &scheduler, const Clock &clock, Workspace &workspace, Paths paths,
                               QTimeZone zone)
    : scheduler_(scheduler), clock_(clock), workspace_(workspace), paths_(std::move(paths)),
      zone_(std::move(zone)), recordWrite_(scheduler,
                                           QStringLiteral("Writing the helper's record ") +
                                               QString(contract::files::scheduleHelperRecord),
                                           [this] { return writeRecord(); }),
      flagWrite_(scheduler, QStringLiteral("Creating ") + QString(contract::files::autoScheduleFlag),
                 [this] { return createFlag(); }),
      watch_(scheduler, paths_.dataDirectory,
             {QString(contract::files::schedule), QString(contract::files::resultsStore)},
             [this] { check(); })
{
}

ScheduleHelper::~ScheduleHelper()
{
    timer_.invalidate();
}

void ScheduleHelper::start()
{
    // Done before the first check(), which may itself begin writing these files.
    removeLeftoverTemporaries(scheduler_, {dataFile(contract::files::scheduleHelperRecord),
                                           dataFile(contract::files::resultsStore)});
    watch_.start();
    check();
}

QString ScheduleHelper::dataFile(QLatin1String name) const
{
    return paths_.dataDirectory + QLatin1Char('/') + name;
}

std::optional<Dictionary> ScheduleHelper::read(QLatin1String name, qint64 maxBytes)
{
    QString why;
    auto d = plist::readDictionary(dataFile(name), maxBytes, &why);
    // A read without complaint forgets the earlier one, so the same trouble is logged again if it
    // comes back, but not at every check.
    if (why.isEmpty())
        log_.clear(name);
    else if (log_.isNew(name, why))
        qWarning().noquote() << "Not reading" << QString(name) + ":" << why;
    return d;
}

schedule::Schedule ScheduleHelper::readSchedule()
{
    const auto file = read(contract::files::schedule, plist::maxSmallFileSize);
    // The results store is read only without the schedule file.
    return schedule::watched(file,
                             file ? std::nullopt : read(contract::files::resultsStore, plist::maxFileSize));
}

// Without a record seenAt stays invalid, which makes check() take the schedule as first seen now,
// so no past slot counts.
ScheduleHelper::Record ScheduleHelper::readRecord()
{
    Record r;
    const auto d = read(contract::files::scheduleHelperRecord, plist::maxSmallFileSize);
    if (!d)
        return r;
    r.seen = schedule::fromDictionary(*d);
    r.seenAt = dateOf(*d, kSeenAt);
    r.lastSlot = dateOf(*d, kLastSlot);
    return r;
}

// Needs record_ to be set, as check() does before it asks for the write. An empty result means
// success. Times are stored in UTC, so a later change of time zone does not shift them.
QString ScheduleHelper::writeRecord() const
{
    const Record &r = *record_;
    Dictionary d;
    d.set(kType, schedule::kindName(r.seen.kind));
    d.set(kMoment, r.seen.moment.isValid() ? QVariant(r.seen.moment.toUTC()) : QVariant(QStringLiteral(" ")));
    if (r.seenAt.isValid())
        d.set(kSeenAt, r.seenAt.toUTC());
    if (r.lastSlot.isValid())
        d.set(kLastSlot, r.lastSlot.toUTC());
    QString why;
    plist::writeAtomically(dataFile(contract::files::scheduleHelperRecord), d, &why);
    return why;
}

// At most one run comes out of a look, however many slots have passed. The timer, the folder watch
// and the clock watch all lead here, so it must be harmless to call at any moment.
void ScheduleHelper::check()
{
    ++checks_;
    const QDateTime now = clock_.now();
    QDir().mkpath(paths_.dataDirectory);
    const schedule::Schedule current = readSchedule();
    // Read from disk once; from then on the copy in memory decides, even if the file is stale
    // because a write failed.
    if (!record_)
        record_ = readRecord();
    Record record = *record_;
    bool changed = false;
    // A changed schedule restarts the count at now: a daily 09:00 saved at 10:00 has its first
    // slot tomorrow.
    if (!(record.seen == current) || !record.seenAt.isValid()) {
        record.seen = current;
        record.seenAt = now;
        changed = true;
    }

    // Every slot since the last one handled. The latest runs when it is less than an hour late; the others (a
    // clock set forward, a machine asleep or off for a day or more) are skipped, each one logged: after a
    // long jump the first ones one by one, the rest as one stretch.
    lastOutcome_ = Outcome::NothingDue;
    // The later of the two, so neither a handled slot nor one from before the schedule was seen is
    // counted. With 09:00 handled yesterday and now 09:20, the loop finds today's 09:00, 1200
    // seconds late, and it runs.
    const QDateTime from =
        record.lastSlot.isValid() ? std::max(record.lastSlot, record.seenAt) : record.seenAt;
    QList<QDateTime> missed;
    auto next = schedule::nextSlotAfter(current, from, zone_);
    while (next && *next <= now && missed.size() < skippedSlotsLogged) {
        missed << *next;
        next = schedule::nextSlotAfter(current, *next, zone_);
    }
    // True when the loop stopped at its limit with a due slot left over; next is then the first
    // slot not in the list.
    const bool longJump = next && *next <= now;
    std::optional<QDateTime> latest;
    if (longJump)
        latest = schedule::latestSlotAtOrBefore(current, now, zone_);
    else if (!missed.isEmpty())
        latest = missed.takeLast();
    // The limit itself is too late: 3599 seconds still runs, 3600 is skipped.
    const bool late = latest && latest->secsTo(now) >= maximumLateness;
    for (const QDateTime &slot : std::as_const(missed))
        logSkipped(slot, slot);
    if (longJump) {
        // The stretch ends with the latest slot if that is skipped too, else with the one before
        // it, found by looking one second earlier. With 30 daily slots due and the last on time,
        // 20 are logged singly and 21 to 29 as the stretch; with 21 due, last falls before next
        // and nothing more is logged.
        const auto last = late ? latest : schedule::latestSlotAtOrBefore(current, latest->addSecs(-1), zone_);
        if (last && *last >= *next)
            logSkipped(*next, *last);
    } else if (late) {
        logSkipped(*latest, *latest);
    }
    if (latest) {
        // A skipped slot counts as handled too, or each later look would find and log it again.
        record.lastSlot = *latest;
        changed = true;
        lastOutcome_ = late ? Outcome::SkippedLate : Outcome::Ran;
        if (!late)
            qInfo().noquote() << "Scheduled maintenance due at" << describe(*latest, zone_);
    }
    // Remembered first, then recorded: a slot is never asked for twice, not even when the record cannot be
    // written or the helper stops right after asking.
    if (changed) {
        record_ = record;
        recordWrite_.write();
    }
    if (lastOutcome_ == Outcome::Ran) {
        // Set before requestRun(), because createFlag() does nothing without a pending slot.
        flagSlot_ = *latest;
        requestRun();
    }

    nextDue_ = schedule::nextSlotAfter(current, now, zone_);
    // Logged only when the schedule differs from the one last logged, not at every look.
    if (!logged_ || !(*logged_ == current)) {
        logged_ = current;
        if (nextDue_)
            qInfo().noquote() << "Next scheduled maintenance:" << describe(*nextDue_, zone_);
        else
            qInfo().noquote() << "No maintenance schedule set";
    }
    arm(now);
}

void ScheduleHelper::logSkipped(const QDateTime &first, const QDateTime &last) const
{
    if (first == last)
        qInfo().noquote() << "Scheduled maintenance of" << describe(first, zone_)
                          << "skipped: more than an hour late";
    else
        qInfo().noquote() << "Every scheduled maintenance from" << describe(first, zone_) << "to"
                          << describe(last, zone_) << "skipped: more than an hour late";
}

void ScheduleHelper::requestRun()
{
    if (!workspace_.isRunning(contract::frontEnd.identifier)) {
        // The window started for this run stays in the background; it learns so from the mark.
        const QString store = dataFile(contract::files::resultsStore);
        // The mark goes in before the launch, so that it is there when the window starts. A store
        // that cannot be read is left alone and the window is started unmarked.
        if (auto d = plist::readDictionary(store)) {
            d->set(contract::store::fromHelper, contract::store::fromHelper);
            QString why;
            if (!plist::writeAtomically(store, *d, &why))
                qWarning().noquote() << "Could not mark the launch in the results store:" << why;
        }
        if (!workspace_.launchApplicationAtPath(paths_.windowBundle, LaunchWithoutActivation))
            qWarning().noquote() << "Could not start" << paths_.windowBundle;
    }
    // Left whether the window was running, was just started or could not be started.
    flagWrite_.write();
}

// An empty result ends the attempts, be it success, nothing pending or giving up; any other text
// is the reason for the failure.
QString ScheduleHelper::createFlag()
{
    if (!flagSlot_)
        return {};
    // Asked for no longer than the slot could still run.
    if (flagSlot_->secsTo(clock_.now()) >= maximumLateness) {
        qWarning().noquote() << "Scheduled maintenance of" << describe(*flagSlot_, zone_)
                             << "not asked for: its request could not be left within the hour";
        flagSlot_.reset();
        return {};
    }
    // The flag counts by its existence: one already there will do, but nothing is made through a link.
    const QString flag = dataFile(contract::files::autoScheduleFlag);
    if (!files::createEmptyFile(flag)) {
        // Saved at once, since lstat() below may overwrite errno.
        const int error = errno;
        struct stat st;
        // lstat() looks at a link itself, not its target, so a link in the flag's place is refused
        // below.
        if (::lstat(QFile::encodeName(flag).constData(), &st) != 0)
            return QString::fromLocal8Bit(std::strerror(error));
        if (!S_ISREG(st.st_mode))
            return QStringLiteral("not a regular file");
    }
    flagSlot_.reset();
    return {};
}

// Replaces the pending timer, so looks started by the watch or the clock do not add further ones.
void ScheduleHelper::arm(const QDateTime &now)
{
    timer_.invalidate();
    double delay = checkInterval;
    // A slot 25 seconds away gives 25, one three hours away gives 60, and one at this very moment
    // gives 0.05 rather than an immediate call.
    if (nextDue_)
        delay = qBound(0.05, double(now.msecsTo(*nextDue_)) / 1000.0, checkInterval);
    timer_ = scheduler_.after(delay, [this] { check(); });
}
