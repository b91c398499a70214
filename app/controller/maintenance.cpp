#include "AppDelegate.h"
#include "Categories.h"
#include "CleanSupport.h"
#include "Protocol.h"
#include "Widgets.h"
#include "contract/DataFiles.h"
#include "contract/ResultsStore.h"
#include "logic/ScanLogic.h"

#include "platform/Files.h"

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
    cancelFixIssues = false;
    MCount = OCount = RCount = ECount = 0;
    scanSkipped = false;
    applySender = false;
    checkValuesOfAllItems();
    checkBoxSelection();
    if (allValuesZeroOrSkippedWithCB || allValuesZeroOrSkipped) {
        scanIssues();
        ui::setText(scanTF, QStringLiteral("Do TAVI"));
        return;
    }
    fixIssues();
}

// The engine cleans by the check keys of the results store, so they must match the boxes the user sees.
void AppDelegate::storeOneClickSelection()
{
    updateResultsStore([this](platform::Dictionary &store) {
        for (const CategoryInfo &c : categories())
            store.set(c.checkKey, contract::store::yesNo(isChecked(this->*c.checkBox)));
    });
}

void AppDelegate::fixIssues()
{
    qInfo().noquote() << "INSIDE FIX ISSUES";
    cancelFixIssues = false;
    fixIssuesCount = 0;
    // The stop control of the progress page is disabled and relabelled when a run ends or is cancelled;
    // every new run must be stoppable again.
    if (fixIssuesCancelCaption.isNull())
        fixIssuesCancelCaption = ui::text(canceldoTavicleantf);
    ui::setText(canceldoTavicleantf, fixIssuesCancelCaption);
    canceldoTavicleantf->setEnabled(true);
    selectPage(OverlayPage::DoTavi);
    positionHUDWindow();
    for (const CategoryInfo &c : categories()) {
        if (c.countCopy)
            ui::setText(this->*c.countCopy, ui::text(this->*c.resultField));
    }
    storeOneClickSelection();
    postRequest(protocol::plugin);
    // Each group the engine reports is awaited once when one of its categories is ticked.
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
}

void AppDelegate::doTAVIMaintenanceCancel(QObject *sender)
{
    if (ui::text(canceldoTavicleantf) == QLatin1String("Cancel"))
        return;
    cancelFixIssues = true;
    // A fresh read keeps whatever the engine and the settings stored since the results were shown.
    if (savedStock)
        savedStock->set(contract::store::doTAVICancelled, contract::store::yes);
    updateResultsStore([](platform::Dictionary &store) {
        store.set(contract::store::doTAVICancelled, contract::store::yes);
    });
    closeTab(sender);
    ui::setText(canceldoTavicleantf, QStringLiteral("Cancel"));
    ui::setText(scanTF, QStringLiteral("Tavi Maintenance Aborted"));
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

// Counts a group's weight off the run; the overlay closes one second after the last group reported.
void AppDelegate::fixIssuesGroupReported(int weight, bool onlyWhenCovered)
{
    if (!onlyWhenCovered || fixIssuesCount >= weight)
        fixIssuesCount -= weight;
    qInfo().noquote() << "fixIssuesCount" << fixIssuesCount;
    if (fixIssuesCount == 0) {
        reportFreed();
        scheduler().after(1.0, [this] { closeTab(nullptr); });
    }
}

void AppDelegate::systemCleanCompletedNotification(const platform::Notification & /*notification*/)
{
    setChangesBeforeJunkClean();
    setChangesAfterJunkClean();
    setChangesBeforeSystemHistoryClean();
    setChangesAfterSystemHistoryClean();
    setChangesBeforeTrashClean();
    setChangesAfterTrashClean();
    setChangesBeforeBrowserClean();
    fixIssuesGroupReported(groupWeight(protocol::systemCleanCompleted), true);
    stopObserving(protocol::systemCleanCompleted);
}

void AppDelegate::browserCleanCompletedNotification(const platform::Notification & /*notification*/)
{
    setChangesAfterBrowserClean();
    setChangesBeforeAppJunkClean();
    fixIssuesGroupReported(groupWeight(protocol::browserCleanCompleted), false);
    stopObserving(protocol::browserCleanCompleted);
}

void AppDelegate::recentsCleanCompletedNotification(const platform::Notification & /*notification*/)
{
    setChangesAfterAppJunkClean();
    setEnabled(canceldoTavicleantf, false);
    for (const CategoryInfo &c : categories())
        if (c.group)
            ui::setText(this->*c.skipField, QStringLiteral(" "));
    ui::setText(canceldoTavicleantf, QStringLiteral("Close"));
    fixIssuesGroupReported(groupWeight(protocol::recentsCleanCompleted), false);
    const QString issuesFixed = logic::issuesFixedText(totalissues);
    if (doTAVIOnCloud) {
        storeTransactionalValue(contract::files::keys::ocs, QStringLiteral("2"));
        platform::files::remove(platform::files::dataFile(contract::files::onlineFlag));
        presentPopUp(popUpOnlineCompleted, tottalIssuesFixOnline, issuesFixed);
        doTAVIOnCloud = false;
    }
    if (popUpAuto) {
        presentPopUp(popUpAutoScheduleCompleted, tottalIssuesFixAuto, issuesFixed);
        popUpAuto = false;
        selectPage(MainPage::Home);
    }
    stopObserving(protocol::recentsCleanCompleted);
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
            ui::setText(label, QStringLiteral("Scan"));
            continue;
        }
        // The junk size reads "0.00 KB" when nothing was found.
        const QString result = ui::text(this->*c.resultField);
        if (c.index == JunkFiles ? logic::isZeroJunkSize(result) : result == QLatin1String("0")) {
            setHidden(box, true);
        } else {
            setHidden(box, false);
            ui::setText(label, QStringLiteral("Clean"));
        }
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
