// SPDX-License-Identifier: GPL-3.0-or-later
// The display updates around a clean: before, after, and the idle texts of the clean pages.
#include "AppDelegate.h"

#include "Categories.h"
#include "CleanSupport.h"
#include "Widgets.h"
#include "contract/ResultsStore.h"
#include "logic/ScanLogic.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>

using ui::setHidden;

namespace {

// Moves the category rows through a clean: beforehand a row reads "Cleaning", afterwards "Cleaned"
// with its figures brought down. Both halves pass through guardHolds, which leaves a row alone
// when its box is unticked or its result already reads 0; the second half also stops once
// session.fixIssuesCancelled is set. The decision is taken from the texts on show and from
// session.savedStock, so the guard has to run before anything is overwritten. The remaining
// methods colour the counts as issues, put the clean pages' idle texts back and mark a category
// that has nothing to clean.
enum class Phase { Before, After };

// Whether an update of a category may act at all.
bool guardHolds(const AppDelegate &d, Category category, Phase phase)
{
    // The table holds pointers to members, not widgets: d.*c.checkBox picks the box that belongs
    // to this controller.
    const CategoryInfo &c = categories()[category];
    if (!ui::isChecked(d.*c.checkBox))
        return false;
    // The label's text is itself the test: "12" goes on, "0" stops. For JunkFiles the text may be
    // a size, so what isZeroJunkSize takes for zero stops it too. An empty text is not "0" and
    // passes the first comparison.
    const QString shown = ui::text(d.*c.resultField);
    if (shown == QLatin1String("0") || (category == JunkFiles && logic::isZeroJunkSize(shown)))
        return false;
    // System history is judged by its apps and documents alone. With 0 apps, 0 documents and 5
    // recent places the result may read 5, yet the update is refused; one stored app is enough to
    // let it through.
    if (category == SystemHistory &&
        cleaning::stockText(d.session.savedStock, contract::store::recAppsCount) == QLatin1String("0") &&
        cleaning::stockText(d.session.savedStock, contract::store::recDocsCount) == QLatin1String("0"))
        return false;
    // Cancelling matters only afterwards: a cancelled run must not end with rows that read
    // "Cleaned".
    return phase == Phase::Before || !d.session.fixIssuesCancelled;
}

// Before a clean: the category's one-click status reads "Cleaning", its skip field offers the skip link.
void markCleaning(AppDelegate &d, Category category)
{
    if (!guardHolds(d, category, Phase::Before))
        return;
    const CategoryInfo &c = categories()[category];
    ui::setTextColor(d.*c.statusLabel, ui::cleanGreen());
    // The macro only marks the literal for translation and hands it on unchanged. A free function
    // has no class to take the context from, so "AppDelegate" is named here, while the members can
    // use QT_TR_NOOP.
    ui::setText(d.*c.statusLabel, QT_TRANSLATE_NOOP("AppDelegate", "Cleaning"));
    ui::setText(d.*c.skipField, d.session.attrString);
}

} // namespace

// The five methods for the time before a clean differ only in their category; markCleaning does
// the check and the texts, and does nothing when the guard fails.
void AppDelegate::setChangesBeforeJunkClean()
{
    markCleaning(*this, JunkFiles);
}

void AppDelegate::setChangesBeforeBrowserClean()
{
    markCleaning(*this, InternetIssues);
}

void AppDelegate::setChangesBeforeSystemHistoryClean()
{
    markCleaning(*this, SystemHistory);
}

void AppDelegate::setChangesBeforeTrashClean()
{
    markCleaning(*this, TrashFiles);
}

void AppDelegate::setChangesBeforeAppJunkClean()
{
    markCleaning(*this, ApplicationJunk);
}

void AppDelegate::setChangesAfterJunkClean()
{
    if (!guardHolds(*this, JunkFiles, Phase::After))
        return;
    // The skip text gives way to a space, so a cleaned row no longer offers to be skipped.
    ui::setText(skipJunkFilestf, QStringLiteral(" "));
    ui::setTextColor(junkfilescountDoTAVItf, ui::cleanGreen());
    ui::setText(junkfilescountDoTAVItf, QT_TR_NOOP("Cleaned"));
    ui::setText(JunkFilestf, QStringLiteral("0"));
    ui::setText(junkfilessizetf, QStringLiteral("0"));
    // setHidden takes the hidden state: false brings the image up, true on the next line takes the
    // box away.
    setHidden(junkFilesImage, false);
    setHidden(erJunkBox, true);
}

void AppDelegate::setChangesAfterBrowserClean()
{
    if (!guardHolds(*this, InternetIssues, Phase::After))
        return;
    // No colour is set here, unlike after a junk clean: the text stays in the colour it had.
    ui::setText(internetissuescountDoTAVItf, QT_TR_NOOP("Cleaned"));
    ui::setText(skipInternetIssuestf, QStringLiteral(" "));
    ui::setText(internetissuessizeDoTAVItf, QStringLiteral("0"));
    setHidden(internetIssuesImage, false);
    ui::setText(InternetIssuestf, QStringLiteral("0"));
    setHidden(erBrowserBox, true);
}

