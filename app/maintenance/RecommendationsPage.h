// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The enhancement recommendations page: a box per category whose entry scans before there are results
// and opens the category's clean after; a category the scan found nothing in has no box.

#include "logic/Category.h"

#include <array>
#include <functional>

class QAbstractButton;
class QFrame;
class QLabel;
class QWidget;

class RecommendationsPage
{
public:
    struct Controls
    {
        QAbstractButton *scanAgain = nullptr; // the home page's action, "Fix Issues" once a scan found issues
        std::array<QFrame *, CategoryCount> boxes{};
        std::array<QAbstractButton *, CategoryCount> entries{};
        std::array<QLabel *, CategoryCount> results{}; // the home page's result of each category
        QWidget *overlay = nullptr;                    // the window the page is shown in
    };
    struct Callbacks
    {
        std::function<void()> showPage; // the page in the overlay, in place
        std::function<void()> scan;
        std::function<void(Category)> clean; // opens the category's clean page
    };

    RecommendationsPage(const Controls &controls, Callbacks callbacks);

    // The page opened, its boxes as the home page shows the results.
    void open();
    // A box's entry pressed: a new scan (the overlay closed) before there are results, and always for
    // binary cutter and extension issues, which have no clean of their own; the category's clean after.
    void enter(Category category);

    // Each box shown or hidden, and its entry labelled, by what the home page shows.
    void showBoxes();
    // Names each entry for assistive tools by what it does to its category; their labels alone ("Scan",
    // "Clean") read the same in every box.
    void nameEntries();
    // The category's entry reads "Scan": it starts a new scan rather than opening its clean page.
    bool scansInstead(Category category) const;

private:
    Controls controls_;
    Callbacks callbacks_;
};
