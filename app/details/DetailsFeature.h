// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "details/KeepListPage.h"
#include "logic/Category.h"
#include "logic/ScanDetails.h"
#include "platform/Files.h"

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class DetailsView;
class QFrame;
class QLabel;
class QStackedWidget;
class QWidget;

namespace platform {
class Scheduler;
class UserDefaults;
} // namespace platform

// What the engine found and did, location by location: the details lists of the clean pages and the
// one-click page, the unit labels of the home rows, the freed line after a clean, and the never-clean list
// of the settings page.
class DetailsFeature : public QObject
{
    // The window's texts share the controller's translation context.
    Q_DECLARE_TR_FUNCTIONS(AppDelegate)
public:
    // A category's clean page list and the items it shows, from the categories table.
    struct CategoryList
    {
        Category index;
        DetailsView *view;
        QStringList items;
    };
    struct Controls
    {
        QList<CategoryList> categories;
        DetailsView *oneClick; // every category
        // The home rows: the count fields whose number the units follow, and the units.
        QLabel *junkField, *internetField, *historyField, *trashField, *appJunkField, *binaryField,
            *extensionField;
        QLabel *junkUnit, *internetUnit, *historyUnit, *trashUnit, *appJunkUnit;
        QLabel *homeFreed, *autoFreed, *onlineFreed; // the freed line
        QLabel *autoKept, *onlineKept;               // what a clean kept, in the completed pop-ups
        // The settings page: its tabs, their header boxes (the never-clean one last) and the footer.
        QStackedWidget *settingsTabs;
        QFrame *settingsBoxes[4];
        QLabel *settingsHint;
        KeepListPage::Controls neverClean;
    };

    // `engineProgram` is the engine's executable as the window runs it now; `runner` starts it for the
    // site suggestions.
    DetailsFeature(Controls controls, platform::UserDefaults &defaults,
                   std::function<QString()> engineProgram, platform::Scheduler &runner,
                   QObject *parent = nullptr);

    KeepListPage *keepListPage() const { return keepListPage_; }
    // The scan the pages show, as its details say: when it began (empty when unknown) and the trash's age
    // rule it applied.
    const QString &shownScanStarted() const { return shownScanStarted_; }
    int shownScanOlderThanDays() const { return shownScanOlderThanDays_; }

    // Each home row's unit in the number its count field shows ("1 item", "3 items").
    void updateUnitLabels();
    // At the presentation of scan results: the lists from "scanDetails.json", unless it is older than
    // `resultsStore`; the freed line of an earlier clean goes.
    void present(const QString &resultsStore);
    // After a clean: adds what "cleanDetails.json" says it freed to the home page's line.
    void reportFreed();
    // "Freed 163.80 MB, 2,412 items" since the results were presented; empty when nothing was reported.
    QString freedText() const;
    // What the last clean kept on purpose, for the completed pop-ups ("Kept 2 items trashed less than 7 days
    // ago and the sign-ins of github.com."); empty when it kept nothing.
    static QString keptText(const logic::details::KeptSummary &kept);
    // The never-clean tab chosen, its list read anew; the general tab's look is set before.
    void showNeverClean();

private:
    Controls c_;
    KeepListPage *keepListPage_ = nullptr;
    logic::details::Freed freedSinceScan_;
    bool freedReported_ = false;
    // The last clean details counted: the engine replaces one file, so a new clean is a new stamp.
    std::optional<platform::files::FileStamp> cleanDetailsSeen_;
    QString shownScanStarted_;
    int shownScanOlderThanDays_ = 0;
};
