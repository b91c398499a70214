// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the clean features and the clean progress and says what their reports ask of the other areas.
#include "AppDelegate.h"
#include "clean/CleanPanels.h"
#include "clean/CleanProgressFeature.h"
#include "clean/HistoryItemsClean.h"
#include "clean/InternetIssuesClean.h"
#include "clean/JunkAndTrashClean.h"
#include "controller/Categories.h"
#include "controller/Protocol.h"
#include "logic/CleanProgress.h"
#include "logic/StoredResults.h"
#include "widgets/CleanProgressView.h"
#include "widgets/ElidedLabel.h"
#include "window/Interface.h"

namespace {

using Junk = JunkAndTrashClean::Kind;
using Internet = InternetIssuesClean::Item;
using History = HistoryItemsClean::Item;

// What each clean posts and the completion it waits for, in the order of the features' kinds and items.
struct Exchange
{
    // Both members refer to the protocol's own entries and hold no copies, so those entries must
    // outlive the tables.
    const protocol::Request &request;
    const protocol::Observation &completion;
};
// A row out of place still compiles, but its kind would then send another kind's request and wait
// for another kind's completion.
const Exchange kJunkAndTrash[] = {
    {protocol::junkClean, protocol::junkCleanCompleted},
    {protocol::trashClean, protocol::trashCleanCompleted},
    {protocol::appJunkClean, protocol::appJunkCleanCompleted},
};
// This table runs parallel to kJunkAndTrash: index 1 yields trashClean, trashCleanCompleted and
// EngineWait::TrashClean together. Each kind has its own wait, so ending one leaves the other two
// alone.
const AppDelegate::EngineWait kJunkAndTrashWaits[] = {AppDelegate::EngineWait::JunkClean,
                                                      AppDelegate::EngineWait::TrashClean,
                                                      AppDelegate::EngineWait::AppJunkClean};
// The internet items need no table of waits, as all four share EngineWait::InternetClean.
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

// The overloads are chosen by the enum's type, so an internet item cannot end up in the history
// table by mistake.
const Exchange &exchangeOf(Junk kind)
{
    // The index is not checked: a new Kind needs a row both here and in kJunkAndTrashWaits, or the
    // read goes past the end.
    return kJunkAndTrash[int(kind)];
}

AppDelegate::EngineWait waitOf(Junk kind)
{
    return kJunkAndTrashWaits[int(kind)];
}

const Exchange &exchangeOf(Internet item)
{
    return kInternet[int(item)];
}

const Exchange &exchangeOf(History item)
{
    return kHistory[int(item)];
}

} // namespace

