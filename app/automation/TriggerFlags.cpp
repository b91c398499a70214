// SPDX-License-Identifier: GPL-3.0-or-later
#include "automation/TriggerFlags.h"

#include <QDebug>

namespace {
constexpr qint64 kLongestWaitForARun = 3600; // seconds a request waits for a run under way
}

TriggerFlags::TriggerFlags(platform::Scheduler &scheduler, RunUnderWay runUnderWay, QObject *parent)
    : QObject(parent), scheduler_(scheduler), runUnderWay_(std::move(runUnderWay))
{
}

bool TriggerFlags::take(const QString &flag)
{
    const auto stamp = platform::files::stamp(flag);
    if (!stamp) {
        stuckFlags_.remove(flag);
        return false;
    }
    const auto stuck = stuckFlags_.constFind(flag);
    if (stuck != stuckFlags_.cend() && *stuck == *stamp)
        return false; // the request already taken, which could not be deleted
    // A request that comes during a scan or a fix-issues run waits for its end, then starts its own run;
    // a run whose engine never answers would otherwise hold every later request back for good.
    const QDateTime now = scheduler_.now();
    if (!runUnderWay_()) {
        waitingSince_ = QDateTime();
        return true;
    }
    if (!waitingSince_.isValid())
        waitingSince_ = now;
    if (waitingSince_.secsTo(now) < kLongestWaitForARun)
        return false;
    qInfo().noquote() << "A run has not ended for an hour; the waiting request starts anyway";
    waitingSince_ = QDateTime();
    return true;
}

void TriggerFlags::consume(const QString &flag)
{
    const auto stamp = platform::files::stamp(flag);
    if (platform::files::remove(flag) || !stamp)
        stuckFlags_.remove(flag);
    else
        stuckFlags_.insert(flag, *stamp);
}
