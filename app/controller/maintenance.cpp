// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppDelegate.h"
#include "Categories.h"
#include "CleanSupport.h"
#include "Interface.h"
#include "Protocol.h"
#include "Widgets.h"
#include "contract/DataFiles.h"
#include "contract/ResultsStore.h"
#include "logic/ScanLogic.h"
#include "maintenance/FixIssuesRun.h"
#include "maintenance/RecommendationsPage.h"

#include "platform/Alert.h"
#include "platform/Files.h"

#include "ui_OverlayWindow.h"

#include <QAbstractButton>
#include <QDebug>
#include <QFrame>
#include <QLabel>
#include <QStackedWidget>
#include <QWidget>

#include <algorithm>

using namespace cleaning;

// --- Fix-issues run ---

void AppDelegate::doTAVIMaintenance(QObject * /*sender*/)
{
    session.fixIssuesCancelled = false;
    MCount = OCount = RCount = ECount = 0;
    session.scanSkipped = false;
    session.applySender = false;
    checkValuesOfAllItems();
    checkBoxSelection();
    // Before a scan of this run the figures shown are an earlier run's: the maintenance scans first.
    if (!session.scanPerformed || session.allValuesZeroOrSkippedWithCB || session.allValuesZeroOrSkipped) {
        scanIssues();
        ui::setText(scanTF, QT_TR_NOOP("Do TAVI"));
        return;
    }
    fixIssues();
}

// The engine cleans by the check keys of the results store, so they must match the boxes the user sees.
bool AppDelegate::storeOneClickSelection()
{
    return updateResultsStore([this](platform::Dictionary &store) {
        for (const CategoryInfo &c : categories())
            store.set(c.checkKey, contract::store::yesNo(isChecked(this->*c.checkBox)));
    });
}

quint64 AppDelegate::issuesInRun() const
{
    const auto ticked = [this](Category c) { return isChecked(this->*categories()[c].checkBox); };
    const auto field = [](const QLabel *f) { return qint64(ui::integerValue(ui::text(f))); };
    const auto stored = [this](const QString &key) {
        return qint64(ui::integerValue(cleaning::stockText(session.savedStock, key)));
    };
    const bool history = ticked(SystemHistory);
    return logic::issueTotal(ticked(TrashFiles) ? field(TrashFilestf) : 0,
                             ticked(ApplicationJunk) ? field(ApplicationJunkFilestf) : 0,
                             history ? field(SystemHistoryFilestf) : 0,
                             ticked(InternetIssues) ? field(InternetIssuestf) : 0,
                             ticked(JunkFiles) ? stored(contract::store::junkFilesCount) : 0,
                             history ? stored(contract::store::recPlacesCount) : 0,
                             history ? stored(contract::store::recServerListCount) : 0);
}

