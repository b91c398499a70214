// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/RecommendationsPage.h"

#include "widgets/Widgets.h"
#include "logic/ScanLogic.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QWidget>

#include <utility>

// Shows a box per category whose entry either starts a scan or opens that category's clean. The
// widgets' own texts are the state: the home page's action and results decide which boxes show and
// how their entries are labelled, and a pressed entry is then routed by that label. The boxes must
// therefore be refreshed before an entry is used, as opening the page does.
RecommendationsPage::RecommendationsPage(const Controls &controls, Callbacks callbacks)
    : controls_(controls), callbacks_(std::move(callbacks))
{
}

void RecommendationsPage::open()
{
    showBoxes();
    callbacks_.showPage();
}

void RecommendationsPage::enter(Category category)
{
    // The category test comes first because these two can also be labelled "Clean" after a scan,
    // yet have no clean to open.
    if (category == BinaryCutter || category == ExtensionIssues || scansInstead(category)) {
        ui::setHidden(controls_.overlay, true);
        callbacks_.scan();
    } else {
        callbacks_.clean(category);
    }
}

void RecommendationsPage::showBoxes()
{
    // The action's caption is the only sign that a scan found issues, so changing that text breaks
    // this test and every entry goes back to "Scan".
    const bool afterScan = ui::text(controls_.scanAgain) == QLatin1String("Fix Issues");
    for (int c = 0; c < CategoryCount; ++c) {
        QFrame *box = controls_.boxes[c];
        QAbstractButton *entry = controls_.entries[c];
        if (!afterScan) {
            ui::setHidden(box, false);
            ui::setText(entry, QT_TRANSLATE_NOOP("AppDelegate", "Scan"));
            continue;
        }
        // The junk size reads "0.00 KB" when nothing was found.
        const QString result = ui::text(controls_.results[c]);
        // Only an exact zero hides the box: a result of "skipped" keeps it, labelled "Clean". The
        // entry in a hidden box keeps its previous label.
        if (c == JunkFiles ? logic::isZeroJunkSize(result) : result == QLatin1String("0")) {
            ui::setHidden(box, true);
        } else {
            ui::setHidden(box, false);
            ui::setText(entry, QT_TRANSLATE_NOOP("AppDelegate", "Clean"));
        }
    }
    // Must follow the loop, since the names are chosen from the labels just set.
    nameEntries();
}

void RecommendationsPage::nameEntries()
{
    // In category order: the name while the entry cleans, and while it scans (in the window's one
    // translation context).
    const std::array<std::pair<QString, QString>, CategoryCount> names{{
        {QCoreApplication::translate("AppDelegate", "Clean junk files"),
         QCoreApplication::translate("AppDelegate", "Scan for junk files")},
        {QCoreApplication::translate("AppDelegate", "Clean internet issues"),
         QCoreApplication::translate("AppDelegate", "Scan for internet issues")},
        {QCoreApplication::translate("AppDelegate", "Clean system history"),
         QCoreApplication::translate("AppDelegate", "Scan for system history")},
        {QCoreApplication::translate("AppDelegate", "Clean trash files"),
         QCoreApplication::translate("AppDelegate", "Scan for trash files")},
        {QCoreApplication::translate("AppDelegate", "Clean application junk files"),
         QCoreApplication::translate("AppDelegate", "Scan for application junk files")},
        {QCoreApplication::translate("AppDelegate", "Clean binary cutter files"),
         QCoreApplication::translate("AppDelegate", "Scan for binary cutter files")},
        {QCoreApplication::translate("AppDelegate", "Clean extension issues"),
         QCoreApplication::translate("AppDelegate", "Scan for extension issues")},
    }};
    for (int c = 0; c < CategoryCount; ++c) {
        QAbstractButton *entry = controls_.entries[c];
        // Pairs are picked by category index, so the table must keep the order of Category; an
        // entry reading "Scan" takes the second name, any other label the first.
        const auto &[clean, scan] = names[c];
        entry->setAccessibleName(ui::text(entry) == QLatin1String("Scan") ? scan : clean);
        // These two scan again whatever their label says.
        if (c == BinaryCutter || c == ExtensionIssues)
            entry->setAccessibleDescription(QCoreApplication::translate("AppDelegate", "Starts a new scan"));
    }
}

bool RecommendationsPage::scansInstead(Category category) const
{
    return ui::text(controls_.entries[category]) == QLatin1String("Scan");
}
