// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one-click selection: its boxes on the one-click page and their ticks on the home rows, its copy in
// the results store, what the page says of each category, the trash's age rule beside it, and the checks
// of what a run would clean (kept in the session, which other features read).

#include "logic/Category.h"

#include <QList>
#include <QPair>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class QAbstractButton;
class QFrame;
class QLabel;
class QObject;
class QSpinBox;
class QStackedWidget;
struct Session;

namespace platform {
class Dictionary;
} // namespace platform

class Selection
{
public:
    struct Controls
    {
        std::array<QAbstractButton *, CategoryCount> boxes{};
        std::array<QString, CategoryCount> checkKeys;             // each box's key in the results store
        std::array<QAbstractButton *, CategoryCount> homeTicks{}; // the same selection on the home rows
        std::array<QLabel *, CategoryCount> statuses{};           // "To Be Cleaned" or "Not Selected"
        std::array<QLabel *, CategoryCount> tickImages{};         // the one-click page's done marks
        std::array<QLabel *, CategoryCount> results{};            // the home page's result of each category
        QLabel *recentApps = nullptr, *recentDocs = nullptr;      // system history's counts
        QList<QLabel *> counts; // the one-click page's counts that read "To Be Cleaned" before a run
        // The one-click page's counts of system history, trash and application junk.
        QLabel *historyCount = nullptr, *trashCount = nullptr, *appJunkCount = nullptr;
        QSpinBox *trashAgeRule = nullptr; // automatic runs empty only trash older than this many days
        // The settings page: its tabs and the header boxes of the general, one-click and automatic tabs.
        QStackedWidget *settingsTabs = nullptr;
        std::array<QFrame *, 3> tabBoxes{};
    };
    struct Callbacks
    {
        // Read, change and write back the results store; false when it could not be changed.
        std::function<bool(const std::function<void(platform::Dictionary &)> &change)> updateStore;
        std::function<QString()> storePath;                    // for the log
        std::function<qint64(const QString &key)> storedCount; // a count of the results shown
        std::function<void(qint64 count)> takeOffTotal;        // what a ticked category cleans
    };

    Selection(const Controls &controls, Callbacks callbacks, Session &session);

    bool ticked(Category category) const;
    // The check keys, which the engine cleans by, as the boxes show them; false when not stored.
    bool store();
    // Apply's store: `settings` (other keys of the settings page), the trash's age rule and the selection;
    // what the ticked categories clean is taken off the total. False when not stored.
    bool storeWithSettings(QList<QPair<QString, QString>> settings);
    // The boxes and the trash's age rule as the store holds them; a rule not stored keeps the page's own.
    void restore(const std::optional<platform::Dictionary> &store);
    int trashAgeDays() const;
    // A home row's tick pressed (`sender`): the selection follows it and is stored at once. False when
    // `sender` is none of the ticks.
    bool followHomeTick(QObject *sender);
    // The settings page's one-click tab.
    void showSettingsTab();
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
    Callbacks callbacks_;
    Session &session_;
};
