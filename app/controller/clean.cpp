// SPDX-License-Identifier: GPL-3.0-or-later
// The cleans of single categories, the panels around a clean and the clean progress: bound to their
// features (clean/), every operation a forward to one of them.
#include "AppDelegate.h"
#include "Categories.h"
#include "logic/StoredResults.h"
#include "window/Interface.h"
#include "Protocol.h"
#include "clean/CleanPanels.h"
#include "clean/CleanProgressFeature.h"
#include "clean/HistoryItemsClean.h"
#include "clean/InternetIssuesClean.h"
#include "clean/JunkAndTrashClean.h"
#include "contract/Notifications.h"
#include "logic/CleanProgress.h"

#include "ui_OverlayWindow.h"

#include <QAbstractButton>
#include <QLabel>

namespace {

using Junk = JunkAndTrashClean::Kind;
using Internet = InternetIssuesClean::Item;
using History = HistoryItemsClean::Item;

// What each clean posts and the completion it waits for, in the order of the features' kinds and items.
struct Exchange
{
    const protocol::Request &request;
    const protocol::Observation &completion;
};
const Exchange kJunkAndTrash[] = {
    {protocol::junkClean, protocol::junkCleanCompleted},
    {protocol::trashClean, protocol::trashCleanCompleted},
    {protocol::appJunkClean, protocol::appJunkCleanCompleted},
};
const AppDelegate::EngineWait kJunkAndTrashWaits[] = {AppDelegate::EngineWait::JunkClean,
                                                      AppDelegate::EngineWait::TrashClean,
                                                      AppDelegate::EngineWait::AppJunkClean};
const Exchange kInternet[] = {
    {protocol::internetCacheClean, protocol::cacheCleanCompleted},
    {protocol::internetCookiesClean, protocol::cookiesCleanCompleted},
    {protocol::internetHistoryClean, protocol::historyCleanCompleted},
    {protocol::internetDownloadsClean, protocol::downloadsCleanCompleted},
};
const Exchange kHistory[] = {
    {protocol::recentAppsClean, protocol::recAppsCleanCompleted},
    {protocol::recentDocsClean, protocol::recDocsCleanCompleted},
    {protocol::recentPlacesClean, protocol::recPlacesCleanCompleted},
    {protocol::recentServerListClean, protocol::recServerListCleanCompleted},
};

const Exchange &exchange(Junk kind)
{
    return kJunkAndTrash[int(kind)];
}

AppDelegate::EngineWait waitOf(Junk kind)
{
    return kJunkAndTrashWaits[int(kind)];
}

const Exchange &exchange(Internet item)
{
    return kInternet[int(item)];
}

const Exchange &exchange(History item)
{
    return kHistory[int(item)];
}

} // namespace