void AppDelegate::fixIssues()
{
    qInfo().noquote() << "INSIDE FIX ISSUES";
    // Without the check keys the engine would clean by a stale selection, or not at all.
    if (!storeOneClickSelection()) {
        qWarning().noquote() << "Fix issues not started: the selection could not be stored in" << path;
        const QString why =
            tr("The selection could not be saved to the results file, so nothing was cleaned. "
               "Scan again and retry.");
        // Nobody may be at the desk for an automatic run: it says so in its pop-up, never in a modal alert
        // that would hold the trigger polls until someone dismisses it.
        if (session.popUpAuto || session.doTAVIOnCloud)
            reportAutomaticRunEnd(tr("Issues Not Fixed"), why);
        else
            services().alert.runModal(tr("Issues Not Fixed"), why, {tr("OK")});
        return;
    }
    session.fixIssuesCancelled = false;
    session.fixIssuesAwaited = 0;
    fixIssuesRun_->begin(issuesInRun());
    selectPage(OverlayPage::DoTavi);
    positionHUDWindow();
    // The one-click page as the run starts: a ticked category that a clean since the scan left with nothing
    // reads as the presentation shows one that had nothing.
    showSelectionStatus();
    for (const CategoryInfo &c : categories()) {
        if (!c.countCopy)
            continue;
        const QString result = ui::text(this->*c.resultField);
        ui::setText(this->*c.countCopy, result);
        const bool nothing =
            c.index == JunkFiles ? logic::isZeroJunkSize(result) : result == QLatin1String("0");
        if (nothing && isChecked(this->*c.checkBox))
            showNothingToClean(c.index);
        else
            ui::setTextColor(this->*c.countCopy, nothing ? ui::cleanGreen() : ui::issueRed());
    }
    // Each group the engine reports is awaited once when one of its categories is ticked; the
    // observations are held before the request so that a quick answer is not lost.
    for (const protocol::Observation *group :
         {&protocol::systemCleanCompleted, &protocol::browserCleanCompleted,
          &protocol::recentsCleanCompleted}) {
        const auto &table = categories();
        if (std::any_of(table.begin(), table.end(), [&](const CategoryInfo &c) {
                return c.group == group && isChecked(this->*c.checkBox);
            })) {
            session.fixIssuesAwaited += groupWeight(*group);
            observe(*group);
        }
    }
    startOneClickProgress();
    sendToEngine(protocol::plugin, EngineWait::FixIssues);
    // Only binary cutter or extension issues ticked: no group will report, so the run ends now.
    if (session.fixIssuesAwaited == 0)
        fixIssuesGroupReported(0, false);
}

void AppDelegate::doTAVIMaintenanceCancel(QObject *sender)
{
    if (fixIssuesRun_->stopped())
        return;
    session.fixIssuesCancelled = true;
    endEngineWait(EngineWait::FixIssues); // stopped by the user: nothing more is awaited
    // A fresh read keeps whatever the engine and the settings stored since the results were shown.
    if (session.savedStock)
        session.savedStock->set(contract::store::doTAVICancelled, contract::store::yes);
    updateResultsStore([](platform::Dictionary &store) {
        store.set(contract::store::doTAVICancelled, contract::store::yes);
    });
    closeTab(sender);
    fixIssuesRun_->showStopped();
    ui::setText(scanTF, QT_TR_NOOP("Tavi Maintenance Aborted"));
}

void AppDelegate::doTAVIMaintenanceCancel2(QObject * /*sender*/)
{
    qInfo().noquote() << "Do TAVI Cancelled";
    postRequest(protocol::doTAVICancel);
}

void AppDelegate::oneClickMaintenance(QObject * /*sender*/)
{
    scanIssues();
}

void AppDelegate::oneClickFromAllTools(QObject *sender)
{
    closeTab(sender);
    scanIssues();
}

// --- Fix-issues completion ---

// Counts a group's weight off the run; the overlay closes one second after the last group reported, and
// the run ends then, whichever group that was.
void AppDelegate::fixIssuesGroupReported(int weight, bool onlyWhenCovered)
{
    if (!onlyWhenCovered || session.fixIssuesAwaited >= weight)
        session.fixIssuesAwaited -= weight;
    qInfo().noquote() << "fixIssuesCount" << session.fixIssuesAwaited;
    if (session.fixIssuesAwaited == 0) {
        endEngineWait(EngineWait::FixIssues);
        reportFreed();
        storeShownResults();
        scheduler().after(1.0, [this] { closeTab(nullptr); });
        if (fixIssuesRun_->isOpen())
            fixIssuesRunEnded();
    }
}

void AppDelegate::fixIssuesRunEnded()
{
    fixIssuesRun_->close();
    finishProgress(interface().overlayForm().doTaviProgressView);
    fixIssuesRun_->showEnded();
    reportAutomaticRunEnd(fixIssuesRun_->fixedText());
}

void AppDelegate::systemCleanCompletedNotification(const platform::Notification & /*notification*/)
{
    stopObserving(protocol::systemCleanCompleted);
    setChangesBeforeJunkClean();
    setChangesAfterJunkClean();
    setChangesBeforeSystemHistoryClean();
    setChangesAfterSystemHistoryClean();
    setChangesBeforeTrashClean();
    setChangesAfterTrashClean();
    setChangesBeforeBrowserClean();
    fixIssuesGroupReported(groupWeight(protocol::systemCleanCompleted), true);
}