void AppDelegate::setChangesAfterSystemHistoryClean()
{
    // session.savedStock must still hold the counts from before the clean. If apps and documents
    // were already 0 in it, the guard would return here and the row would never read "Cleaned".
    if (!guardHolds(*this, SystemHistory, Phase::After))
        return;
    ui::setTextColor(syshistorycountDoTAVItf, ui::cleanGreen());
    ui::setText(syshistorycountDoTAVItf, QT_TR_NOOP("Cleaned"));
    ui::setText(skipSystemHistorytf, QStringLiteral(" "));

    // A fix-issues run leaves the recent places and the server list; what is left stays counted.
    if (cleaning::stockText(session.savedStock, contract::store::recServerListCount) == QLatin1String("0") &&
        cleaning::stockText(session.savedStock, contract::store::recPlacesCount) == QLatin1String("0")) {
        // Nothing is left in this category, so the row is finished like the others. The early
        // return leaves the four separate counts as they are.
        setHidden(systemHistoryImage, false);
        ui::setText(SystemHistoryFilestf, QStringLiteral("0"));
        setHidden(erSystemHistoryBox, true);
        return;
    }
    // The stock decides whether something is left, but the labels supply the number: 3 places and
    // 2 servers on show give 5 as the new result.
    const long long remaining =
        ui::integerValue(ui::text(recplacescounttf)) + ui::integerValue(ui::text(recserverlistcounttf));
    ui::setText(SystemHistoryFilestf, QString::number(remaining));
    // Only the apps and documents drop to 0. The image and erSystemHistoryBox are not touched on
    // this path, because items remain.
    for (QLabel *count : {recappscounttf, recdocscounttf}) {
        ui::setTextColor(count, ui::cleanGreen());
        ui::setText(count, QStringLiteral("0"));
    }
}

void AppDelegate::setChangesAfterTrashClean()
{
    if (!guardHolds(*this, TrashFiles, Phase::After))
        return;
    ui::setText(trashcountDoTAVItf, QT_TR_NOOP("Cleaned"));
    ui::setText(skipTrashFilestf, QStringLiteral(" "));
    setHidden(trashFilesImage, false);
    ui::setTextColor(TrashFilestf, ui::cleanGreen());
    ui::setText(TrashFilestf, QStringLiteral("0"));
    ui::setTextColor(trashfilessizeDoTAVItf, ui::cleanGreen());
    ui::setText(trashfilessizeDoTAVItf, QStringLiteral("0"));
    setHidden(erTrashBox, true);
}

void AppDelegate::setChangesAfterAppJunkClean()
{
    if (!guardHolds(*this, ApplicationJunk, Phase::After))
        return;
    ui::setTextColor(appjunkfilescountDoTAVItf, ui::cleanGreen());
    ui::setText(appjunkfilescountDoTAVItf, QT_TR_NOOP("Cleaned"));
    ui::setText(skipAppjunkFilestf, QStringLiteral(" "));
    ui::setText(ApplicationJunkFilestf, QStringLiteral("0"));
    setHidden(applicationJunkImage, false);
    ui::setTextColor(appjunkfilessizeDoTAVItf, ui::cleanGreen());
    ui::setText(appjunkfilessizeDoTAVItf, QStringLiteral("0"));
    setHidden(erAppBox, true);
}

// cleanPage is optional, and a category without one keeps the colour its result already has.
void AppDelegate::changeTextColor()
{
    // The categories with a clean flow, and the internet items.
    for (const CategoryInfo &c : categories())
        if (c.cleanPage)
            ui::setTextColor(this->*c.resultField, ui::issueRedPrecise());
    for (QLabel *field : {cachecounttf, cookiescounttf, historycounttf, dwnldcounttf})
        ui::setTextColor(field, ui::issueRedPrecise());
}

void AppDelegate::resetIndividualCleanTextValueAndColor()
{
    // QWidget pointers let fields of different widget classes share one table. System history and
    // internet get "Select & Clean" since their items are ticked one by one; the others get "Clean
    // Now".
    const QPair<QWidget *, const char *> texts[] = {
        {canceljunkcleantf, QT_TR_NOOP("Clean")},
        {junkCleaningtf, " "},
        {junkCleanProgresstf, QT_TR_NOOP("Clean Now")},
        {trashCleaningtf, " "},
        {trashCleanProgresstf, QT_TR_NOOP("Clean Now")},
        {appCleaningtf, " "},
        {appJunkCleanProgresstf, QT_TR_NOOP("Clean Now")},
        {sysHistoryCleaningtf, " "},
        {systemHistoryCleanProgresstf, QT_TR_NOOP("Select & Clean")},
        {internetCleaningtf, " "},
        {internetCleanProgresstf, QT_TR_NOOP("Select & Clean")},
    };
    for (const auto &[widget, text] : texts)
        ui::setText(widget, text);
    // This goes through cleanProgress without a check, so the reset must not run before
    // setUpProgress.
    clearProgress();
}

void AppDelegate::showNothingToClean(Category category)
{
    const CategoryInfo &c = categories()[category];
    ui::setTextColor(this->*c.statusLabel, ui::cleanGreen());
    ui::setText(this->*c.statusLabel, QT_TR_NOOP("No Items To Clean"));
    // countCopy may be null, and a null member pointer must not be applied to this. Only the
    // colour changes here; the count keeps its text.
    if (c.countCopy)
        ui::setTextColor(this->*c.countCopy, ui::cleanGreen());
}
