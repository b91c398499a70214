// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/FixIssuesRun.h"

#include "Widgets.h"
#include "logic/ScanLogic.h"

#include <QAbstractButton>
#include <QLabel>

FixIssuesRun::FixIssuesRun(const Controls &controls) : controls_(controls) {}

void FixIssuesRun::begin(quint64 issues)
{
    open_ = true;
    issuesFixed_ = issues;
    // The stop control is disabled and relabelled when a run ends or is cancelled.
    if (stopCaption_.isNull())
        stopCaption_ = ui::text(controls_.stop);
    ui::setText(controls_.stop, stopCaption_);
    controls_.stop->setEnabled(true);
}

bool FixIssuesRun::stopped() const
{
    return ui::text(controls_.stop) == QLatin1String("Cancel");
}

void FixIssuesRun::showStopped()
{
    ui::setText(controls_.stop, QT_TRANSLATE_NOOP("AppDelegate", "Cancel"));
    ui::setEnabled(controls_.stop, false);
}

void FixIssuesRun::close()
{
    open_ = false;
}

void FixIssuesRun::showEnded()
{
    ui::setEnabled(controls_.stop, false);
    for (QLabel *mark : controls_.skipMarks)
        ui::setText(mark, QStringLiteral(" "));
    ui::setText(controls_.stop, QT_TRANSLATE_NOOP("AppDelegate", "Close"));
}

void FixIssuesRun::abandon()
{
    open_ = false;
    ui::setText(controls_.stop, QT_TRANSLATE_NOOP("AppDelegate", "Close"));
}

QString FixIssuesRun::fixedText() const
{
    return logic::issuesFixedText(issuesFixed_);
}
