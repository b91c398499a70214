// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "window/Pages.h"
#include "platform/Scheduler.h"

#include <functional>

class PieChart;
class PieChartForDriveUtilization;
class QLabel;
class QStackedWidget;
class QWidget;

namespace platform {
struct MemoryStatistics;
} // namespace platform

// Memory and start-up volume: measurements, their texts and the two chart pages.
class StatusFeature
{
public:
    struct Controls
    {
        PieChart *memoryChart;
        QLabel *freeMemory, *usedMemory;
        QLabel *memoryWarning; // the home page's used percentage
        PieChartForDriveUtilization *driveChart;
        QLabel *freeSpace, *usedSpace;
        QLabel *driveWarning;  // the home page's used percentage
        QWidget *overlay;      // the window the chart pages are shown in
        QStackedWidget *pages; // its pages
    };
    // `showPage` brings an overlay page to the front, in place.
    StatusFeature(Controls controls, platform::Scheduler &scheduler,
                  std::function<void(OverlayPage)> showPage);
    StatusFeature(const StatusFeature &) = delete;
    StatusFeature &operator=(const StatusFeature &) = delete;
    ~StatusFeature();

    // The used memory's percentage at the last measurement.
    int memoryUsedPercent() const { return memoryUsedPercent_; }
    void resetMemoryUsedPercent() { memoryUsedPercent_ = 0; }

    void measureMemory(); // the memory page's figures
    // The memory page's figures and the home page's percentage, from one measurement.
    void measureMemoryPercentage();
    void showMemoryPercentage();
    void measureDrive();
    // The chart pages, refreshed every 2 s while shown.
    void openMemoryPage();
    void openDrivePage();
    void stopPageRefresh();

private:
    void showMemory(const platform::MemoryStatistics &stats);
    void startPageRefresh(OverlayPage page, void (StatusFeature::*measure)());

    Controls c_;
    platform::Scheduler &scheduler_;
    std::function<void(OverlayPage)> showPage_;
    int memoryUsedPercent_ = 0;
    platform::Timer pageRefreshTimer_; // the 2 s refresh of the memory or drive page
};
