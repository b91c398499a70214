// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppDelegate.h"
#include "Categories.h"
#include "CleanSupport.h"
#include "Interface.h"
#include "Protocol.h"
#include "Widgets.h"
#include "clean/HistoryItemsFeature.h"
#include "clean/ItemRule.h"
#include "contract/DataFiles.h"
#include "contract/ResultsStore.h"

#include "platform/Files.h"

#include "ui_OverlayWindow.h"

#include <QAbstractButton>
#include <QDebug>
#include <QFileInfo>
#include <QLabel>
#include <QStackedWidget>
#include <QWidget>

using namespace cleaning;

namespace {

// The cancel file lives beside the results store; its existence stops a running application-junk clean.
QString cancelFilePath(const QString &resultsStorePath)
{
    const QString store = resultsStorePath.isEmpty() ? platform::files::resultsStorePath() : resultsStorePath;
    return QFileInfo(store).absolutePath() + QLatin1Char('/') + contract::files::cancelAppJunk;
}

// The start control of a clean page: while its clean runs it cannot post the request again and says so;
// `flag`, when given, records it. The page's clean/cancel label keeps its own text beside it.
void showCleanRunning(QAbstractButton *control, bool running, bool *flag = nullptr)
{
    if (flag)
        *flag = running;
    setEnabled(control, !running);
    ui::setText(control, running ? QT_TRANSLATE_NOOP("AppDelegate", "Cleaning...")
                                 : QT_TRANSLATE_NOOP("AppDelegate", "Clean"));
}

} // namespace

void AppDelegate::setUpCleans()
{
    historyItems = std::make_unique<HistoryItemsFeature>(HistoryItemsFeature::Controls{
        recAppsCheckButton, recDocsCheckButton, recPlacesCheckButton, recServerListCheckButton,
        recappscounttf, recdocscounttf, recplacescounttf, recserverlistcounttf, deselectTabForSystemHistory,
        deselectSysHistf, systemHistoryCleanButton});
}

int AppDelegate::deselectsyshisclickcount() const
{
    return historyItems->deselectClicks();
}

void AppDelegate::showCleanPage(Category category)
{
    selectPage(*categories()[category].cleanPage);
}

void AppDelegate::releaseCleanControl(EngineWait wait)
{
    struct Page
    {
        EngineWait wait;
        QAbstractButton *start; // none: the application junk control is also its cancel label
        bool *running;          // what records that its clean runs; none where nothing reads it
        QLabel *image;
        const char *picture;
        QLabel *progress;
        const char *idle;
        QLabel *working;
        QWidget *label;
        CleanProgressView *bar;
    };
    const Ui::OverlayWindow &o = interface().overlayForm();
    const Page pages[] = {
        {EngineWait::JunkClean, junkCleanButton, &session.junkCleanRunning, junkCleanImageView,
         "Junk Files_60x60", junkCleanProgresstf, QT_TR_NOOP("Clean Now"), junkCleaningtf, canceljunkcleantf,
         o.junkCleanProgressView},
        {EngineWait::TrashClean, trashCleanButton, &session.trashCleanRunning, trashCleanImageView,
         "Trash Files_60x60.png", trashCleanProgresstf, QT_TR_NOOP("Clean Now"), trashCleaningtf,
         canceltrashcleantf, o.trashCleanProgressView},
        {EngineWait::InternetClean, internetIssuesCleanButton, nullptr, internetCleanImageView,
         "Internet Issues_90x90.png", internetCleanProgresstf, QT_TR_NOOP("Select & Clean"),
         internetCleaningtf, cancelinternetcleantf, o.internetCleanProgressView},
        {EngineWait::AppJunkClean, nullptr, nullptr, appJunkCleanImageView, "Program_60x60.png",
         appJunkCleanProgresstf, QT_TR_NOOP("Clean Now"), appCleaningtf, cancelappjunkcleantf,
         o.appJunkCleanProgressView},
    };
    endEngineWait(wait);
    if (wait == EngineWait::InternetClean)
        itemstoclean = 0;
    if (wait == EngineWait::AppJunkClean)
        appjunkcleanclickcount = 0;
    for (const Page &page : pages) {
        if (page.wait != wait)
            continue;
        if (page.start)
            showCleanRunning(page.start, false, page.running);
        ui::setAnimates(page.image, false);
        ui::setImage(page.image, QString::fromLatin1(page.picture));
        ui::setText(page.progress, page.idle);
        ui::setText(page.working, QStringLiteral(" "));
        ui::setText(page.label, QT_TR_NOOP("Clean"));
        dropProgress(page.bar);
    }
}

