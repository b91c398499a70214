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
#include <array>

using namespace cleaning;

// --- Fix-issues run ---

void AppDelegate::doTAVIMaintenance(QObject * /*sender*/)
{
    cancelFixIssues = false;
    MCount = OCount = RCount = ECount = 0;
    scanSkipped = false;
    session.applySender = false;
    checkValuesOfAllItems();
    checkBoxSelection();
    // Before a scan of this run the figures shown are an earlier run's: the maintenance scans first.
    if (!scanPerformed || allValuesZeroOrSkippedWithCB || allValuesZeroOrSkipped) {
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
        return qint64(ui::integerValue(cleaning::stockText(savedStock, key)));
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
    cancelFixIssues = false;
    fixIssuesCount = 0;
    fixIssuesRunOpen = true;
    issuesFixedInRun = issuesInRun();
    // The stop control of the progress page is disabled and relabelled when a run ends or is cancelled;
    // every new run must be stoppable again.
    if (fixIssuesCancelCaption.isNull())
        fixIssuesCancelCaption = ui::text(canceldoTavicleantf);
    ui::setText(canceldoTavicleantf, fixIssuesCancelCaption);
    canceldoTavicleantf->setEnabled(true);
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
            fixIssuesCount += groupWeight(*group);
            observe(*group);
        }
    }
    startOneClickProgress();
    sendToEngine(protocol::plugin, EngineWait::FixIssues);
    // Only binary cutter or extension issues ticked: no group will report, so the run ends now.
    if (fixIssuesCount == 0)
        fixIssuesGroupReported(0, false);
}

void AppDelegate::doTAVIMaintenanceCancel(QObject *sender)
{
    if (ui::text(canceldoTavicleantf) == QLatin1String("Cancel"))
        return;
    cancelFixIssues = true;
    endEngineWait(EngineWait::FixIssues); // stopped by the user: nothing more is awaited
    // A fresh read keeps whatever the engine and the settings stored since the results were shown.
    if (savedStock)
        savedStock->set(contract::store::doTAVICancelled, contract::store::yes);
    updateResultsStore([](platform::Dictionary &store) {
        store.set(contract::store::doTAVICancelled, contract::store::yes);
    });
    closeTab(sender);
    ui::setText(canceldoTavicleantf, QT_TR_NOOP("Cancel"));
    setEnabled(canceldoTavicleantf, false); // a stopped run cannot be stopped again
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
    if (!onlyWhenCovered || fixIssuesCount >= weight)
        fixIssuesCount -= weight;
    qInfo().noquote() << "fixIssuesCount" << fixIssuesCount;
    if (fixIssuesCount == 0) {
        endEngineWait(EngineWait::FixIssues);
        reportFreed();
        storeShownResults();
        scheduler().after(1.0, [this] { closeTab(nullptr); });
        if (fixIssuesRunOpen)
            fixIssuesRunEnded();
    }
}

void AppDelegate::fixIssuesRunEnded()
{
    fixIssuesRunOpen = false;
    finishProgress(interface().overlayForm().doTaviProgressView);
    setEnabled(canceldoTavicleantf, false);
    for (const CategoryInfo &c : categories())
        if (c.group)
            ui::setText(this->*c.skipField, QStringLiteral(" "));
    ui::setText(canceldoTavicleantf, QT_TR_NOOP("Close"));
    reportAutomaticRunEnd(logic::issuesFixedText(issuesFixedInRun));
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

void AppDelegate::hideORUnhideERBoxes()
{
    const bool afterScan = ui::text(scanAgaintf) == QLatin1String("Fix Issues");
    for (const CategoryInfo &c : categories()) {
        QFrame *box = this->*c.recommendationBox;
        QAbstractButton *label = this->*c.recommendationLabel;
        if (!afterScan) {
            setHidden(box, false);
            ui::setText(label, QT_TR_NOOP("Scan"));
            continue;
        }
        // The junk size reads "0.00 KB" when nothing was found.
        const QString result = ui::text(this->*c.resultField);
        if (c.index == JunkFiles ? logic::isZeroJunkSize(result) : result == QLatin1String("0")) {
            setHidden(box, true);
        } else {
            setHidden(box, false);
            ui::setText(label, QT_TR_NOOP("Clean"));
        }
    }
    nameRecommendationButtons();
}

void AppDelegate::nameRecommendationButtons()
{
    // In category order: the name while the button cleans, and while it scans.
    const std::array<std::pair<QString, QString>, CategoryCount> names{{
        {tr("Clean junk files"), tr("Scan for junk files")},
        {tr("Clean internet issues"), tr("Scan for internet issues")},
        {tr("Clean system history"), tr("Scan for system history")},
        {tr("Clean trash files"), tr("Scan for trash files")},
        {tr("Clean application junk files"), tr("Scan for application junk files")},
        {tr("Clean binary cutter files"), tr("Scan for binary cutter files")},
        {tr("Clean extension issues"), tr("Scan for extension issues")},
    }};
    for (const CategoryInfo &c : categories()) {
        QAbstractButton *button = this->*c.recommendationLabel;
        const auto &[clean, scan] = names[c.index];
        button->setAccessibleName(ui::text(button) == QLatin1String("Scan") ? scan : clean);
        // These two scan again whatever their label says.
        if (c.index == BinaryCutter || c.index == ExtensionIssues)
            button->setAccessibleDescription(tr("Starts a new scan"));
    }
}

static void closeOverlayAndScan(AppDelegate &app)
{
    setHidden(app.testView, true);
    app.scanIssues();
}

// A category entry either scans again (before there are results) or opens the category's clean page.
static bool scansInsteadOfCleaning(AppDelegate &app, const QAbstractButton *label)
{
    if (ui::text(label) != QLatin1String("Scan"))
        return false;
    closeOverlayAndScan(app);
    return true;
}

void AppDelegate::cleanJunkFromER(QObject * /*sender*/)
{
    qInfo().noquote() << "ER";
    if (!scansInsteadOfCleaning(*this, erJunkCleantf))
        cleanJunkFiles(nullptr);
}

void AppDelegate::cleanBrowserFromER(QObject * /*sender*/)
{
    if (!scansInsteadOfCleaning(*this, erBrowserCleantf))
        cleanInternetIssuesFiles(nullptr);
}

void AppDelegate::cleanSystemHistoryFromER(QObject * /*sender*/)
{
    if (!scansInsteadOfCleaning(*this, erSystemHistoryCleantf))
        cleanSystemHistoryFiles(nullptr);
}

void AppDelegate::cleanTrashFromER(QObject * /*sender*/)
{
    if (!scansInsteadOfCleaning(*this, erTrashCleantf))
        cleanTrashFiles(nullptr);
}

void AppDelegate::cleanAppJunkFromER(QObject * /*sender*/)
{
    if (!scansInsteadOfCleaning(*this, erAppJunkCleantf))
        cleanAppJunkFiles(nullptr);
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
