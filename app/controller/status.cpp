// SPDX-License-Identifier: GPL-3.0-or-later
// Memory and start-up volume: the work is StatusFeature's.
#include "AppDelegate.h"
#include "platform/Workspace.h"
#include "status/StatusFeature.h"

// Forwards the memory and drive actions to status_, so setUpStatus has to run before them.
// Measuring and showing are separate steps there. Only optimizeSystemMemory goes elsewhere: it
// launches a tool without activating it.
void AppDelegate::getSystemMemory()
{
    status_->measureMemory();
}

void AppDelegate::getSystemMemoryPercentage()
{
    status_->measureMemoryPercentage();
}

void AppDelegate::setSystemMemoryPercentage()
{
    status_->showMemoryPercentage();
}

void AppDelegate::updateSystemMemoryPercentage()
{
    // Measured before it is shown, so the percentage on the page is the new one.
    getSystemMemoryPercentage();
    setSystemMemoryPercentage();
}

void AppDelegate::getDriveUtilization()
{
    status_->measureDrive();
}

void AppDelegate::systemMemory(QObject * /*sender*/)
{
    status_->openMemoryPage();
}

void AppDelegate::driveUtilization(QObject * /*sender*/)
{
    status_->openDrivePage();
}

void AppDelegate::stopPageRefresh()
{
    status_->stopPageRefresh();
}

void AppDelegate::optimizeSystemMemory(QObject * /*sender*/)
{
    launchTool(QStringLiteral("Kalu RAM Booster2.app"), platform::LaunchWithoutActivation);
}
