// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The internet issues clean page: its four items (cache, cookies, history, downloads), each a request of its
// own, their ticks and the page's "Select All" / "Deselect All" control. The page closes once every item
// asked for has answered.

#include "clean/CleanPage.h"

#include <array>
#include <functional>

class CleanProgressView;
class QAbstractButton;
class QFrame;
class QLabel;
class QStackedWidget;
class QWidget;
struct Session;

class InternetIssuesClean
{
public:
    enum class Item { Cache, Cookies, History, Downloads };
    static constexpr int itemCount = 4;

    struct Controls
    {
        QLabel *result = nullptr;         // the home page's count
        QLabel *homeImage = nullptr;      // the home page's done mark
        QFrame *recommendation = nullptr; // its recommendation box
        QLabel *image = nullptr;          // the page's picture, animated while the clean runs
        QLabel *progress = nullptr;       // "Select & Clean", "Please Wait..."
        QLabel *working = nullptr;        // "Cleaning..." while the clean runs
        QLabel *label = nullptr;          // the clean/cancel label
        QAbstractButton *start = nullptr;
        CleanProgressView *bar = nullptr;
        // The items' ticks and counts, in the order of Item.
        std::array<QAbstractButton *, itemCount> ticks{};
        std::array<QLabel *, itemCount> counts{};
        // The browser items no clean of this page removes: never ticked here.
        std::array<QAbstractButton *, 5> others{};
        QStackedWidget *selectAllTab = nullptr;
    };
    struct Hooks
    {
        cleaning::PageHooks page;
        std::function<void(Item)> post; // holds the observation of the item's completion and posts its clean
        std::function<void()> endWait;  // the page's answers are no longer awaited
    };

    InternetIssuesClean(Controls controls, Hooks hooks, Session &session);

    // The home page's clean control: every item with something to clean ticked, then the page opens unless
    // there is nothing to clean.
    void open();
    // The page's start control: the ticked items' cleans, unless they already run or none is ticked.
    void start();
    void post(Item item);
    // An item's answer: its count goes from the home page's; the last one awaited closes the page.
    void itemCleaned(Item item);
    // An item's tick changed: the select-all control offers the other way.
    void itemToggled();
    // The select-all control pressed (byUser), or the page opened (always selects).
    void selectOrDeselectAll(bool byUser);
    // At launch the control's next press deselects.
    void resetSelectAll() { deselectClicks_ = 1; }
    // The start control usable again, no answer awaited (a new scan, the page closed, the engine gone).
    void release();

    // The answers still awaited of the clean under way.
    int itemsAwaited() const { return itemsToClean_; }
    // 1 while the next press of the select-all control deselects.
    int deselectClicks() const { return deselectClicks_; }

private:
    Controls c_;
    Hooks hooks_;
    Session &session_;
    int itemsToClean_ = 0;
    int deselectClicks_ = 1;
};