void AppDelegate::setUpCleans()
{
    const Ui::OverlayWindow &o = interface().overlayForm();
    const cleaning::PageHooks page{
        [this](Category category) { showCleanPage(category); },
        [this] { positionHUDWindow(); },
        [this] { closeTab(nullptr); },
        [this] {
            reportFreed();
            storeShownResults();
        },
        [this](CleanProgressView *view, const QStringList &requests, const QStringList &items) {
            startProgress(view, requests, items);
        },
        [this](CleanProgressView *view) { finishProgress(view); },
        [this](CleanProgressView *view) { dropProgress(view); },
    };
    const auto stockText = [this](const QString &key) { return logic::stockText(session.savedStock, key); };

    JunkAndTrashClean::Controls junk;
    junk.overlay = testView;
    junk.junk = {JunkFilestf,         junkFilesImage,         erJunkBox,         junkCleanImageView,
                 junkCleanProgresstf, junkCleaningtf,         canceljunkcleantf, junkfilescounttf,
                 junkCleanButton,     o.junkCleanProgressView};
    junk.trash = {TrashFilestf,         trashFilesImage,         erTrashBox,         trashCleanImageView,
                  trashCleanProgresstf, trashCleaningtf,         canceltrashcleantf, trashfiles2counttf,
                  trashCleanButton,     o.trashCleanProgressView};
    junk.appJunk = {ApplicationJunkFilestf,    applicationJunkImage,   erAppBox,
                    appJunkCleanImageView,     appJunkCleanProgresstf, appCleaningtf,
                    cancelappjunkcleantf,      appjunkfilescounttf,    nullptr,
                    o.appJunkCleanProgressView};
    junk.junkSize = junkfilessizetf;
    JunkAndTrashClean::Hooks junkHooks{
        page,
        [this](Junk kind) { observe(exchange(kind).completion); },
        [this] { observe(protocol::appJunkCleanCancelled); },
        [this](Junk kind) { sendToEngine(exchange(kind).request, waitOf(kind)); },
        [this](Junk kind) { endEngineWait(waitOf(kind)); },
        [this] { return path; },
    };
    junkAndTrash_ = std::make_unique<JunkAndTrashClean>(junk, std::move(junkHooks), session, scheduler());

    InternetIssuesClean::Controls internet;
    internet.result = InternetIssuestf;
    internet.homeImage = internetIssuesImage;
    internet.recommendation = erBrowserBox;
    internet.image = internetCleanImageView;
    internet.progress = internetCleanProgresstf;
    internet.working = internetCleaningtf;
    internet.label = cancelinternetcleantf;
    internet.start = internetIssuesCleanButton;
    internet.bar = o.internetCleanProgressView;
    internet.ticks = {cacheCheckButton, cookiesCheckButton, internethistoryCheckButton,
                      downloadshistorycacheCheckButton};
    internet.counts = {cachecounttf, cookiescounttf, historycounttf, dwnldcounttf};
    internet.others = {formsAndPswdsCheckButton, sitePreferencesCheckButton, lastTabsCheckButton,
                       siteIconsAndSignonsCheckButton, sessionsCheckButton};
    internet.selectAllTab = deselectTabForBrowserjunk;
    InternetIssuesClean::Hooks internetHooks{
        page,
        [this](Internet item) {
            observe(exchange(item).completion);
            sendToEngine(exchange(item).request, EngineWait::InternetClean);
        },
        [this] { endEngineWait(EngineWait::InternetClean); },
    };
    internetClean_ = std::make_unique<InternetIssuesClean>(internet, std::move(internetHooks), session);

    HistoryItemsClean::Controls history;
    history.result = SystemHistoryFilestf;
    history.homeImage = systemHistoryImage;
    history.image = systemHistoryCleanImageView;
    history.progress = systemHistoryCleanProgresstf;
    history.working = sysHistoryCleaningtf;
    history.label = cancelsystemhistorycleantf;
    history.ticks = {recAppsCheckButton, recDocsCheckButton, recPlacesCheckButton, recServerListCheckButton};
    history.counts = {recappscounttf, recdocscounttf, recplacescounttf, recserverlistcounttf};
    history.selectAllTab = deselectTabForSystemHistory;
    history.selectAllCaption = deselectSysHistf;
    history.clean = systemHistoryCleanButton;
    HistoryItemsClean::Hooks historyHooks{
        page,
        [this](History item) { observe(exchange(item).completion); },
        [this](History item) { sendToEngine(exchange(item).request, EngineWait::HistoryClean); },
        [this] { endEngineWait(EngineWait::HistoryClean); },
        stockText,
    };
    systemHistory_ = std::make_unique<HistoryItemsClean>(history, std::move(historyHooks), session);

    CleanPanels::Controls panels{};
    for (const CategoryInfo &c : categories())
        panels.rows[c.index] = {this->*c.checkBox,          this->*c.resultField,
                                this->*c.statusLabel,       c.countCopy ? this->*c.countCopy : nullptr,
                                this->*c.skipField,         this->*c.tickImage,
                                this->*c.recommendationBox, c.cleanPage.has_value()};
    panels.junkSize = junkfilessizetf;
    panels.recApps = recappscounttf;
    panels.recDocs = recdocscounttf;
    panels.recPlaces = recplacescounttf;
    panels.recServers = recserverlistcounttf;
    panels.cache = cachecounttf;
    panels.cookies = cookiescounttf;
    panels.history = historycounttf;
    panels.downloads = dwnldcounttf;
    panels.junkLabel = canceljunkcleantf;
    panels.junkWorking = junkCleaningtf;
    panels.junkProgress = junkCleanProgresstf;
    panels.trashWorking = trashCleaningtf;
    panels.trashProgress = trashCleanProgresstf;
    panels.appJunkWorking = appCleaningtf;
    panels.appJunkProgress = appJunkCleanProgresstf;
    panels.historyWorking = sysHistoryCleaningtf;
    panels.historyProgress = systemHistoryCleanProgresstf;
    panels.internetWorking = internetCleaningtf;
    panels.internetProgress = internetCleanProgresstf;
    CleanPanels::Hooks panelHooks{stockText, [this] { return session.attrString; }, [this] { clearProgress(); }};
    cleanPanels_ = std::make_unique<CleanPanels>(panels, std::move(panelHooks), session);
}

