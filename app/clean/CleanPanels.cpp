// SPDX-License-Identifier: GPL-3.0-or-later
#include "clean/CleanPanels.h"

#include "Session.h"
#include "widgets/Widgets.h"
#include "contract/ResultsStore.h"
#include "logic/ScanLogic.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QPair>

#include <utility>

using ui::setHidden;

// Shows on the category rows how a fix-issues run proceeds, and resets the texts of the clean
// pages. A row is marked as cleaning before its clean and as cleaned after it, and both steps
// first pass the same guard. That guard reads the row's checkbox and its displayed result, so the
// labels themselves serve as state and the order of updates matters. The recent-item counts come
// partly from the results store through a hook, and the session tells whether the run was
// cancelled.
CleanPanels::CleanPanels(Controls controls, Hooks hooks, const Session &session)
    : c_(controls), hooks_(std::move(hooks)), session_(session)
{
}

// Decides whether a row takes part in the run: it must be checked and must show something to
// clean. Phase::Before ignores a cancelled run, while Phase::After refuses it, so a cancelled run
// does not mark rows as cleaned.
bool CleanPanels::guardHolds(Category category, Phase phase) const
{
    const Row &r = c_.rows[category];
    if (!ui::isChecked(r.checkBox))
        return false;
    const QString shown = ui::text(r.result);
    // Junk is shown as a size rather than a plain count, so its zero needs a test of its own.
    if (shown == QLatin1String("0") || (category == JunkFiles && logic::isZeroJunkSize(shown)))
        return false;
    // The run clears only recent applications and documents here. With both stored counts at "0",
    // a row still showing 7 for places and servers is left alone.
    if (category == SystemHistory && hooks_.stockText(contract::store::recAppsCount) == QLatin1String("0") &&
        hooks_.stockText(contract::store::recDocsCount) == QLatin1String("0"))
        return false;
    return phase == Phase::Before || !session_.fixIssuesCancelled;
}

void CleanPanels::showCleaning(Category category)
{
    if (!guardHolds(category, Phase::Before))
        return;
    const Row &r = c_.rows[category];
    ui::setTextColor(r.status, ui::cleanGreen());
    ui::setText(r.status, QT_TRANSLATE_NOOP("AppDelegate", "Cleaning"));
    ui::setText(r.skip, hooks_.skipLink());
}

