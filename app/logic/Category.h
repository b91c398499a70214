// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The seven issue categories, in the order every page, list and the category table (Categories.h) use.
enum Category {
    JunkFiles,
    InternetIssues,
    SystemHistory,
    TrashFiles,
    ApplicationJunk,
    BinaryCutter,
    ExtensionIssues,
    CategoryCount
};
