// SPDX-License-Identifier: GPL-3.0-or-later
#include "status/StatusFeature.h"

#include "widgets/PieChart.h"
#include "widgets/Widgets.h"
#include "logic/StatusLogic.h"

#include "platform/HostStatistics.h"
#include "platform/SizeText.h"

#include <QLabel>
#include <QStackedWidget>

#include <cstdio>

using namespace platform;

namespace {
// The memory figures of one measurement; zeros when the statistics cannot be read.
MemoryStatistics measuredMemory()
{
    if (auto stats = host::memory())
        return *stats;
    std::fputs("Failed to get VM statistics.", stderr);
    return {};
}

} // namespace

StatusFeature::StatusFeature(Controls controls, Scheduler &scheduler,
                             std::function<void(OverlayPage)> showPage)
    : c_(controls), scheduler_(scheduler), showPage_(std::move(showPage))
{
}

StatusFeature::~StatusFeature()
{
    // The refresh callback captures this, so it must not outlive the object.
    stopPageRefresh();
}

void StatusFeature::measureMemory()
{
    showMemory(measuredMemory());
}

void StatusFeature::showMemory(const MemoryStatistics &stats)
{
    const logic::MemoryFigures figures = logic::memoryFigures(stats);
    c_.memoryChart->setFraction(figures.availableFraction);
    ui::setText(c_.freeMemory, sizetext::memory(figures.availableBytes));
    ui::setText(c_.usedMemory, sizetext::memory(figures.usedBytes));
}

void StatusFeature::measureMemoryPercentage()
{
    // One measurement for the page and the percentage, so the two agree.
    const MemoryStatistics stats = measuredMemory();
    showMemory(stats);
    // Kept until showMemoryPercentage() writes it out. measureMemory() leaves it alone, so the
    // page's refresh does not change the percentage.
    memoryUsedPercent_ = logic::memoryFigures(stats).usedPercent;
}

void StatusFeature::showMemoryPercentage()
{
    ui::setText(c_.memoryWarning, logic::memoryWarningText(memoryUsedPercent_));
}

void StatusFeature::measureDrive()
{
    const VolumeStatistics volume = host::volume(QStringLiteral("/")).value_or(VolumeStatistics{});
    // The chart gets the free share, not the used one: 25 free of 100 bytes gives 0.25. A volume
    // that cannot be read falls back to a default VolumeStatistics, and a total of zero gives 0
    // instead of a division by zero.
    const long double fraction = volume.totalBytes ? static_cast<long double>(volume.freeBytes) /
                                                         static_cast<long double>(volume.totalBytes)
                                                   : 0;
    c_.driveChart->setFraction(float(fraction));
    ui::setText(c_.freeSpace, sizetext::drive(volume.freeBytes));
    ui::setText(c_.usedSpace, sizetext::drive(volume.totalBytes - volume.freeBytes));
    ui::setText(c_.driveWarning, logic::driveUsedPercentText(volume.freeBytes, volume.totalBytes));
}

void StatusFeature::openMemoryPage()
{
    // The page is shown before the refresh starts, because the refresh ends itself on a tick that
    // finds another page current.
    showPage_(OverlayPage::SystemMemory);
    startPageRefresh(OverlayPage::SystemMemory, &StatusFeature::measureMemory);
}

void StatusFeature::openDrivePage()
{
    showPage_(OverlayPage::DriveUtilization);
    startPageRefresh(OverlayPage::DriveUtilization, &StatusFeature::measureDrive);
}

// One refresh for the page shown; it ends when the overlay closes or shows another page.
void StatusFeature::startPageRefresh(OverlayPage page, void (StatusFeature::*measure)())
{
    // Both pages share one timer, so the earlier page's refresh ends before the new one takes its
    // place.
    stopPageRefresh();
    pageRefreshTimer_ = scheduler_.every(2.0, [this, page, measure] {
        // The enum value is compared with the stack's index, so the order of OverlayPage must
        // match the order of the pages in the widget. A hidden overlay also ends the refresh, and
        // that tick measures nothing; opening a page starts it again.
        if (!c_.overlay->isVisible() || c_.pages->currentIndex() != int(page)) {
            stopPageRefresh();
            return;
        }
        (this->*measure)();
    });
}

void StatusFeature::stopPageRefresh()
{
    // Also runs when no refresh was started, from the first opening of a page or the destructor,
    // so the timer here may be a default one.
    pageRefreshTimer_.invalidate();
    pageRefreshTimer_ = {};
}
