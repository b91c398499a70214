// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The enhancement recommendations page: a box per category whose entry scans before there are results
// and opens the category's clean after; a category the scan found nothing in has no box.

#include "logic/Category.h"

#include <array>

class QAbstractButton;
class QFrame;
class QLabel;

class RecommendationsPage
{
public:
    struct Controls
    {
        QAbstractButton *scanAgain = nullptr; // the home page's action, "Fix Issues" once a scan found issues
        std::array<QFrame *, CategoryCount> boxes{};
        std::array<QAbstractButton *, CategoryCount> entries{};
        std::array<QLabel *, CategoryCount> results{}; // the home page's result of each category
    };

    explicit RecommendationsPage(const Controls &controls);

    // Each box shown or hidden, and its entry labelled, by what the home page shows.
    void showBoxes();
    // Names each entry for assistive tools by what it does to its category; their labels alone ("Scan",
    // "Clean") read the same in every box.
    void nameEntries();
    // The category's entry reads "Scan": it starts a new scan rather than opening its clean page.
    bool scansInstead(Category category) const;

private:
    Controls controls_;
};