void AppDelegate::showCleanPage(Category category)
{
    selectPage(*categories()[category].cleanPage);
}

void AppDelegate::releaseCleanControl(EngineWait wait)
{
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
        endEngineWait(wait);
        break;
    }
}

void AppDelegate::releaseCleanControls()
{
    for (const EngineWait wait : {EngineWait::JunkClean, EngineWait::TrashClean, EngineWait::InternetClean})
        if (engineWaits.contains(wait))
            releaseCleanControl(wait);
}

void AppDelegate::historyCleanAbandoned()
{
    systemHistory_->abandon();
}

// --- Junk files, trash and application junk ---

void AppDelegate::cleanJunkFiles(QObject * /*sender*/)
{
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
    junkAndTrash_->start(Junk::AppJunk);
}

void AppDelegate::performAppJunkFilesClean2(QObject * /*sender*/)
{
    junkAndTrash_->startAppJunk();
}

void AppDelegate::junkCleanCompletedNotification(const platform::Notification & /*notification*/)
{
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

void AppDelegate::cancelAppJunkClean()
{
    // The engine confirms a cancel; the page was already closed when the cancel was made.
}

void AppDelegate::changejunkcleanattr()
{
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
    internetClean_->selectOrDeselectAll(sender != nullptr);
}

// --- System history ---

void AppDelegate::cleanSystemHistoryFiles(QObject * /*sender*/)
{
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
    systemHistory_->selectOrDeselectAll(sender != nullptr);
}

int AppDelegate::deselectsyshisclickcount() const
{
    return systemHistory_->deselectClicks();
}

// --- The panels before and after a clean ---

void AppDelegate::setChangesBeforeJunkClean()
{
    cleanPanels_->showCleaning(JunkFiles);
}

void AppDelegate::setChangesBeforeBrowserClean()
{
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

void AppDelegate::setUpProgress()
{
    const Ui::OverlayWindow &o = interface().overlayForm();
    CleanProgressFeature::Controls controls{o.junkCleanProgressView,
                                            o.trashCleanProgressView,
                                            o.appJunkCleanProgressView,
                                            o.internetCleanProgressView,
                                            o.doTaviProgressView,
                                            junkCleaningtf,
                                            trashCleaningtf,
                                            appCleaningtf,
                                            internetCleaningtf,
                                            o.doTaviHint};
    CleanProgressFeature::Callbacks callbacks{
        [](const QString &item) {
            QString category;
            for (const CategoryInfo &c : categories())
                if (c.detailsItems.contains(item))
                    category = tr(c.progressText);
            return category;
        },
        [this](const QString &item) -> qint64 {
            return ui::integerValue(logic::stockText(session.savedStock, logic::progress::countKey(item)));
        },
        [this](Category category) { return ui::isChecked(this->*categories()[category].checkBox); },
        [this] {
            const contract::Message &progress = contract::progress::clean;
            observe(QStringLiteral("cleanProgressNotification"), progress.name, progress.object,
                    &AppDelegate::cleanProgressNotification);
        },
    };
    cleanProgress = std::make_unique<CleanProgressFeature>(controls, std::move(callbacks));
}

void AppDelegate::startProgress(CleanProgressView *view, const QStringList &requests,
                                const QStringList &items)
{
    cleanProgress->start(view, requests, items);
}

void AppDelegate::startOneClickProgress()
{
    cleanProgress->startOneClick();
}

void AppDelegate::cleanProgressNotification(const platform::Notification &notification)
{
    cleanProgress->report(notification);
}

void AppDelegate::finishProgress(CleanProgressView *view)
{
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
