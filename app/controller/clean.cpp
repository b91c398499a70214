// SPDX-License-Identifier: GPL-3.0-or-later
// The cleans of single categories, the panels around a clean and the clean progress: every operation a
// forward to one of the features in clean/.
#include "AppDelegate.h"
#include "clean/CleanPanels.h"
#include "clean/CleanProgressFeature.h"
#include "clean/HistoryItemsClean.h"
#include "clean/InternetIssuesClean.h"
#include "clean/JunkAndTrashClean.h"
#include "controller/Categories.h"

namespace {
using Junk = JunkAndTrashClean::Kind;
using Internet = InternetIssuesClean::Item;
using History = HistoryItemsClean::Item;
} // namespace

void AppDelegate::showCleanPage(Category category)
{
    // The optional is dereferenced without a test, so the category must have a clean page. Binary
    // cutter and extensions hold std::nullopt in the table and must not be passed here.
    selectPage(*categories()[category].cleanPage);
}

// Sends a wait to the feature that owns its start control, so that the control becomes usable
// again together with the end of the wait. Waits with no such control here are simply ended.
void AppDelegate::releaseCleanControl(EngineWait wait)
{
    // There is no default case, which lets the compiler warn when a new EngineWait has no branch.
    switch (wait) {
    case EngineWait::JunkClean:
        junkAndTrash_->release(Junk::Junk);
        break;
    case EngineWait::TrashClean:
        junkAndTrash_->release(Junk::Trash);
        break;
    case EngineWait::AppJunkClean:
        junkAndTrash_->release(Junk::AppJunk);
        break;
    case EngineWait::InternetClean:
        internetClean_->release();
        break;
    case EngineWait::Scan:
    case EngineWait::HistoryClean:
    case EngineWait::FixIssues:
        // A history clean that is given up goes through historyCleanAbandoned; here only its wait
        // ends, as for a scan or a fix-issues run.
        endEngineWait(wait);
        break;
    }
}

void AppDelegate::releaseCleanControls()
{
    // Only cleans still awaited are released. If just the trash clean is waiting, the junk and
    // internet controls are left as they are. Application junk and history are not in the list, so
    // a caller that wants those released has to do so itself.
    for (const EngineWait wait : {EngineWait::JunkClean, EngineWait::TrashClean, EngineWait::InternetClean})
        if (engineLink_->isWaiting(wait))
            releaseCleanControl(wait);
}

void AppDelegate::historyCleanAbandoned()
{
    systemHistory_->abandon();
}

// --- Junk files, trash and application junk ---

void AppDelegate::cleanJunkFiles(QObject * /*sender*/)
{
    // This only opens the page; the request goes out later, from performJunkFilesClean. Trash and
    // application junk follow the same two steps.
    junkAndTrash_->open(Junk::Junk);
}

void AppDelegate::cleanTrashFiles(QObject * /*sender*/)
{
    junkAndTrash_->open(Junk::Trash);
}

void AppDelegate::cleanAppJunkFiles(QObject * /*sender*/)
{
    junkAndTrash_->open(Junk::AppJunk);
}

void AppDelegate::performJunkFilesClean(QObject * /*sender*/)
{
    junkAndTrash_->start(Junk::Junk);
}

void AppDelegate::performTrashFilesClean(QObject * /*sender*/)
{
    junkAndTrash_->start(Junk::Trash);
}

void AppDelegate::performAppJunkFilesClean(QObject * /*sender*/)
{
    // The application junk control has two meanings: the first press starts the clean and a press
    // while it runs cancels it. Code that must start a clean and never cancel one uses
    // performAppJunkFilesClean2.
    junkAndTrash_->start(Junk::AppJunk);
}

void AppDelegate::performAppJunkFilesClean2(QObject * /*sender*/)
{
    // Does not depend on the control's state, unlike start(), so it cannot be taken for a
    // cancelling press.
    junkAndTrash_->startAppJunk();
}

void AppDelegate::junkCleanCompletedNotification(const platform::Notification & /*notification*/)
{
    // The notification is not read: the protocol table has a separate handler for each completion,
    // so being called here already tells which clean ended.
    junkAndTrash_->completed(Junk::Junk);
}

void AppDelegate::trashCleanCompletedNotification(const platform::Notification & /*notification*/)
{
    junkAndTrash_->completed(Junk::Trash);
}

