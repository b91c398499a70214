// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the one-click run, the recommendations page and the selection, and says what their reports ask
// of the other areas.
#include "AppDelegate.h"
#include "contract/ResultsStore.h"
#include "controller/Categories.h"
#include "controller/Protocol.h"
#include "logic/ScanLogic.h"
#include "logic/StoredResults.h"
#include "maintenance/FixIssuesRun.h"
#include "maintenance/RecommendationsPage.h"
#include "maintenance/Selection.h"
#include "widgets/Widgets.h"
#include "window/Interface.h"

// Connects three maintenance objects to the window and to the other areas. Each set-up function
// copies widget pointers into a Controls struct, largely by walking the category table, and adds
// callbacks that lead back into AppDelegate. The callbacks run later and read the session and the
// store path as they are at that moment. The run and the selection are given the same one-click
// check boxes, so what is ticked for one is ticked for the other. During a run the request goes
// out under the Fix Issues wait, and the group answers decide which clean panels are brought up to
// date.
void AppDelegate::setUpFixIssuesRun()
{
    FixIssuesRun::Controls controls;
    controls.stop = canceldoTavicleantf;
    controls.status = scanTF;
    controls.groups = {&protocol::systemCleanCompleted, &protocol::browserCleanCompleted,
                       &protocol::recentsCleanCompleted};
    for (const CategoryInfo &c : categories()) {
        // Only categories that belong to a group have a skip mark here, so a position in skipMarks
        // is not a category index, unlike in controls.categories below.
        if (c.group)
            controls.skipMarks.append(this->*c.skipField);
        // countCopy may be a null pointer to member, which must not be applied to an object. Such
        // a category gets a null widget pointer instead.
        controls.categories[c.index] = {this->*c.checkBox, this->*c.resultField,
                                        c.countCopy ? this->*c.countCopy : nullptr, c.group};
    }
    FixIssuesRun::Callbacks callbacks;
    // An earlier skip is forgotten first, then the values and the ticks are checked again for the
    // new run.
    callbacks.prepare = [this] {
        session.scanSkipped = false;
        checkValuesOfAllItems();
        checkBoxSelection();
    };
    callbacks.scanShown = [this] { return session.scanPerformed; };
    callbacks.scan = [this] { scanIssues(); };
    callbacks.storeSelection = [this] { return storeOneClickSelection(); };
    callbacks.storePath = [this] { return path; };
    // The count is kept as text in the session's saved results, so it is looked up by key there
    // and then turned into a number. The results file is not read for it.
    callbacks.storedCount = [this](const QString &key) {
        return qint64(ui::integerValue(logic::stockText(session.savedStock, key)));
    };
    callbacks.reportRunEnd = [this](const QString &countText, const QString &failure) {
        reportAutomaticRunEnd(countText, failure);
    };
    callbacks.showPage = [this] {
        selectPage(OverlayPage::DoTavi);
        positionHUDWindow();
    };
    callbacks.showSelection = [this] { showSelectionStatus(); };
    callbacks.showNothingLeft = [this](Category category) { showNothingToClean(category); };
    callbacks.awaitGroup = [this](const protocol::Observation &group) { observe(group); };
    callbacks.stopAwaiting = [this](const protocol::Observation &group) { stopObserving(group); };
    callbacks.showProgress = [this] { startOneClickProgress(); };
    // The wait named here has to be the one endWait ends. It is also the one releaseWait handles
    // when the engine goes away in the middle of a run.
    callbacks.sendRequest = [this] { sendToEngine(protocol::plugin, EngineWait::FixIssues); };
    callbacks.endWait = [this] { endEngineWait(EngineWait::FixIssues); };
    // The clean panels of the categories each group cleaned.
    callbacks.showGroupCleaned = [this](const protocol::Observation &group) {
        // The groups are told apart by address, not by content, so the run has to pass back the
        // same protocol objects it was given in controls.groups. A copy would match no branch.
        if (&group == &protocol::systemCleanCompleted) {
            setChangesBeforeJunkClean();
            setChangesAfterJunkClean();
            setChangesBeforeSystemHistoryClean();
            setChangesAfterSystemHistoryClean();
            setChangesBeforeTrashClean();
            setChangesAfterTrashClean();
            // The before and after steps of a panel can belong to different answers. The system
            // answer finishes junk, history and trash and opens the browser panel; the browser
            // answer finishes that one and opens application junk; the recents answer finishes
            // application junk.
            setChangesBeforeBrowserClean();
        } else if (&group == &protocol::browserCleanCompleted) {
            setChangesAfterBrowserClean();
            setChangesBeforeAppJunkClean();
        } else if (&group == &protocol::recentsCleanCompleted) {
            setChangesAfterAppJunkClean();
        }
    };
    callbacks.storeFreed = [this] {
        reportFreed();
        storeShownResults();
    };
    callbacks.progressDone = [this] { finishProgress(doTaviProgressView); };
    callbacks.closeOverlay = [this](QObject *sender) { closeTab(sender); };
    callbacks.storeCancelled = [this] {
        // A fresh read keeps whatever the engine and the settings stored since the results were shown.
        if (session.savedStock)
            session.savedStock->set(contract::store::doTAVICancelled, contract::store::yes);
        updateResultsStore([](platform::Dictionary &store) {
            store.set(contract::store::doTAVICancelled, contract::store::yes);
        });
    };
    callbacks.tellEngineStopped = [this] { postRequest(protocol::doTAVICancel); };
    fixIssuesRun_ = std::make_unique<FixIssuesRun>(controls, std::move(callbacks), session, services().alert,
                                                   scheduler());
}

