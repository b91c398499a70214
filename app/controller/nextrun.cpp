// SPDX-License-Identifier: GPL-3.0-or-later
// The status item's menu says when the next scheduled run is due and what it will clean: the work is
// NextRunSummary's.
#include "AppDelegate.h"
#include "Categories.h"
#include "window/Interface.h"
#include "automation/NextRunSummary.h"

#include "ui_SettingsPage.h"

void AppDelegate::setUpNextRun()
{
    NextRunSummary::Controls controls{statusMenuForMainMenu,
                                      interface().settingsForm().trashOlderThanDaysSpinBox};
    for (const CategoryInfo &c : categories()) {
        controls.boxes[c.index] = this->*c.checkBox;
        controls.cleaned[c.index] = c.cleanPage.has_value();
    }
    nextRun_ = new NextRunSummary(
        controls, scheduler(), [this] { return readResultsStore(); }, this);
}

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
