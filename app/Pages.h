#pragma once

// The pages of the two tab views by name: the main window's (tabview) and the overlay's (cleantabview), in
// the order of the window layout. Pages are selected only through these names.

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
