// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The pages of the tab views by name, in the order of the window layout: the main window's (tabview), the
// overlay's (cleantabview) and the smaller ones of the overlay's pages. Pages are selected only through
// these names.

enum class MainPage {
    Scanning,
    Home,
    Manage,
    Optimize,
    Recover,
    Enhance,
    DataWipe,
    FileManager,
    RepairFiles,
};

enum class OverlayPage {
    DoTavi, // the fix-issues progress
    JunkClean,
    Reserved2,
    InternetClean,
    TrashClean,
    AppJunkClean,
    SystemHistoryClean,
    Settings,
    AllTools,
    SystemMemory,
    DriveUtilization,
    Reserved11,
    Reserved12,
    Reserved13,
    Recommendations,
};

// The tabs of the settings page (settingsTabView) and of its schedule (onScheduleTabView).
enum class SettingsTab {
    General,
    OneClick,
    AutoMaintenance,
    NeverClean,
};

enum class ScheduleTab {
    Daily,
    RunOnce,
    Weekly,
};

// The select-all control of the internet issues and system history pages (deselectTabForBrowserjunk,
// deselectTabForSystemHistory): the page shows either Deselect All or Select All.
enum class SelectAllTab {
    Deselect,
    Select,
};
