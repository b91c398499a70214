// SPDX-License-Identifier: GPL-3.0-or-later
// The scan: the work is ScanFeature's; here are its forwards and what it asks of the other areas.
#include "AppDelegate.h"
#include "Categories.h"
#include "Protocol.h"
#include "scan/ScanFeature.h"

#include <QLabel>

void AppDelegate::setUpScan()
{
    ScanFeature::Controls controls;
    for (const CategoryInfo &c : categories()) {
        controls.texts.results << this->*c.resultField;
        controls.results[c.index] = this->*c.resultField;
        if (!c.resultKey.isNull())
            controls.rows.append({c.index, c.resultKey, this->*c.resultField, this->*c.countCopy,
                                  this->*c.recommendationBox, this->*c.recommendationLabel});
    }
    controls.texts.current = currentlyscanningtf;
    controls.texts.next = nexttoscantf;
    controls.animation = SCANNING;
    controls.allTools = allToolsButton;
    controls.settings = settingsButton;
    controls.status = scanTF;
    controls.subtitle = homeSubtitle;
    controls.binaryBox = erBinaryBox;
    controls.extensionBox = erExtensionBox;
    controls.caches = cachecounttf;
    controls.cookies = cookiescounttf;
    controls.history = historycounttf;
    controls.downloads = dwnldcounttf;
    controls.recentApps = recappscounttf;
    controls.recentDocs = recdocscounttf;
    controls.recentPlaces = recplacescounttf;
    controls.serverList = recserverlistcounttf;
    controls.junkCount = junkfilescounttf;

    ScanFeature::Callbacks cb;
    cb.askEngine = [this] {
        for (const protocol::Observation *o :
             {&protocol::allScanCompleted, &protocol::systemScanCompleted, &protocol::browserScanCompleted,
              &protocol::recentsScanCompleted})
            observe(*o);
        sendToEngine(protocol::scan, EngineWait::Scan);
    };
    cb.tellEngineSkipped = [this] { postRequest(protocol::scanSkipped); };
    cb.stopAwaitingAnswer = [this] {
        forgetUnheardScan();
        endEngineWait(EngineWait::Scan);
    };
    cb.bringToFront = [this] {
        if (services().activate)
            services().activate();
    };
    cb.storeFile = [this] { return path; };
    cb.readResults = [this] { return readResultsStore(); };
    cb.changeResults = [this](const std::function<void(platform::Dictionary &)> &change) {
        return updateResultsStore(change);
    };
    cb.cancelHomePage = [this] { nextTabTimer.invalidate(); };
    cb.releaseCleans = [this] {
        releaseCleanControls();
        session.appJunkCleanCancels = false;
    };
    cb.resetPages = [this] {
        setAllImagesHidden();
        resetOneClickTFs();
        resetAnimations();
        resetIndividualCleanTextValueAndColor();
    };
    cb.showPage = [this](MainPage page) { selectPage(page); };
    cb.showMark = [this](ScanFeature::Mark mark) {
        switch (mark) {
        case ScanFeature::Mark::Manage:
            setManageVariables();
            break;
        case ScanFeature::Mark::Enhance:
            setEnhanceVariables();
            break;
        case ScanFeature::Mark::Recover:
            setRecoverVariables();
            break;
        case ScanFeature::Mark::Optimize:
            setOptimizeVariables();
            break;
        }
    };
    cb.showDetails = [this] { presentDetails(); };
    cb.colourResults = [this] { changeTextColor(); };
    cb.showUnits = [this] { updateUnitLabels(); };
    cb.markNothingToClean = [this](Category category) { showNothingToClean(category); };
    cb.nameRecommendations = [this] { nameRecommendationButtons(); };
    cb.deselectCleanChecks = [this] {
        deselectAllInternetCleanCheckButtons(nullptr);
        deselectAllSystemHistoryCleanCheckButtons(nullptr);
    };
    cb.showHomeTexts = [this] { refreshHomeTexts(); };
    cb.storeSelection = [this] { return addOneClickSettings(); };
    cb.showSelection = [this] { showSelectionStatus(); };
    cb.checkResults = [this] { checkValuesOfAllItems(); };
    cb.checkTicked = [this] { checkBoxSelection(); };
    cb.checkNothingTicked = [this] { return isNothingSelected(); };
    cb.fixTicked = [this] { fixIssues(); };
    cb.storeTransactional = [this](const QString &key, const QString &value) {
        return storeTransactionalValue(key, value);
    };
    cb.automaticRunEnded = [this](const QString &countText, const QString &failure) {
        reportAutomaticRunEnd(countText, failure);
    };
    cb.onlineRunEnded = [this](const QString &countText) {
        presentRunOutcome(popUpOnlineCompleted, tottalIssuesFixOnline, countText, {});
    };
    cb.timeText = &AppDelegate::minuteText;
    scan_ = std::make_unique<ScanFeature>(std::move(controls), session, scheduler(), std::move(cb));
}

void AppDelegate::scanIssues()
{
    scan_->start();
}

void AppDelegate::launchPCInScanningMode()
{
    scan_->sendRequest();
}

void AppDelegate::scanCompletedNotification(const platform::Notification &notification)
{
    scan_->completed(notification);
}

void AppDelegate::systemScanCompletedNotification(const platform::Notification & /*notification*/)
{
    scan_->partCompleted(ScanFeature::Part::System);
}

void AppDelegate::browserScanCompletedNotification(const platform::Notification & /*notification*/)
{
    scan_->partCompleted(ScanFeature::Part::Browser);
}

void AppDelegate::recentScanCompletedNotification(const platform::Notification & /*notification*/)
{
    scan_->partCompleted(ScanFeature::Part::Recents);
}

void AppDelegate::skip2(QObject * /*sender*/)
{
    scan_->skipOnPage();
}

void AppDelegate::skip(QObject * /*sender*/)
{
    scan_->skipRun();
}

void AppDelegate::scanSkipPressed()
{
    scan_->skipPressed();
}

void AppDelegate::invalidateTimers()
{
    scan_->stopTimers();
}

void AppDelegate::selectNextTab()
{
    scan_->showHomePage();
}

void AppDelegate::changeScanTexts()
{
    scan_->startTexts();
}

void AppDelegate::changeJunkInternetTxt()
{
    scan_->showStep(1);
}

void AppDelegate::changeInternetSysTxt()
{
    scan_->showStep(2);
}

void AppDelegate::changeSysTrashtxt()
{
    scan_->showStep(3);
}

void AppDelegate::changeTrashAppJunkTxt()
{
    scan_->showStep(4);
}

void AppDelegate::changeAppJunkBinTxt()
{
    scan_->showStep(5);
}

void AppDelegate::changeBinaryExtTxt()
{
    scan_->showStep(6);
}

void AppDelegate::FinishTxt()
{
    scan_->showStep(7);
}

void AppDelegate::getBrowserJunkValue()
{
    scan_->presentResults();
}

void AppDelegate::setValuesWhenScanSkipped()
{
    scan_->presentSkipped();
}

quint64 AppDelegate::getTotalIssues()
{
    return scan_->totalIssues();
}

void AppDelegate::presentStoredResults()
{
    scan_->presentStored();
}

void AppDelegate::storeShownResults()
{
    scan_->storeShown();
}
