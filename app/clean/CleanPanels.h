// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the pages show around a clean: the one-click page's status of each category before and after the
// fix-issues run cleans it, the home page's red counts of a new scan, and the idle texts of the clean pages.

#include "logic/Category.h"

#include <QString>

#include <array>
#include <functional>

class QAbstractButton;
class QFrame;
class QLabel;
class QWidget;
struct Session;

class CleanPanels
{
public:
    // A category's one-click row and its home count.
    struct Row
    {
        QAbstractButton *checkBox = nullptr; // the one-click selection
        QLabel *result = nullptr;            // the home page's count
        QLabel *status = nullptr;            // the one-click page's status
        QLabel *countCopy = nullptr;         // the one-click page's size; none for binary cutter, extensions
        QLabel *skip = nullptr;              // the one-click page's skip field
        QLabel *tickImage = nullptr;         // the home page's done mark
        QFrame *recommendation = nullptr;    // its recommendation box
        bool hasCleanPage = false;           // the category has a clean page of its own
    };
    struct Controls
    {
        std::array<Row, CategoryCount> rows;
        // The junk page's size, the system history and internet pages' item counts.
        QLabel *junkSize;
        QLabel *recApps, *recDocs, *recPlaces, *recServers;
        QLabel *cache, *cookies, *history, *downloads;
        // The clean pages' clean/cancel label of the junk page and their working and progress texts.
        QLabel *junkLabel;
        QLabel *junkWorking, *junkProgress, *trashWorking, *trashProgress, *appJunkWorking, *appJunkProgress,
            *historyWorking, *historyProgress, *internetWorking, *internetProgress;
    };
    struct Hooks
    {
        std::function<QString(const QString &key)> stockText; // the results store as last read
        std::function<QString()> skipLink;                    // the underlined "skip" of the one-click page
        std::function<void()> emptyProgress;                  // the clean pages' progress views empty
    };

    CleanPanels(Controls controls, Hooks hooks, const Session &session);

    // Before the fix-issues run cleans a ticked category: its status reads "Cleaning".
    void showCleaning(Category category);
    // After: the category shows as cleaned (unless the run was stopped).
    void showCleaned(Category category);
    // A new scan's counts in red: of the categories with a clean page, and of the internet items.
    void showCountsUncleaned();
    // The clean pages' idle texts; their progress views empty.
    void resetPages();
    // A category with nothing left on the one-click page: "No Items To Clean" in clean green.
    void showNothingToClean(Category category);

private:
    enum class Phase { Before, After };
    // Whether an update of a category may act at all.
    bool guardHolds(Category category, Phase phase) const;

    Controls c_;
    Hooks hooks_;
    const Session &session_;
};