void AppDelegate::appJunkCleanCompletedNotification(const platform::Notification & /*notification*/)
{
    junkAndTrash_->completed(Junk::AppJunk);
}

// The appJunkCleanCancelled observation calls this, so the method must stay even though it has
// nothing to do.
void AppDelegate::cancelAppJunkClean()
{
    // The engine confirms a cancel; the page was already closed when the cancel was made.
}

void AppDelegate::changejunkcleanattr()
{
    // Shows the cleaned state alone; completed() is the call that also closes the page.
    junkAndTrash_->showCleaned(Junk::Junk);
}

void AppDelegate::changetrashcleanattr()
{
    junkAndTrash_->showCleaned(Junk::Trash);
}

void AppDelegate::changeAppJunkCleanAttr()
{
    junkAndTrash_->showCleaned(Junk::AppJunk);
}

// --- Internet issues ---

void AppDelegate::cleanInternetIssuesFiles(QObject * /*sender*/)
{
    internetClean_->open();
}

void AppDelegate::performInternetIssuesClean(QObject * /*sender*/)
{
    internetClean_->start();
}

void AppDelegate::performInternetCacheClean()
{
    // Posts the request of this one item without going through start(), as do the three methods
    // after it.
    internetClean_->post(Internet::Cache);
}

void AppDelegate::performInternetCookiesClean()
{
    internetClean_->post(Internet::Cookies);
}

void AppDelegate::performInternetHistoryClean()
{
    internetClean_->post(Internet::History);
}

void AppDelegate::performInternetDownloadsClean()
{
    internetClean_->post(Internet::Downloads);
}

void AppDelegate::internetCacheCleanCompletedNotification(const platform::Notification & /*notification*/)
{
    // The four items are answered separately, so the feature is told which one is done.
    internetClean_->itemCleaned(Internet::Cache);
}

void AppDelegate::internetCookiesCleanCompletedNotification(const platform::Notification & /*notification*/)
{
    internetClean_->itemCleaned(Internet::Cookies);
}

void AppDelegate::internetHistoryCleanCompletedNotification(const platform::Notification & /*notification*/)
{
    internetClean_->itemCleaned(Internet::History);
}

void AppDelegate::internetDownloadsCleanCompletedNotification(const platform::Notification & /*notification*/)
{
    internetClean_->itemCleaned(Internet::Downloads);
}

void AppDelegate::cacheCheckButtonPressed(QObject * /*sender*/)
{
    // The feature hears only that some check box changed, not which, so the four handlers are
    // interchangeable and the boxes themselves hold the selection.
    internetClean_->itemToggled();
}

void AppDelegate::cookiesCheckButtonPressed(QObject * /*sender*/)
{
    internetClean_->itemToggled();
}

void AppDelegate::internethistoryCheckButtonPressed(QObject * /*sender*/)
{
    internetClean_->itemToggled();
}

void AppDelegate::downloadsCheckButtonPressed(QObject * /*sender*/)
{
    internetClean_->itemToggled();
}

void AppDelegate::deselectAllInternetCleanCheckButtons(QObject *sender)
{
    // Only the presence of a sender counts, not which object it is: a control's press passes true
    // and a call with nullptr passes false. Code calling this directly must therefore choose its
    // argument with care.
    internetClean_->selectOrDeselectAll(sender != nullptr);
}

// --- System history ---

void AppDelegate::cleanSystemHistoryFiles(QObject * /*sender*/)
{
    // History follows the internet clean's pattern: open, start, one post and one completion for
    // each of four items, but on its own feature object.
    systemHistory_->open();
}

void AppDelegate::performSystemHistoryClean(QObject * /*sender*/)
{
    systemHistory_->start();
}

void AppDelegate::performRecAppsClean()
{
    systemHistory_->post(History::RecentApps);
}

void AppDelegate::performRecDocsClean()
{
    systemHistory_->post(History::RecentDocs);
}

void AppDelegate::performRecPlacesClean()
{
    systemHistory_->post(History::RecentPlaces);
}

void AppDelegate::performRecServerListClean()
{
    systemHistory_->post(History::RecentServers);
}

void AppDelegate::recAppsCleanCompletedNotification(const platform::Notification & /*notification*/)
{
    // As with the internet items, the item comes from the handler that was called and not from the
    // notification.
    systemHistory_->itemCleaned(History::RecentApps);
}

