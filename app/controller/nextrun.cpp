// SPDX-License-Identifier: GPL-3.0-or-later
// The status item's menu says when the next scheduled run is due and what it will clean: the work is
// NextRunSummary's.
#include "AppDelegate.h"
#include "automation/NextRunSummary.h"

QString AppDelegate::minuteText(const QTime &time)
{
    return NextRunSummary::minuteText(time);
}

std::optional<QDateTime> AppDelegate::nextScheduledRun() const
{
    return nextRun_->nextScheduledRun();
}

QStringList AppDelegate::nextRunLines(const std::optional<QDateTime> &due) const
{
    return nextRun_->lines(due);
}

void AppDelegate::showNextRun()
{
    nextRun_->show();
}
