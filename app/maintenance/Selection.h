// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one-click selection: its boxes on the one-click page, what the page says of each category, and the
// checks of what a run would clean (kept in the session, which other features read).

#include "logic/Category.h"

#include <QList>

#include <array>

class QAbstractButton;
class QLabel;
struct Session;

class Selection
{
public:
    struct Controls
    {
        std::array<QAbstractButton *, CategoryCount> boxes{};
        std::array<QLabel *, CategoryCount> statuses{};      // "To Be Cleaned" or "Not Selected"
        std::array<QLabel *, CategoryCount> tickImages{};    // the one-click page's done marks
        std::array<QLabel *, CategoryCount> results{};       // the home page's result of each category
        QLabel *recentApps = nullptr, *recentDocs = nullptr; // system history's counts
        QList<QLabel *> counts; // the one-click page's counts that read "To Be Cleaned" before a run
    };

    Selection(const Controls &controls, Session &session);

    bool ticked(Category category) const;
    // The one-click page's status labels for the selection.
    void showStatus();
    // Session::allValuesZeroOrSkipped from the home page.
    void checkValues();
    // Session::allValuesZeroOrSkippedWithCB from the home page and the boxes.
    void checkTicked();
    // Session::nothingSelected, recomputed every time: a stale yes would end an online run that is still
    // fixing.
    bool nothingSelected();
    void resetCounts();
    void hideTickImages();

private:
    Controls controls_;
    Session &session_;
};