void AppDelegate::releaseCleanControls()
{
    for (const EngineWait wait : {EngineWait::JunkClean, EngineWait::TrashClean, EngineWait::InternetClean})
        if (engineWaits.contains(wait))
            releaseCleanControl(wait);
}

// --- Junk files, trash and application junk ---

void AppDelegate::cleanJunkFiles(QObject * /*sender*/)
{
    if (hasNothingToDo(JunkFilestf))
        return;
    ui::setText(junkCleanProgresstf, QT_TR_NOOP("Clean Now"));
    ui::setImage(junkCleanImageView, QStringLiteral("Junk Files_60x60"));
    showCleanPage(JunkFiles);
    ui::setText(junkfilessizetf, QStringLiteral("(") + ui::text(JunkFilestf) + QStringLiteral(")"));
    positionHUDWindow();
}

void AppDelegate::cleanTrashFiles(QObject * /*sender*/)
{
    if (hasNothingToDo(TrashFilestf))
        return;
    ui::setImage(trashCleanImageView, QStringLiteral("Trash Files_60x60.png"));
    showCleanPage(TrashFiles);
    ui::setText(trashfiles2counttf, ui::text(TrashFilestf));
    positionHUDWindow();
}

void AppDelegate::cleanAppJunkFiles(QObject * /*sender*/)
{
    platform::files::remove(cancelFilePath(path));
    setHidden(testView, true);
    if (hasNothingToDo(ApplicationJunkFilestf))
        return;
    ui::setImage(appJunkCleanImageView, QStringLiteral("Program_60x60.png"));
    showCleanPage(ApplicationJunk);
    // Closed mid-clean and opened again, the control still cancels.
    ui::setText(cancelappjunkcleantf,
                appjunkcleanclickcount != 0 ? QT_TR_NOOP("Cancel") : QT_TR_NOOP("Clean"));
    ui::setText(appjunkfilescounttf, ui::text(ApplicationJunkFilestf));
    positionHUDWindow();
}

void AppDelegate::performJunkFilesClean(QObject * /*sender*/)
{
    if (session.junkCleanRunning)
        return;
    showCleanRunning(junkCleanButton, true, &session.junkCleanRunning);
    ui::setText(junkCleanProgresstf, QT_TR_NOOP("Please Wait..."));
    ui::setText(junkCleaningtf, QT_TR_NOOP("Cleaning..."));
    ui::setText(canceljunkcleantf, QT_TR_NOOP("Cancel"));
    ui::setImage(junkCleanImageView, QStringLiteral("Animation.gif"));
    ui::setAnimates(junkCleanImageView, true);
    observe(protocol::junkCleanCompleted);
    startProgress(interface().overlayForm().junkCleanProgressView, {contract::requests::junkClean.name},
                  {QStringLiteral("junk")});
    sendToEngine(protocol::junkClean, EngineWait::JunkClean);
}

void AppDelegate::performTrashFilesClean(QObject * /*sender*/)
{
    if (session.trashCleanRunning)
        return;
    showCleanRunning(trashCleanButton, true, &session.trashCleanRunning);
    ui::setText(trashCleanProgresstf, QT_TR_NOOP("Please Wait..."));
    ui::setText(trashCleaningtf, QT_TR_NOOP("Cleaning..."));
    ui::setImage(trashCleanImageView, QStringLiteral("Animation.gif"));
    ui::setAnimates(trashCleanImageView, true);
    ui::setText(canceltrashcleantf, QT_TR_NOOP("Cancel"));
    observe(protocol::trashCleanCompleted);
    startProgress(interface().overlayForm().trashCleanProgressView, {contract::requests::trashClean.name},
                  {QStringLiteral("trash")});
    sendToEngine(protocol::trashClean, EngineWait::TrashClean);
}

void AppDelegate::performAppJunkFilesClean(QObject *sender)
{
    if (appjunkcleanclickcount != 0) {
        // A second press cancels: the engine watches for the file, nothing is posted.
        appjunkcleanclickcount = 0;
        endEngineWait(EngineWait::AppJunkClean); // the cancel is the user's: nothing more is awaited
        observe(protocol::appJunkCleanCancelled);
        const QString cancelFile = cancelFilePath(path);
        platform::files::remove(cancelFile);
        platform::files::createEmptyFile(cancelFile);
        closeTab(nullptr);
        ui::setText(cancelappjunkcleantf, QT_TR_NOOP("Clean"));
        return;
    }
    performAppJunkFilesClean2(sender);
    appjunkcleanclickcount = 1;
}