// Call this while the row still shows its count from before the clean: the guard reads that text,
// and a result already set to "0" makes the call do nothing.
void CleanPanels::showCleaned(Category category)
{
    if (!guardHolds(category, Phase::After))
        return;
    const Row &r = c_.rows[category];
    switch (category) {
    case JunkFiles:
        ui::setText(r.skip, QStringLiteral(" "));
        ui::setTextColor(r.status, ui::cleanGreen());
        ui::setText(r.status, QT_TRANSLATE_NOOP("AppDelegate", "Cleaned"));
        ui::setText(r.result, QStringLiteral("0"));
        // The junk size is also shown in a field outside the row, which has to follow the row's
        // result.
        ui::setText(c_.junkSize, QStringLiteral("0"));
        setHidden(r.tickImage, false);
        setHidden(r.recommendation, true);
        break;
    case InternetIssues:
        ui::setText(r.status, QT_TRANSLATE_NOOP("AppDelegate", "Cleaned"));
        ui::setText(r.skip, QStringLiteral(" "));
        ui::setText(r.countCopy, QStringLiteral("0"));
        setHidden(r.tickImage, false);
        ui::setText(r.result, QStringLiteral("0"));
        setHidden(r.recommendation, true);
        break;
    case SystemHistory: {
        ui::setTextColor(r.status, ui::cleanGreen());
        ui::setText(r.status, QT_TRANSLATE_NOOP("AppDelegate", "Cleaned"));
        ui::setText(r.skip, QStringLiteral(" "));
        // A fix-issues run leaves the recent places and the server list; what is left stays counted.
        if (hooks_.stockText(contract::store::recServerListCount) == QLatin1String("0") &&
            hooks_.stockText(contract::store::recPlacesCount) == QLatin1String("0")) {
            // Nothing is left in any of the recent lists, so the row counts as finished and gets
            // its tick.
            setHidden(r.tickImage, false);
            ui::setText(r.result, QStringLiteral("0"));
            setHidden(r.recommendation, true);
            return;
        }
        // With 3 places and 2 servers the result becomes "5". The tick and the recommendation stay
        // as they were, because the row still has items to clean.
        const long long remaining =
            ui::integerValue(ui::text(c_.recPlaces)) + ui::integerValue(ui::text(c_.recServers));
        ui::setText(r.result, QString::number(remaining));
        // These two lists are the part the run did clean, so their own counts drop to zero while
        // places and servers keep theirs.
        for (QLabel *count : {c_.recApps, c_.recDocs}) {
            ui::setTextColor(count, ui::cleanGreen());
            ui::setText(count, QStringLiteral("0"));
        }
        break;
    }
    case TrashFiles:
        ui::setText(r.status, QT_TRANSLATE_NOOP("AppDelegate", "Cleaned"));
        ui::setText(r.skip, QStringLiteral(" "));
        setHidden(r.tickImage, false);
        ui::setTextColor(r.result, ui::cleanGreen());
        ui::setText(r.result, QStringLiteral("0"));
        ui::setTextColor(r.countCopy, ui::cleanGreen());
        ui::setText(r.countCopy, QStringLiteral("0"));
        setHidden(r.recommendation, true);
        break;
    case ApplicationJunk:
        ui::setTextColor(r.status, ui::cleanGreen());
        ui::setText(r.status, QT_TRANSLATE_NOOP("AppDelegate", "Cleaned"));
        ui::setText(r.skip, QStringLiteral(" "));
        ui::setText(r.result, QStringLiteral("0"));
        setHidden(r.tickImage, false);
        ui::setTextColor(r.countCopy, ui::cleanGreen());
        ui::setText(r.countCopy, QStringLiteral("0"));
        setHidden(r.recommendation, true);
        break;
    // These values have no cleaned look, so the row stays as it is.
    case BinaryCutter:
    case ExtensionIssues:
    case CategoryCount:
        break;
    }
}

// Changes colours only; the counts keep their text.
void CleanPanels::showCountsUncleaned()
{
    // The categories with a clean flow, and the internet items.
    for (const Row &r : c_.rows)
        if (r.hasCleanPage)
            ui::setTextColor(r.result, ui::issueRedPrecise());
    for (QLabel *field : {c_.cache, c_.cookies, c_.history, c_.downloads})
        ui::setTextColor(field, ui::issueRedPrecise());
}

void CleanPanels::resetPages()
{
    // A single space blanks a working line. History and internet pages invite the user to select
    // first, so their idle text differs from that of the other pages.
    const QPair<QWidget *, const char *> texts[] = {
        {c_.junkLabel, QT_TRANSLATE_NOOP("AppDelegate", "Clean")},
        {c_.junkWorking, " "},
        {c_.junkProgress, QT_TRANSLATE_NOOP("AppDelegate", "Clean Now")},
        {c_.trashWorking, " "},
        {c_.trashProgress, QT_TRANSLATE_NOOP("AppDelegate", "Clean Now")},
        {c_.appJunkWorking, " "},
        {c_.appJunkProgress, QT_TRANSLATE_NOOP("AppDelegate", "Clean Now")},
        {c_.historyWorking, " "},
        {c_.historyProgress, QT_TRANSLATE_NOOP("AppDelegate", "Select & Clean")},
        {c_.internetWorking, " "},
        {c_.internetProgress, QT_TRANSLATE_NOOP("AppDelegate", "Select & Clean")},
    };
    for (const auto &[widget, text] : texts)
        ui::setText(widget, text);
    // The progress display is not among the labels above, so it is emptied through the hook.
    hooks_.emptyProgress();
}

// Does not go through guardHolds, so it applies to unchecked rows too, and it leaves the result
// text alone.
void CleanPanels::showNothingToClean(Category category)
{
    const Row &r = c_.rows[category];
    ui::setTextColor(r.status, ui::cleanGreen());
    ui::setText(r.status, QT_TRANSLATE_NOOP("AppDelegate", "No Items To Clean"));
    // A row may have no countCopy, so the pointer is tested before use.
    if (r.countCopy)
        ui::setTextColor(r.countCopy, ui::cleanGreen());
}