// The three arrays share the category index, so a box, its label and its result are found at the
// same position.
void AppDelegate::setUpRecommendations()
{
    RecommendationsPage::Controls controls;
    controls.scanAgain = scanAgaintf;
    controls.overlay = testView;
    for (const CategoryInfo &c : categories()) {
        controls.boxes[c.index] = this->*c.recommendationBox;
        controls.entries[c.index] = this->*c.recommendationLabel;
        controls.results[c.index] = this->*c.resultField;
    }
    RecommendationsPage::Callbacks callbacks;
    callbacks.showPage = [this] {
        selectPage(OverlayPage::Recommendations);
        positionHUDWindow();
    };
    callbacks.scan = [this] { scanIssues(); };
    callbacks.clean = [this](Category category) {
        // The cleans are called with a null sender because no control of theirs was pressed.
        // CategoryCount is listed so that the switch needs no default, and a compiler can then
        // point out a new category that has no case.
        switch (category) {
        case JunkFiles:
            return cleanJunkFiles(nullptr);
        case InternetIssues:
            return cleanInternetIssuesFiles(nullptr);
        case SystemHistory:
            return cleanSystemHistoryFiles(nullptr);
        case TrashFiles:
            return cleanTrashFiles(nullptr);
        case ApplicationJunk:
            return cleanAppJunkFiles(nullptr);
        case BinaryCutter:
        case ExtensionIssues:
        case CategoryCount:
            return; // no clean page: the page scans instead
        }
    };
    recommendations_ = std::make_unique<RecommendationsPage>(controls, std::move(callbacks));
}

// Home ticks, status labels, tick images and results are filled by category index; the count
// fields after them are named one by one.
void AppDelegate::setUpSelection()
{
    Selection::Controls controls;
    for (const CategoryInfo &c : categories()) {
        controls.boxes[c.index] = this->*c.checkBox;
        controls.checkKeys[c.index] = c.checkKey;
        controls.homeTicks[c.index] = this->*c.homeTick;
        controls.statuses[c.index] = this->*c.statusLabel;
        controls.tickImages[c.index] = this->*c.tickImage;
        controls.results[c.index] = this->*c.resultField;
    }
    controls.recentApps = recappscounttf;
    controls.recentDocs = recdocscounttf;
    // These fields are matched by position alone, so their order must stay in step with the
    // declaration of counts. There is no field for junk files among them.
    controls.counts = {internetissuescountDoTAVItf, binarycuttercountDoTAVItf, extensionissuescountDoTAVItf,
                       syshistorycountDoTAVItf,     trashcountDoTAVItf,        appjunkfilescountDoTAVItf};
    controls.historyCount = syshistorysizeDoTAVItf;
    controls.trashCount = trashfilessizeDoTAVItf;
    controls.appJunkCount = appjunkfilessizeDoTAVItf;
    controls.trashAgeRule = trashOlderThanDaysSpinBox;
    controls.settingsTabs = settingsTabView;
    // Three of the settings boxes belong to the selection. DetailsFeature is given these three and
    // setBox4 as well.
    controls.tabBoxes = {setBox1, setBox2, setBox3};
    Selection::Callbacks callbacks;
    // The caller passes a change instead of a finished dictionary, so values it does not touch are
    // left to updateResultsStore. The result is handed back to the caller.
    callbacks.updateStore = [this](const std::function<void(platform::Dictionary &)> &change) {
        return updateResultsStore(change);
    };
    callbacks.storePath = [this] { return path; };
    callbacks.storedCount = [this](const QString &key) {
        return qint64(ui::integerValue(logic::stockText(session.savedStock, key)));
    };
    // reducedTotal works out the new total, which is written straight back to the session, so a
    // second call starts from the already lowered figure.
    callbacks.takeOffTotal = [this](qint64 count) {
        session.totalissues = logic::reducedTotal(session.totalissues, count);
    };
    selection_ = std::make_unique<Selection>(controls, std::move(callbacks), session);
}
