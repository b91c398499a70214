// SPDX-License-Identifier: GPL-3.0-or-later
// Memory and start-up volume: measurements, their texts and the two chart pages.
#include "AppDelegate.h"

#include "PieChart.h"
#include "Widgets.h"
#include "logic/StatusLogic.h"

#include "platform/HostStatistics.h"
#include "platform/SizeText.h"
#include "platform/Workspace.h"

#include <QLabel>
#include <QStackedWidget>

#include <cstdio>

using namespace platform;

namespace {
// The memory figures of one measurement; zeros when the statistics cannot be read.
MemoryStatistics measureMemory()
{
    if (auto stats = host::memory())
        return *stats;
    std::fputs("Failed to get VM statistics.", stderr);
    return {};
}

} // namespace

void AppDelegate::getSystemMemory()
{
    showMemory(measureMemory());
}

void AppDelegate::showMemory(const MemoryStatistics &stats)
{
    const logic::MemoryFigures figures = logic::memoryFigures(stats);
    piechart->setFraction(figures.availableFraction);
    ui::setText(freeMemtf, sizetext::memory(figures.availableBytes));
    ui::setText(usedMemtf, sizetext::memory(figures.usedBytes));
}

void AppDelegate::getSystemMemoryPercentage()
{
    // One measurement for the page and the percentage, so the two agree.
    const MemoryStatistics stats = measureMemory();
    showMemory(stats);
    sysMemoryUsedPercent = logic::memoryFigures(stats).usedPercent;
}

void AppDelegate::setSystemMemoryPercentage()
{
    ui::setText(wartf1, logic::memoryWarningText(sysMemoryUsedPercent));
}

void AppDelegate::updateSystemMemoryPercentage()
{
    getSystemMemoryPercentage();
    setSystemMemoryPercentage();
}

void AppDelegate::getDriveUtilization()
{
    const VolumeStatistics volume = host::volume(QStringLiteral("/")).value_or(VolumeStatistics{});
    const long double fraction = volume.totalBytes ? static_cast<long double>(volume.freeBytes) /
                                                         static_cast<long double>(volume.totalBytes)
                                                   : 0;
    piechartfordrive->setFraction(float(fraction));
    ui::setText(freeSpacetf, sizetext::drive(volume.freeBytes));
    ui::setText(usedSpacetf, sizetext::drive(volume.totalBytes - volume.freeBytes));
    ui::setText(warValuetf2, logic::driveUsedPercentText(volume.freeBytes, volume.totalBytes));
}

void AppDelegate::systemMemory(QObject * /*sender*/)
{
    selectPage(OverlayPage::SystemMemory);
    positionHUDWindow();
    startPageRefresh(OverlayPage::SystemMemory, &AppDelegate::getSystemMemory);
}

void AppDelegate::driveUtilization(QObject * /*sender*/)
{
    selectPage(OverlayPage::DriveUtilization);
    positionHUDWindow();
    startPageRefresh(OverlayPage::DriveUtilization, &AppDelegate::getDriveUtilization);
}

// One refresh for the page shown; it ends when the overlay closes or shows another page.
void AppDelegate::startPageRefresh(OverlayPage page, void (AppDelegate::*measure)())
{
    stopPageRefresh();
    pageRefreshTimer = scheduler().every(2.0, [this, page, measure] {
        if (!testView->isVisible() || cleantabview->currentIndex() != int(page)) {
            stopPageRefresh();
            return;
        }
        (this->*measure)();
    });
}

void AppDelegate::stopPageRefresh()
{
    pageRefreshTimer.invalidate();
    pageRefreshTimer = {};
}

void AppDelegate::optimizeSystemMemory(QObject * /*sender*/)
{
    launchTool(QStringLiteral("Kalu RAM Booster2.app"), LaunchWithoutActivation);
}