void AppDelegate::recDocsCleanCompletedNotification(const platform::Notification & /*notification*/)
{
    systemHistory_->itemCleaned(History::RecentDocs);
}

void AppDelegate::recPlacesCleanCompletedNotification(const platform::Notification & /*notification*/)
{
    systemHistory_->itemCleaned(History::RecentPlaces);
}

void AppDelegate::recServerListCleanCompletedNotification(const platform::Notification & /*notification*/)
{
    systemHistory_->itemCleaned(History::RecentServers);
}

void AppDelegate::recAppsCheckButtonPressed(QObject * /*sender*/)
{
    systemHistory_->itemToggled();
}

void AppDelegate::recDocsCheckButtonPressed(QObject * /*sender*/)
{
    systemHistory_->itemToggled();
}

void AppDelegate::recPlacesCheckButtonPressed(QObject * /*sender*/)
{
    systemHistory_->itemToggled();
}

void AppDelegate::recServerListCheckButtonPressed(QObject * /*sender*/)
{
    systemHistory_->itemToggled();
}

void AppDelegate::deselectAllSystemHistoryCleanCheckButtons(QObject *sender)
{
    // The same rule as for the internet boxes: a null sender marks a call that did not come from a
    // control.
    systemHistory_->selectOrDeselectAll(sender != nullptr);
}

int AppDelegate::deselectsyshisclickcount() const
{
    // The count is kept by the history feature; this is a read-only view of it.
    return systemHistory_->deselectClicks();
}

// --- The panels before and after a clean ---

void AppDelegate::setChangesBeforeJunkClean()
{
    // These methods take a Category, not the Kind used for the single cleans above. Each method
    // for the state before a clean has a partner below for the state after it, and the two must
    // name the same category or one panel stays as it was.
    cleanPanels_->showCleaning(JunkFiles);
}

void AppDelegate::setChangesBeforeBrowserClean()
{
    // What these method names call browser is the InternetIssues category.
    cleanPanels_->showCleaning(InternetIssues);
}

void AppDelegate::setChangesBeforeSystemHistoryClean()
{
    cleanPanels_->showCleaning(SystemHistory);
}

void AppDelegate::setChangesBeforeTrashClean()
{
    cleanPanels_->showCleaning(TrashFiles);
}

void AppDelegate::setChangesBeforeAppJunkClean()
{
    cleanPanels_->showCleaning(ApplicationJunk);
}

void AppDelegate::setChangesAfterJunkClean()
{
    cleanPanels_->showCleaned(JunkFiles);
}

void AppDelegate::setChangesAfterBrowserClean()
{
    cleanPanels_->showCleaned(InternetIssues);
}

void AppDelegate::setChangesAfterSystemHistoryClean()
{
    cleanPanels_->showCleaned(SystemHistory);
}

void AppDelegate::setChangesAfterTrashClean()
{
    cleanPanels_->showCleaned(TrashFiles);
}

void AppDelegate::setChangesAfterAppJunkClean()
{
    cleanPanels_->showCleaned(ApplicationJunk);
}

void AppDelegate::changeTextColor()
{
    // Takes no category, so it is not limited to the panel of one clean, unlike the methods above.
    cleanPanels_->showCountsUncleaned();
}

void AppDelegate::resetIndividualCleanTextValueAndColor()
{
    cleanPanels_->resetPages();
}

void AppDelegate::showNothingToClean(Category category)
{
    cleanPanels_->showNothingToClean(category);
}

// --- Clean progress ---

void AppDelegate::startProgress(CleanProgressView *view, const QStringList &requests,
                                const QStringList &items)
{
    // The view to drive is chosen by the caller, along with the requests and items it covers;
    // startOneClickProgress takes none of these.
    cleanProgress->start(view, requests, items);
}

void AppDelegate::startOneClickProgress()
{
    cleanProgress->startOneClick();
}

void AppDelegate::cleanProgressNotification(const platform::Notification &notification)
{
    // The notification is passed on whole, unlike in the completion handlers, because here its
    // content matters and not just its arrival.
    cleanProgress->report(notification);
}

void AppDelegate::finishProgress(CleanProgressView *view)
{
    // Acts on the given view only, as dropProgress does; clearProgress names no view.
    cleanProgress->finish(view);
}

void AppDelegate::dropProgress(CleanProgressView *view)
{
    cleanProgress->drop(view);
}

void AppDelegate::clearProgress()
{
    cleanProgress->clear();
}