void AppDelegate::performAppJunkFilesClean2(QObject * /*sender*/)
{
    ui::setText(appCleaningtf, QT_TR_NOOP("Cleaning... "));
    ui::setText(appJunkCleanProgresstf, QT_TR_NOOP("Please Wait..."));
    ui::setText(cancelappjunkcleantf, QT_TR_NOOP("Cancel"));
    ui::setImage(appJunkCleanImageView, QStringLiteral("Animation.gif"));
    ui::setAnimates(appJunkCleanImageView, true);
    observe(protocol::appJunkCleanCompleted);
    startProgress(interface().overlayForm().appJunkCleanProgressView, {contract::requests::appJunkClean.name},
                  {QStringLiteral("appjunk")});
    sendToEngine(protocol::appJunkClean, EngineWait::AppJunkClean);
}

void AppDelegate::junkCleanCompletedNotification(const platform::Notification & /*notification*/)
{
    finishProgress(interface().overlayForm().junkCleanProgressView);
    scheduler().after(2.0, [this] { changejunkcleanattr(); });
}

void AppDelegate::trashCleanCompletedNotification(const platform::Notification & /*notification*/)
{
    finishProgress(interface().overlayForm().trashCleanProgressView);
    scheduler().after(2.0, [this] { changetrashcleanattr(); });
}

void AppDelegate::appJunkCleanCompletedNotification(const platform::Notification & /*notification*/)
{
    finishProgress(interface().overlayForm().appJunkCleanProgressView);
    changeAppJunkCleanAttr();
}

void AppDelegate::cancelAppJunkClean()
{
    // The engine confirms a cancel; the page was already closed when the cancel was made.
}

void AppDelegate::changejunkcleanattr()
{
    endEngineWait(EngineWait::JunkClean);
    showCleanRunning(junkCleanButton, false, &session.junkCleanRunning);
    ui::setTextColor(junkfilescounttf, ui::cleanGreen());
    ui::setText(junkfilescounttf, QT_TR_NOOP("Cleaned"));
    ui::setText(junkCleanProgresstf, QT_TR_NOOP("Cleaned"));
    ui::setAnimates(junkCleanImageView, false);
    ui::setText(JunkFilestf, QStringLiteral("0"));
    ui::setText(junkfilessizetf, QStringLiteral("0"));
    setHidden(junkFilesImage, false);
    scheduler().after(1.0, [this] { closeTab(nullptr); });
    qInfo().noquote() << " Junk Clean Completed";
    reportFreed();
    storeShownResults();
    setHidden(erJunkBox, true);
}

void AppDelegate::changetrashcleanattr()
{
    endEngineWait(EngineWait::TrashClean);
    showCleanRunning(trashCleanButton, false, &session.trashCleanRunning);
    ui::setTextColor(trashfiles2counttf, ui::cleanGreen());
    ui::setText(trashfiles2counttf, QT_TR_NOOP("Cleaned"));
    ui::setText(trashCleanProgresstf, QT_TR_NOOP("Cleaned"));
    ui::setAnimates(trashCleanImageView, false);
    ui::setText(TrashFilestf, QStringLiteral("0"));
    setHidden(trashFilesImage, false);
    scheduler().after(1.0, [this] { closeTab(nullptr); });
    qInfo().noquote() << " Trash Clean Completed";
    reportFreed();
    storeShownResults();
    setHidden(erTrashBox, true);
}

void AppDelegate::changeAppJunkCleanAttr()
{
    endEngineWait(EngineWait::AppJunkClean);
    appjunkcleanclickcount = 0; // the clean is over: the next press starts one
    ui::setTextColor(appjunkfilescounttf, ui::cleanGreen());
    ui::setText(appjunkfilescounttf, QT_TR_NOOP("Cleaned"));
    ui::setText(appJunkCleanProgresstf, QT_TR_NOOP("Cleaned"));
    ui::setAnimates(appJunkCleanImageView, false);
    ui::setText(ApplicationJunkFilestf, QStringLiteral("0"));
    setHidden(applicationJunkImage, false);
    closeTab(nullptr);
    qInfo().noquote() << " App Junk Clean Completed";
    reportFreed();
    storeShownResults();
    setHidden(erAppBox, true);
}