// Builds three clean features and the CleanPanels, each from its widgets and a set of hooks. A
// feature calls a hook to observe, send to the engine, end a wait or change the page, and the
// controller carries it out. The hooks capture this and look up their targets when called, which
// is why features built later in the constructor can be named here already.
void AppDelegate::setUpCleans()
{
    // The three clean features each get a copy of these hooks. The lambdas capture only this, so
    // the copies stay valid after the local is gone.
    const cleaning::PageHooks page{
        [this](Category category) { showCleanPage(category); },
        [this] { positionHUDWindow(); },
        [this] { closeTab(nullptr); },
        [this] {
            // storeShownResults goes through scan_, which is built after the cleans, so this hook
            // may run only once the constructor has passed setUpScan.
            reportFreed();
            storeShownResults();
        },
        [this](CleanProgressView *view, const QStringList &requests, const QStringList &items) {
            // This reaches cleanProgress, which exists only after setUpProgress; the same holds
            // for the finish and drop hooks below.
            startProgress(view, requests, items);
        },
        [this](CleanProgressView *view) { finishProgress(view); },
        [this](CleanProgressView *view) { dropProgress(view); },
    };
    // The stock is read at each call, so a count saved by a later scan is seen. The history clean
    // and the panels share this reader.
    const auto stockText = [this](const QString &key) { return logic::stockText(session.savedStock, key); };

    JunkAndTrashClean::Controls junk;
    junk.overlay = testView;
    // The three groups are filled by position and must keep the same order of roles, from the
    // result label first to the progress view last.
    junk.junk = {JunkFilestf,         junkFilesImage,       erJunkBox,         junkCleanImageView,
                 junkCleanProgresstf, junkCleaningtf,       canceljunkcleantf, junkfilescounttf,
                 junkCleanButton,     junkCleanProgressView};
    junk.trash = {TrashFilestf,         trashFilesImage,       erTrashBox,         trashCleanImageView,
                  trashCleanProgresstf, trashCleaningtf,       canceltrashcleantf, trashfiles2counttf,
                  trashCleanButton,     trashCleanProgressView};
    // The ninth place, where junk and trash have their clean button, is null for app junk, so code
    // that uses it has to allow for that.
    junk.appJunk = {ApplicationJunkFilestf,  applicationJunkImage,   erAppBox,
                    appJunkCleanImageView,   appJunkCleanProgresstf, appCleaningtf,
                    cancelappjunkcleantf,    appjunkfilescounttf,    nullptr,
                    appJunkCleanProgressView};
    junk.junkSize = junkfilessizetf;
    // Observing and sending are separate hooks here, so keeping them in the right order is up to
    // JunkAndTrashClean. Only app junk has a cancelled message to observe. The last hook returns
    // path as it stands, without the fallback used for the settings page.
    JunkAndTrashClean::Hooks junkHooks{
        page,
        [this](Junk kind) { observe(exchangeOf(kind).completion); },
        [this] { observe(protocol::appJunkCleanCancelled); },
        [this](Junk kind) { sendToEngine(exchangeOf(kind).request, waitOf(kind)); },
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
    internet.bar = internetCleanProgressView;
    // The ticks and counts follow the order of kInternet: cache, cookies, history, downloads.
    // Place 1 is thus the cookies' box, their count and their request; moving one alone would mix
    // up items.
    internet.ticks = {cacheCheckButton, cookiesCheckButton, internethistoryCheckButton,
                      downloadshistorycacheCheckButton};
    internet.counts = {cachecounttf, cookiescounttf, historycounttf, dwnldcounttf};
    // These five boxes have neither a count nor a row in kInternet, so the hooks below have no
    // request to send for them.
    internet.others = {formsAndPswdsCheckButton, sitePreferencesCheckButton, lastTabsCheckButton,
                       siteIconsAndSignonsCheckButton, sessionsCheckButton};
    internet.selectAllTab = deselectTabForBrowserjunk;
    InternetIssuesClean::Hooks internetHooks{
        page,
        [this](Internet item) {
            // The completion is observed before the request goes out; the other way round, a quick
            // answer could be missed.
            observe(exchangeOf(item).completion);
            sendToEngine(exchangeOf(item).request, EngineWait::InternetClean);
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
    // Ticks and counts follow kHistory: apps, documents, places, servers.
    history.ticks = {recAppsCheckButton, recDocsCheckButton, recPlacesCheckButton, recServerListCheckButton};
    history.counts = {recappscounttf, recdocscounttf, recplacescounttf, recserverlistcounttf};
    history.selectAllTab = deselectTabForSystemHistory;
    history.selectAllCaption = deselectSysHistf;
    history.clean = systemHistoryCleanButton;
    // The four items share EngineWait::HistoryClean, and the hook that ends it takes no item: it
    // ends the wait for the whole group.
    HistoryItemsClean::Hooks historyHooks{
        page,
        [this](History item) { observe(exchangeOf(item).completion); },
        [this](History item) { sendToEngine(exchangeOf(item).request, EngineWait::HistoryClean); },
        [this] { endEngineWait(EngineWait::HistoryClean); },
        stockText,
    };
    systemHistory_ = std::make_unique<HistoryItemsClean>(history, std::move(historyHooks), session);

    // The empty braces start the pointers at null, so a row that the table does not fill holds no
    // stray addresses.
    CleanPanels::Controls panels{};
    // The member pointers are turned into widgets here, placed by c.index. countCopy may be null
    // and is tested before it is applied; cleanPage is reduced to whether there is one.
    for (const CategoryInfo &c : categories())
        panels.rows[c.index] = {this->*c.checkBox,          this->*c.resultField,
                                this->*c.statusLabel,       c.countCopy ? this->*c.countCopy : nullptr,
                                this->*c.skipField,         this->*c.tickImage,
                                this->*c.recommendationBox, c.cleanPage.has_value()};
    // Many of the labels from here on were also given to the clean features above. They are the
    // same widgets, so a text set by one side replaces the other's.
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
    // The skip text is fetched at each use, because a change of colour scheme renews
    // session.attrString; a copy taken here would keep the old blue.
    CleanPanels::Hooks panelHooks{stockText, [this] { return session.attrString; },
                                  [this] { clearProgress(); }};
    cleanPanels_ = std::make_unique<CleanPanels>(panels, std::move(panelHooks), session);
}

// Connects the progress views to the stored counts and to the engine's progress message. It has to
// run before a clean can start, because the start, finish and drop hooks of the cleans end in
// cleanProgress.
void AppDelegate::setUpProgress()
{
    // Five views come first, then the working labels for junk, trash, app junk and internet in the
    // same order; the fifth view, the one-click run's, is paired with the hint instead.
    CleanProgressFeature::Controls controls{junkCleanProgressView,    trashCleanProgressView,
                                            appJunkCleanProgressView, internetCleanProgressView,
                                            doTaviProgressView,       junkCleaningtf,
                                            trashCleaningtf,          appCleaningtf,
                                            internetCleaningtf,       doTaviHint};
    CleanProgressFeature::Callbacks callbacks{
        [](const QString &item) {
            // The text stays empty for an item that no category lists. tr is static, so the lambda
            // needs no capture.
            QString category;
            for (const CategoryInfo &c : categories())
                if (c.detailsItems.contains(item))
                    category = tr(c.progressText);
            return category;
        },
        [this](const QString &item) -> qint64 {
            // The item is turned into its key, the key into the stored text and the text into a
            // number, so a stored "12" arrives as 12.
            return ui::integerValue(logic::stockText(session.savedStock, logic::progress::countKey(item)));
        },
        [this](Category category) { return ui::isChecked(this->*categories()[category].checkBox); },
        [this] {
            const contract::Message &progress = contract::progress::clean;
            observe(QStringLiteral("cleanProgressNotification"), progress.name, progress.object,
                    &AppDelegate::cleanProgressNotification);
        },
    };
    // Assigning here destroys a feature built earlier, along with the progress it held.
    cleanProgress = std::make_unique<CleanProgressFeature>(controls, std::move(callbacks));
}
