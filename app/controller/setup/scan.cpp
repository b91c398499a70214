// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the scan feature and says what its reports ask of the other areas.
#include "AppDelegate.h"
#include "controller/Categories.h"
#include "controller/Protocol.h"
#include "scan/ScanFeature.h"

// Gives the scan its widgets and the callbacks through which it reaches the engine, the results
// store, the pages and the one-click run. A scan asks the engine through askEngine, which listens
// for the answers before it sends the request; stopAwaitingAnswer undoes both halves. The results
// are read and changed through the store callbacks, then shown, checked and, through fixTicked,
// handed to the one-click fix. A finished automatic run and a finished online run are reported in
// different ways. The callbacks work on the session at the time they are called.
void AppDelegate::setUpScan()
{
    ScanFeature::Controls controls;
    for (const CategoryInfo &c : categories()) {
        // The result fields are kept twice: in table order in texts.results and by category index
        // in controls.results.
        controls.texts.results << this->*c.resultField;
        controls.results[c.index] = this->*c.resultField;
        // Only categories with a result key get a row. Such a category must also name a countCopy,
        // since it is used here without a null test, while the one-click set-up allows it to be
        // missing.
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
        // The observers are put in place before the request goes out, so a quick answer is not
        // missed.
        for (const protocol::Observation *o :
             {&protocol::allScanCompleted, &protocol::systemScanCompleted, &protocol::browserScanCompleted,
              &protocol::recentsScanCompleted})
            observe(*o);
        sendToEngine(protocol::scan, EngineWait::Scan);
    };
    // Posted directly and without a wait, unlike the scan request.
    cb.tellEngineSkipped = [this] { postRequest(protocol::scanSkipped); };
    // Both halves of askEngine are undone. If the wait stayed open, losing the engine later would
    // report a scan that had already been given up.
    cb.stopAwaitingAnswer = [this] {
        forgetUnheardScan();
        endEngineWait(EngineWait::Scan);
    };
    cb.bringToFront = [this] {
        // activate may be unset, and then the window simply stays where it is.
        if (services().activate)
            services().activate();
    };
    cb.storeFile = [this] { return path; };
    cb.readResults = [this] { return readResultsStore(); };
    cb.changeResults = [this](const std::function<void(platform::Dictionary &)> &change) {
        return updateResultsStore(change);
    };
    cb.releaseCleans = [this] {
        releaseCleanControls();
        // With this flag cleared, closing the overlay labels the application junk button "Clean"
        // again instead of "Cancel".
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
    // An online run has its own pop-up and text field, and its last argument, the place for a
    // failure text, is left empty.
    cb.onlineRunEnded = [this](const QString &countText) {
        presentRunOutcome(popUpOnlineCompleted, tottalIssuesFixOnline, countText, {});
    };
    cb.timeText = &AppDelegate::minuteText;
    scan_ = std::make_unique<ScanFeature>(std::move(controls), session, scheduler(), std::move(cb));
}