// --- Internet issues ---

void AppDelegate::cleanInternetIssuesFiles(QObject * /*sender*/)
{
    deselectAllInternetCleanCheckButtons(nullptr);
    if (hasNothingToDo(InternetIssuestf))
        return;
    ui::setImage(internetCleanImageView, QStringLiteral("Internet Issues_90x90.png"));
    showCleanPage(InternetIssues);
    positionHUDWindow();
}

void AppDelegate::performInternetIssuesClean(QObject * /*sender*/)
{
    if (itemstoclean > 0)
        return; // already cleaning
    if (!isChecked(cacheCheckButton) && !isChecked(cookiesCheckButton) &&
        !isChecked(internethistoryCheckButton) && !isChecked(downloadshistorycacheCheckButton))
        return;
    ui::setImage(internetCleanImageView, QStringLiteral("Animation.gif"));
    ui::setAnimates(internetCleanImageView, true);
    ui::setText(internetCleaningtf, QT_TR_NOOP("Cleaning..."));
    ui::setText(internetCleanProgresstf, QT_TR_NOOP("Please Wait..."));
    ui::setText(cancelinternetcleantf, QT_TR_NOOP("Cancel"));
    showCleanRunning(internetIssuesCleanButton, true);
    // Every request goes out before any completion can be handled, so the count is complete by then.
    itemstoclean = 0;
    {
        const std::tuple<QAbstractButton *, contract::SingleClean, const char *> progressItems[] = {
            {cacheCheckButton, contract::cleans::cache, "cache"},
            {cookiesCheckButton, contract::cleans::cookies, "cookies"},
            {internethistoryCheckButton, contract::cleans::history, "history"},
            {downloadshistorycacheCheckButton, contract::cleans::downloads, "downloads"},
        };
        QStringList requests, items;
        for (const auto &[button, exchange, item] : progressItems) {
            if (isChecked(button)) {
                requests << exchange.request.name;
                items << QString::fromLatin1(item);
            }
        }
        startProgress(interface().overlayForm().internetCleanProgressView, requests, items);
    }
    const std::pair<QAbstractButton *, void (AppDelegate::*)()> items[] = {
        {cacheCheckButton, &AppDelegate::performInternetCacheClean},
        {cookiesCheckButton, &AppDelegate::performInternetCookiesClean},
        {internethistoryCheckButton, &AppDelegate::performInternetHistoryClean},
        {downloadshistorycacheCheckButton, &AppDelegate::performInternetDownloadsClean},
    };
    for (const auto &[button, request] : items) {
        if (isChecked(button)) {
            ++itemstoclean;
            (this->*request)();
        }
    }
}

void AppDelegate::performInternetCacheClean()
{
    observe(protocol::cacheCleanCompleted);
    sendToEngine(protocol::internetCacheClean, EngineWait::InternetClean);
}

void AppDelegate::performInternetCookiesClean()
{
    observe(protocol::cookiesCleanCompleted);
    sendToEngine(protocol::internetCookiesClean, EngineWait::InternetClean);
}

void AppDelegate::performInternetHistoryClean()
{
    observe(protocol::historyCleanCompleted);
    sendToEngine(protocol::internetHistoryClean, EngineWait::InternetClean);
}

void AppDelegate::performInternetDownloadsClean()
{
    observe(protocol::downloadsCleanCompleted);
    sendToEngine(protocol::internetDownloadsClean, EngineWait::InternetClean);
}

void AppDelegate::internetItemCleaned(QLabel *countField)
{
    // A clean whose control was released (a new scan, the page closed) still updates the counts.
    const bool awaited = itemstoclean > 0;
    if (awaited)
        --itemstoclean;
    session.currentinternetissuescount = logic::saturatedCount(qint64(session.currentinternetissuescount) -
                                                               ui::integerValue(ui::text(countField)));
    ui::setText(InternetIssuestf, QString::number(session.currentinternetissuescount));
    ui::setTextColor(countField, ui::cleanGreen());
    ui::setText(countField, QT_TR_NOOP("Cleaned"));
    reportFreed();
    storeShownResults();
    if (session.currentinternetissuescount == 0) {
        setHidden(internetIssuesImage, false);
        setHidden(erBrowserBox, true);
    }
    if (awaited && itemstoclean == 0) {
        endEngineWait(EngineWait::InternetClean);
        showCleanRunning(internetIssuesCleanButton, false);
        closeTab(nullptr);
        ui::setText(cancelinternetcleantf, QT_TR_NOOP("Clean"));
    }
}