void AppDelegate::browserCleanCompletedNotification(const platform::Notification & /*notification*/)
{
    stopObserving(protocol::browserCleanCompleted);
    setChangesAfterBrowserClean();
    setChangesBeforeAppJunkClean();
    fixIssuesGroupReported(groupWeight(protocol::browserCleanCompleted), false);
}

void AppDelegate::recentsCleanCompletedNotification(const platform::Notification & /*notification*/)
{
    stopObserving(protocol::recentsCleanCompleted);
    setChangesAfterAppJunkClean();
    fixIssuesGroupReported(groupWeight(protocol::recentsCleanCompleted), false);
}

// --- Enhancement recommendations ---

void AppDelegate::enhancementReccommendations(QObject * /*sender*/)
{
    hideORUnhideERBoxes();
    selectPage(OverlayPage::Recommendations);
    positionHUDWindow();
}

void AppDelegate::setUpFixIssuesRun()
{
    FixIssuesRun::Controls controls;
    controls.stop = canceldoTavicleantf;
    for (const CategoryInfo &c : categories())
        if (c.group)
            controls.skipMarks.append(this->*c.skipField);
    fixIssuesRun_ = std::make_unique<FixIssuesRun>(controls);
}

void AppDelegate::setUpRecommendations()
{
    RecommendationsPage::Controls controls;
    controls.scanAgain = scanAgaintf;
    for (const CategoryInfo &c : categories()) {
        controls.boxes[c.index] = this->*c.recommendationBox;
        controls.entries[c.index] = this->*c.recommendationLabel;
        controls.results[c.index] = this->*c.resultField;
    }
    recommendations_ = std::make_unique<RecommendationsPage>(controls);
}

void AppDelegate::hideORUnhideERBoxes()
{
    recommendations_->showBoxes();
}

void AppDelegate::nameRecommendationButtons()
{
    recommendations_->nameEntries();
}

static void closeOverlayAndScan(AppDelegate &app)
{
    setHidden(app.testView, true);
    app.scanIssues();
}

void AppDelegate::cleanFromRecommendation(Category category, void (AppDelegate::*clean)(QObject *))
{
    if (recommendations_->scansInstead(category))
        closeOverlayAndScan(*this);
    else
        (this->*clean)(nullptr);
}

void AppDelegate::cleanJunkFromER(QObject * /*sender*/)
{
    qInfo().noquote() << "ER";
    cleanFromRecommendation(JunkFiles, &AppDelegate::cleanJunkFiles);
}

void AppDelegate::cleanBrowserFromER(QObject * /*sender*/)
{
    cleanFromRecommendation(InternetIssues, &AppDelegate::cleanInternetIssuesFiles);
}

void AppDelegate::cleanSystemHistoryFromER(QObject * /*sender*/)
{
    cleanFromRecommendation(SystemHistory, &AppDelegate::cleanSystemHistoryFiles);
}

void AppDelegate::cleanTrashFromER(QObject * /*sender*/)
{
    cleanFromRecommendation(TrashFiles, &AppDelegate::cleanTrashFiles);
}

void AppDelegate::cleanAppJunkFromER(QObject * /*sender*/)
{
    cleanFromRecommendation(ApplicationJunk, &AppDelegate::cleanAppJunkFiles);
}

void AppDelegate::cleanBinaryCutterFromER(QObject * /*sender*/)
{
    closeOverlayAndScan(*this);
}

void AppDelegate::cleanExtensionsFromER(QObject * /*sender*/)
{
    closeOverlayAndScan(*this);
}

void AppDelegate::manageFromER(QObject * /*sender*/)
{
    driveUtilization(nullptr);
}

void AppDelegate::optimizeSystemMemoryFromER(QObject * /*sender*/)
{
    systemMemory(nullptr);
}
