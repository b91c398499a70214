// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The system history clean page: its four items (recent applications, documents, places and servers), each
// a request of its own, their ticks and the page's "Select All" / "Deselect All" control. Only the recent
// applications and documents start a clean; places and servers go along when ticked.

#include "clean/CleanPage.h"

#include <QString>

#include <array>
#include <functional>

class QAbstractButton;
class QLabel;
class QStackedWidget;
struct Session;

class HistoryItemsClean
{
public:
    enum class Item { RecentApps, RecentDocs, RecentPlaces, RecentServers };
    static constexpr int itemCount = 4;

    struct Controls
    {
        QLabel *result = nullptr;         // the home page's count
        QLabel *homeImage = nullptr;      // the home page's done mark
        QLabel *image = nullptr;          // the page's picture, animated while the clean runs
        QLabel *progress = nullptr;       // "Select & Clean", "Please Wait.."
        QLabel *working = nullptr;        // "Cleaning.." while the clean runs
        QAbstractButton *label = nullptr; // the clean/cancel label
        // The items' ticks and counts, in the order of Item.
        std::array<QAbstractButton *, itemCount> ticks{};
        std::array<QLabel *, itemCount> counts{};
        QStackedWidget *selectAllTab = nullptr;
        QAbstractButton *selectAllCaption = nullptr;
        QAbstractButton *clean = nullptr;
    };
    struct Hooks
    {
        cleaning::PageHooks page;
        std::function<void(Item)> holdCompletion; // holds the observation of the item's completion
        std::function<void(Item)> post;           // posts its clean; its answer is awaited
        std::function<void()> endWait;            // the page's answers are no longer awaited
        std::function<QString(const QString &key)> stockText; // the results store as last read
    };

    HistoryItemsClean(Controls controls, Hooks hooks, Session &session);

    // The home page's clean control: every main item with something to clean ticked, then the page opens
    // unless there is nothing to clean.
    void open();
    // The page's start control: the ticked items' cleans, then the page closes.
    void start();
    void post(Item item);
    // An item's answer: its count goes from the home page's.
    void itemCleaned(Item item);
    // The engine went away: no answer is awaited any more.
    void abandon() { itemsAwaited_ = 0; }

    // An item's tick changed: the select-all control offers the other way.
    void itemToggled();
    // The select-all control pressed (byUser), or the page opened (always selects).
    void selectOrDeselectAll(bool byUser);
    // At launch the control's next press deselects.
    void resetSelectAll() { deselectClicks_ = 1; }
    // 1 while the next press of the select-all control deselects.
    int deselectClicks() const { return deselectClicks_; }

private:
    QAbstractButton *tick(Item item) const { return c_.ticks[int(item)]; }
    QLabel *count(Item item) const { return c_.counts[int(item)]; }

    Controls c_;
    Hooks hooks_;
    Session &session_;
    int itemsAwaited_ = 0; // completions still to come
    int deselectClicks_ = 1;
};