void AppDelegate::internetCacheCleanCompletedNotification(const platform::Notification & /*notification*/)
{
    internetItemCleaned(cachecounttf);
}

void AppDelegate::internetCookiesCleanCompletedNotification(const platform::Notification & /*notification*/)
{
    internetItemCleaned(cookiescounttf);
}

void AppDelegate::internetHistoryCleanCompletedNotification(const platform::Notification & /*notification*/)
{
    internetItemCleaned(historycounttf);
}

void AppDelegate::internetDownloadsCleanCompletedNotification(const platform::Notification & /*notification*/)
{
    internetItemCleaned(dwnldcounttf);
}

void AppDelegate::internetCheckButtonToggled()
{
    const bool anyOn = isChecked(cacheCheckButton) || isChecked(cookiesCheckButton) ||
                       isChecked(internethistoryCheckButton) || isChecked(downloadshistorycacheCheckButton);
    ui::selectPage(deselectTabForBrowserjunk, anyOn ? SelectAllTab::Deselect : SelectAllTab::Select);
    deselectclickcount = anyOn ? 1 : 0;
    setEnabled(internetIssuesCleanButton, itemstoclean <= 0);
}

void AppDelegate::cacheCheckButtonPressed(QObject * /*sender*/)
{
    internetCheckButtonToggled();
}

void AppDelegate::cookiesCheckButtonPressed(QObject * /*sender*/)
{
    internetCheckButtonToggled();
}

void AppDelegate::internethistoryCheckButtonPressed(QObject * /*sender*/)
{
    internetCheckButtonToggled();
}

void AppDelegate::downloadsCheckButtonPressed(QObject * /*sender*/)
{
    internetCheckButtonToggled();
}

void AppDelegate::deselectAllInternetCleanCheckButtons(QObject *sender)
{
    // Without a sender the call always selects.
    if (!sender)
        deselectclickcount = 0;
    QAbstractButton *const extras[] = {formsAndPswdsCheckButton, sitePreferencesCheckButton,
                                       lastTabsCheckButton, siteIconsAndSignonsCheckButton,
                                       sessionsCheckButton};
    if (deselectclickcount == 1) {
        ui::selectPage(deselectTabForBrowserjunk, SelectAllTab::Select);
        for (QAbstractButton *b : {cacheCheckButton, cookiesCheckButton, internethistoryCheckButton})
            setChecked(b, false);
        for (QAbstractButton *b : extras)
            setChecked(b, false);
        setChecked(downloadshistorycacheCheckButton, false);
        deselectclickcount = 0;
        setEnabled(internetIssuesCleanButton, false);
        return;
    }
    ui::selectPage(deselectTabForBrowserjunk, SelectAllTab::Deselect);
    applyItemRule(cachecounttf, cacheCheckButton);
    applyItemRule(cookiescounttf, cookiesCheckButton);
    applyItemRule(historycounttf, internethistoryCheckButton);
    for (QAbstractButton *b : extras) {
        setChecked(b, false);
        setEnabled(b, false);
    }
    applyItemRule(dwnldcounttf, downloadshistorycacheCheckButton);
    deselectclickcount = 1;
    setEnabled(internetIssuesCleanButton, itemstoclean <= 0);
}

// --- System history ---

void AppDelegate::cleanSystemHistoryFiles(QObject * /*sender*/)
{
    if (stockText(session.savedStock, contract::store::recAppsCount) == QLatin1String("0") &&
        stockText(session.savedStock, contract::store::recDocsCount) == QLatin1String("0"))
        setHidden(deselectTabForSystemHistory, true);
    deselectAllSystemHistoryCleanCheckButtons(nullptr);
    if (hasNothingToDo(SystemHistoryFilestf))
        return;
    ui::setImage(systemHistoryCleanImageView, QStringLiteral("PC History_90x90.png"));
    showCleanPage(SystemHistory);
    positionHUDWindow();
}

void AppDelegate::performSystemHistoryClean(QObject * /*sender*/)
{
    // Only the main items start a clean; places and servers go along when ticked.
    if (ui::integerValue(ui::text(recappscounttf)) + ui::integerValue(ui::text(recdocscounttf)) == 0)
        return;
    if (!isChecked(recAppsCheckButton) && !isChecked(recDocsCheckButton) &&
        !isChecked(recPlacesCheckButton) && !isChecked(recServerListCheckButton))
        return;
    ui::setText(sysHistoryCleaningtf, QT_TR_NOOP("Cleaning.. "));
    ui::setText(systemHistoryCleanProgresstf, QT_TR_NOOP("Please Wait.."));
    ui::setImage(systemHistoryCleanImageView, QStringLiteral("Animation.gif"));
    ui::setAnimates(systemHistoryCleanImageView, true);
    ui::setText(cancelsystemhistorycleantf, QT_TR_NOOP("Cancel"));
    const std::pair<QAbstractButton *, void (AppDelegate::*)()> items[] = {
        {recAppsCheckButton, &AppDelegate::performRecAppsClean},
        {recDocsCheckButton, &AppDelegate::performRecDocsClean},
        {recPlacesCheckButton, &AppDelegate::performRecPlacesClean},
        {recServerListCheckButton, &AppDelegate::performRecServerListClean},
    };
    for (const auto &[button, request] : items) {
        if (isChecked(button))
            (this->*request)();
    }
    closeTab(nullptr);
}

void AppDelegate::performRecAppsClean()
{
    observe(protocol::recAppsCleanCompleted);
    ++historyItemsAwaited;
    sendToEngine(protocol::recentAppsClean, EngineWait::HistoryClean);
}

void AppDelegate::performRecDocsClean()
{
    observe(protocol::recDocsCleanCompleted);
    ++historyItemsAwaited;
    sendToEngine(protocol::recentDocsClean, EngineWait::HistoryClean);
}

void AppDelegate::performRecPlacesClean()
{
    observe(protocol::recPlacesCleanCompleted);
    ++historyItemsAwaited;
    sendToEngine(protocol::recentPlacesClean, EngineWait::HistoryClean);
}

void AppDelegate::performRecServerListClean()
{
    observe(protocol::recServerListCleanCompleted);
    ++historyItemsAwaited;
    sendToEngine(protocol::recentServerListClean, EngineWait::HistoryClean);
}

void AppDelegate::systemHistoryItemCleaned(QLabel *countField)
{
    if (historyItemsAwaited > 0 && --historyItemsAwaited == 0)
        endEngineWait(EngineWait::HistoryClean);
    session.currentsyshistorycount = logic::saturatedCount(qint64(session.currentsyshistorycount) -
                                                           ui::integerValue(ui::text(countField)));
    ui::setText(SystemHistoryFilestf, QString::number(session.currentsyshistorycount));
    ui::setTextColor(countField, ui::cleanGreen());
    ui::setText(countField, QT_TR_NOOP("Cleaned"));
    reportFreed();
    storeShownResults();
    if (session.currentsyshistorycount == 0)
        setHidden(systemHistoryImage, false);
}

void AppDelegate::recAppsCleanCompletedNotification(const platform::Notification & /*notification*/)
{
    systemHistoryItemCleaned(recappscounttf);
}

void AppDelegate::recDocsCleanCompletedNotification(const platform::Notification & /*notification*/)
{
    systemHistoryItemCleaned(recdocscounttf);
}

void AppDelegate::recPlacesCleanCompletedNotification(const platform::Notification & /*notification*/)
{
    systemHistoryItemCleaned(recplacescounttf);
}

void AppDelegate::recServerListCleanCompletedNotification(const platform::Notification & /*notification*/)
{
    systemHistoryItemCleaned(recserverlistcounttf);
}

void AppDelegate::recAppsCheckButtonPressed(QObject * /*sender*/)
{
    historyItems->itemToggled();
}

void AppDelegate::recDocsCheckButtonPressed(QObject * /*sender*/)
{
    historyItems->itemToggled();
}

void AppDelegate::recPlacesCheckButtonPressed(QObject * /*sender*/)
{
    historyItems->itemToggled();
}

void AppDelegate::recServerListCheckButtonPressed(QObject * /*sender*/)
{
    historyItems->itemToggled();
}

void AppDelegate::deselectAllSystemHistoryCleanCheckButtons(QObject *sender)
{
    historyItems->selectOrDeselectAll(sender != nullptr);
}
