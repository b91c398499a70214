// SPDX-License-Identifier: GPL-3.0-or-later
// Scan sequence, progress texts and the presentation of the results.
#include "AppDelegate.h"
#include "contract/DataFiles.h"
#include "contract/ResultsStore.h"

#include "Categories.h"
#include "CleanSupport.h"
#include "Protocol.h"
#include "Widgets.h"
#include "contract/Identifiers.h"
#include "logic/ScanLogic.h"
#include "platform/Files.h"
#include "platform/PropertyList.h"
#include "platform/Workspace.h"

#include <QAbstractButton>
#include <QDebug>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QStackedWidget>

#include <memory>

using ui::setEnabled;
using ui::setHidden;

namespace {

constexpr double storeRetryInterval = 1.0;
constexpr int storeRetryLimit = 30;

void removeOnlineTrigger()
{
    const QString flag = platform::files::dataFile(contract::files::onlineFlag);
    if (platform::files::exists(flag))
        platform::files::remove(flag);
}

void showProgressStep(AppDelegate &d, int step)
{
    const logic::ProgressStep &s = logic::progressSteps()[step - 1];
    d.currentScanText = logic::currentScanPrefix();
    d.nextScanText = s.nextPrefix;
    d.currentScanText.append(s.current);
    d.nextScanText.append(s.next);
    const auto translated = [](const QString &source) {
        return AppDelegate::tr(source.toUtf8().constData());
    };
    ui::setText(d.currentlyscanningtf, d.currentScanText,
                translated(logic::currentScanPrefix()) + translated(s.current));
    ui::setText(d.nexttoscantf, d.nextScanText, translated(s.nextPrefix) + translated(s.next));
    d.scanStringCount = step;
}

} // namespace

void AppDelegate::scanIssues()
{
    // A new scan ends an earlier skip; otherwise its results would never be shown.
    scanSkipped = false;
    // Nothing an earlier scan left pending may act on this one: its progress steps, its presentation, its
    // optimize mark and the home page that follows it.
    invalidateTimers();
    for (platform::Timer *t : {&presentationTimer, &optimizeTimer, &nextTabTimer})
        t->invalidate();
    forgetUnheardScan();
    endEngineWait(EngineWait::Scan);
    // A clean whose answer never came does not keep its page locked past a new scan.
    releaseCleanControls();
    storeRetryTimer.invalidate();
    storeRetries = 0;

    scanPerformed = true;
    session.scanUnderWay = true; // automatic triggers wait until it has ended
    appjunkcleanclickcount = 0;
    setEnabled(allToolsButton, false);
    setEnabled(settingsButton, false);
    ui::setText(currentlyscanningtf, QT_TR_NOOP("Currently Scanning :"));
    ui::setText(nexttoscantf, QT_TR_NOOP("Next To Scan :"));
    setAllImagesHidden();
    resetOneClickTFs();
    resetAnimations();
    resetIndividualCleanTextValueAndColor();
    selectPage(MainPage::Scanning);

    MAnimtimer = scheduler().after(2.0, [this] { setManageVariables(); });
    EAnimtimer = scheduler().after(3.0, [this] { setEnhanceVariables(); });
    RAnimtimer = scheduler().after(5.0, [this] { setRecoverVariables(); });
    scheduler().after(1.0, [this] { launchPCInScanningMode(); });
}

void AppDelegate::launchPCInScanningMode()
{
    changeScanTexts();

    // Held before the request: a quick answer must find its observation on the bus.
    for (const protocol::Observation *o : {&protocol::allScanCompleted, &protocol::systemScanCompleted,
                                           &protocol::browserScanCompleted, &protocol::recentsScanCompleted})
        observe(*o);
    sendToEngine(protocol::scan, EngineWait::Scan); // and starts the engine when it does not run
    // An automatic run works in the background: it takes the keyboard from nobody.
    if (services().activate && !session.applySender)
        services().activate();
}

void AppDelegate::scanCompletedNotification(const platform::Notification &notification)
{
    forgetUnheardScan();
    endEngineWait(EngineWait::Scan);
    const QVariant notSaved = notification.userInfo.value(contract::resultsNotSavedKey);
    if (notSaved.isValid()) {
        scanResultsNotShown(tr("The scan could not be saved"), notSaved.toString());
        return;
    }
    presentationTimer = scheduler().after(4.0, [this] { getBrowserJunkValue(); });
}

void AppDelegate::scanResultsNotShown(const QString &headline, const QString &why)
{
    // The results store still holds the figures of an earlier scan: shown as this one's they would lie.
    qWarning().noquote() << headline + QStringLiteral(", so no results are shown:") << why;
    invalidateTimers();
    session.scanUnderWay = false;
    ui::setAnimates(SCANNING, false);
    selectPage(MainPage::Home);
    setEnabled(allToolsButton, true);
    setEnabled(settingsButton, true);
    ui::setText(scanTF, headline);
    ui::setText(homeSubtitle, tr("Why: %1. The figures below are not this scan's.").arg(why));
    const bool automatic = session.applySender && (session.popUpAuto || session.doTAVIOnCloud);
    session.applySender = false;
    if (automatic)
        reportAutomaticRunEnd(tr("Issues Not Fixed"),
                              tr("The scan could not be saved, so nothing was cleaned: %1.").arg(why));
}

void AppDelegate::systemScanCompletedNotification(const platform::Notification & /*notification*/)
{
    if (!scanSkipped)
        systemScanCompleted = true;
}

void AppDelegate::browserScanCompletedNotification(const platform::Notification & /*notification*/)
{
    if (!scanSkipped)
        browserScanCompleted = true;
}

void AppDelegate::recentScanCompletedNotification(const platform::Notification & /*notification*/)
{
    if (!scanSkipped)
        recentsScanCompleted = true;
}

void AppDelegate::skip2(QObject * /*sender*/)
{
    invalidateTimers();
    forgetUnheardScan();
    endEngineWait(EngineWait::Scan);
    scanSkipped = true;
    session.scanUnderWay = false;
    postRequest(protocol::scanSkipped);
    ui::setAnimates(SCANNING, false);
    setValuesWhenScanSkipped();
    // An automatic run may have started a new scan from the skipped results: that scan owns the screen.
    if (session.scanUnderWay)
        return;
    for (int i = qMax(scanStringCount, 0); i <= 6 && i < scanTextFieldsArray.size(); ++i) {
        QLabel *field = scanTextFieldsArray.at(i);
        ui::setTextColor(field, ui::skippedBlue());
        ui::setText(field, QT_TR_NOOP("Skipped"));
    }
    scheduler().pause(1.0);
    selectPage(MainPage::Home);
    setEnabled(allToolsButton, true);
    setEnabled(settingsButton, true);
}

void AppDelegate::skip(QObject * /*sender*/)
{
    addOneClickSettings();
    forgetUnheardScan();
    endEngineWait(EngineWait::Scan);
    scanSkipped = true;
    session.scanUnderWay = false;
    ui::setAnimates(SCANNING, false);
    scheduler().pause(2.0);
    selectPage(MainPage::Home);
    setEnabled(allToolsButton, true);
    setEnabled(settingsButton, true);
    if (session.doTAVIOnCloud) {
        storeTransactionalValue(contract::files::keys::ocs, QStringLiteral("3"));
        session.doTAVIOnCloud = false;
    }
    platform::files::remove(platform::files::dataFile(contract::files::onlineFlag));
    addOneClickSettings();
}

void AppDelegate::scanSkipPressed()
{
    scanSkipped = true;
}

void AppDelegate::invalidateTimers()
{
    for (platform::Timer *t : {&changeScanTextstimer1, &changeScanTextstimer2, &changeScanTextstimer3,
                               &changeScanTextstimer4, &changeScanTextstimer5, &changeScanTextstimer6,
                               &changeScanTextstimer7, &MAnimtimer, &EAnimtimer, &RAnimtimer, &OAnimtimer}) {
        if (t->isPending())
            t->invalidate();
        *t = {};
    }
}

void AppDelegate::selectNextTab()
{
    isNothingSelected();
    checkValuesOfAllItems();
    selectPage(MainPage::Home);
    if (!((session.nothingSelected || session.allValuesZeroOrSkipped) && session.doTAVIOnCloud))
        return;
    // An online run that found nothing to fix is over.
    storeTransactionalValue(contract::files::keys::ocs, QStringLiteral("2"));
    platform::files::remove(platform::files::dataFile(contract::files::onlineFlag));
    session.doTAVIOnCloud = false;
    // Nothing was ticked or nothing needed cleaning: the run fixed nothing.
    presentRunOutcome(popUpOnlineCompleted, tottalIssuesFixOnline, logic::issuesFixedText(0), {});
}

void AppDelegate::changeScanTexts()
{
    platform::Timer *fields[] = {&changeScanTextstimer1, &changeScanTextstimer2, &changeScanTextstimer3,
                                 &changeScanTextstimer4, &changeScanTextstimer5, &changeScanTextstimer6,
                                 &changeScanTextstimer7};
    void (AppDelegate::*steps[])() = {&AppDelegate::changeJunkInternetTxt,
                                      &AppDelegate::changeInternetSysTxt,
                                      &AppDelegate::changeSysTrashtxt,
                                      &AppDelegate::changeTrashAppJunkTxt,
                                      &AppDelegate::changeAppJunkBinTxt,
                                      &AppDelegate::changeBinaryExtTxt,
                                      &AppDelegate::FinishTxt};
    for (int i = 0; i < 7; ++i) {
        const auto step = steps[i];
        *fields[i] = scheduler().after(logic::progressSteps()[i].delay, [this, step] { (this->*step)(); });
    }
}

void AppDelegate::changeJunkInternetTxt()
{
    showProgressStep(*this, 1);
}

void AppDelegate::changeInternetSysTxt()
{
    showProgressStep(*this, 2);
}

void AppDelegate::changeSysTrashtxt()
{
    showProgressStep(*this, 3);
}

void AppDelegate::changeTrashAppJunkTxt()
{
    showProgressStep(*this, 4);
}

void AppDelegate::changeAppJunkBinTxt()
{
    showProgressStep(*this, 5);
}

void AppDelegate::changeBinaryExtTxt()
{
    showProgressStep(*this, 6);
}

void AppDelegate::FinishTxt()
{
    showProgressStep(*this, 7);
}

void AppDelegate::getBrowserJunkValue()
{
    setHidden(erExtensionBox, true);
    setHidden(erBinaryBox, true);
    if (scanSkipped)
        return;
    if (!platform::files::exists(path)) {
        // The engine answered before its file appeared: look again shortly, for a while.
        if (++storeRetries <= storeRetryLimit) {
            storeRetryTimer = scheduler().after(storeRetryInterval, [this] { getBrowserJunkValue(); });
        } else {
            qWarning().noquote() << "Results store missing; scan results not shown:" << path;
            storeRetries = 0;
            session.scanUnderWay = false;
            session.applySender = false; // nothing to fix from; the next scan is the user's own
            // The scan is over: the window is the user's again, and says why nothing is shown.
            ui::setAnimates(SCANNING, false);
            selectPage(MainPage::Home);
            setEnabled(allToolsButton, true);
            setEnabled(settingsButton, true);
            ui::setText(scanTF, QT_TR_NOOP("The scan results could not be read. Scan again."));
        }
        return;
    }
    storeRetries = 0;
    if (!readResultsStore() && QFileInfo(path).size() > 0) {
        // There, but no results the window can read (too large, or damaged): nothing is shown as new.
        scanResultsNotShown(tr("The scan results could not be read"),
                            tr("the results file is damaged, or larger than 16 MB"));
        return;
    }
    presentScanResults(Presentation::Scan);
}

void AppDelegate::setValuesWhenScanSkipped()
{
    presentScanResults(Presentation::Skipped);
}

void AppDelegate::presentStoredResults()
{
    const std::optional<platform::Dictionary> stored = readResultsStore();
    if (!stored || !stored->contains(contract::store::junkFilesSize)) {
        ui::setText(homeSubtitle, QT_TR_NOOP("No scan has run yet"));
        return;
    }
    presentScanResults(Presentation::Stored);
}

void AppDelegate::storeShownResults()
{
    // Cleaned items read "Cleaned"; a clean leaves no size behind.
    const auto shown = [](const QLabel *field) {
        const QString t = ui::text(field);
        if (t == QLatin1String("Cleaned"))
            return QStringLiteral("0");
        bool isCount = false;
        t.toLongLong(&isCount);
        return isCount ? t : QString();
    };
    namespace key = contract::store;
    const std::pair<const QLabel *, QLatin1String> counts[] = {
        {InternetIssuestf, key::internetIssuesCount},
        {SystemHistoryFilestf, key::systemHistoryCount},
        {TrashFilestf, key::trashFilesCount},
        {ApplicationJunkFilestf, key::applicationJunksCount},
        {cachecounttf, key::cachesCount},
        {cookiescounttf, key::cookiesCount},
        {historycounttf, key::internetHistoryCount},
        {dwnldcounttf, key::downloadsHistoryCount},
        {recappscounttf, key::recAppsCount},
        {recdocscounttf, key::recDocsCount},
        {recplacescounttf, key::recPlacesCount},
        {recserverlistcounttf, key::recServerListCount},
    };
    const bool junkGone = logic::isZeroJunkSize(ui::text(JunkFilestf));
    updateResultsStore([&](platform::Dictionary &store) {
        if (!store.contains(key::junkFilesSize))
            return; // no scan results to bring up to date
        for (const auto &[field, name] : counts) {
            const QString value = shown(field);
            if (!value.isNull() && store.contains(name))
                store.set(name, value);
        }
        if (junkGone) {
            store.set(key::junkFilesSize, QStringLiteral("0.00 KB"));
            store.set(key::junkFilesCount, QStringLiteral("0"));
        }
    });
}

void AppDelegate::showLastScanTime()
{
    // The engine writes the time of each scan into its details.
    const auto found = logic::details::read(platform::files::dataFile(contract::files::scanDetails));
    const QDateTime when = found ? QDateTime::fromString(found->time, Qt::ISODate) : QDateTime();
    if (!when.isValid()) {
        ui::setText(homeSubtitle, QT_TR_NOOP("Results of the last scan"));
        return;
    }
    const QDateTime local = when.toLocalTime();
    ui::setText(homeSubtitle,
                tr("Results of the last scan, %1 at %2")
                    .arg(QLocale().toString(local.date(), QLocale::ShortFormat), minuteText(local.time())));
}

void AppDelegate::presentScanResults(Presentation kind)
{
    const bool skipped = kind == Presentation::Skipped;
    const bool stored = kind == Presentation::Stored; // a later start shows the last scan's figures
    if (!stored)
        session.scanUnderWay = false;
    savedStock = readResultsStore();
    presentDetails(); // before the store is written again below, which would make the details look stale
    showLastScanTime();
    changeTextColor();

    namespace key = contract::store;
    auto copy = [this](QLabel *field, const QString &key) {
        const QString value = cleaning::stockText(savedStock, key);
        if (!value.isNull())
            ui::setText(field, value);
    };
    // The five categories with results.
    for (const CategoryInfo &c : categories()) {
        if (!c.resultKey.isNull()) {
            copy(this->*c.resultField, c.resultKey);
            copy(this->*c.countCopy, c.resultKey);
        }
    }
    updateUnitLabels();
    copy(cachecounttf, key::cachesCount);
    copy(cookiescounttf, key::cookiesCount);
    copy(historycounttf, key::internetHistoryCount);
    copy(dwnldcounttf, key::downloadsHistoryCount);
    copy(recappscounttf, key::recAppsCount);
    copy(recdocscounttf, key::recDocsCount);
    copy(recplacescounttf, key::recPlacesCount);
    copy(recserverlistcounttf, key::recServerListCount);

    if (savedStock && !stored) {
        savedStock->set(contract::store::doTAVICancelled, contract::store::no);
        platform::plist::writeAtomically(path, *savedStock);
    }

    for (QLabel *count : {cachecounttf, cookiescounttf, historycounttf, dwnldcounttf})
        if (ui::text(count) == QLatin1String("0"))
            ui::setTextColor(count, ui::cleanGreen());

    copy(junkfilescounttf, key::junkFilesCount);
    if (stored)
        showSelectionStatus(); // what is stored stays as it is
    else
        addOneClickSettings();

    for (const CategoryInfo &c : categories()) {
        if (c.resultKey.isNull())
            continue;
        QLabel *result = this->*c.resultField;
        QLabel *countCopy = this->*c.countCopy;
        QFrame *box = this->*c.recommendationBox;
        const QString shown = ui::text(result);
        const bool isJunk = c.index == JunkFiles;
        const bool zero = isJunk ? logic::isZeroJunkSize(shown) : shown == QLatin1String("0");
        if (!zero) {
            setHidden(box, false);
            ui::setText(this->*c.recommendationLabel, QT_TR_NOOP("Clean"));
            ui::setTextColor(result, ui::issueRed());
            ui::setTextColor(countCopy, ui::issueRed());
            continue;
        }
        setHidden(box, true);
        ui::setTextColor(result, ui::cleanGreen());
        if (isJunk) {
            ui::setText(result, QStringLiteral("0"));
            ui::setText(countCopy, QStringLiteral("0"));
        }
        showNothingToClean(c.index);
    }
    nameRecommendationButtons();

    deselectAllInternetCleanCheckButtons(nullptr);
    deselectAllSystemHistoryCleanCheckButtons(nullptr);

    if (skipped)
        OAnimtimer = scheduler().after(5.0, [this] { setOptimizeVariables(); });
    else if (!stored)
        optimizeTimer = scheduler().after(5.0, [this] { setOptimizeVariables(); });

    currentinternetissuescount = logic::saturatedCount(ui::integerValue(ui::text(InternetIssuestf)));
    currentsyshistorycount = logic::saturatedCount(ui::integerValue(ui::text(SystemHistoryFilestf)));

    refreshHomeTexts();
    totalissues = getTotalIssues();
    if (stored)
        return;

    if (session.applySender) {
        checkValuesOfAllItems();
        checkBoxSelection();
        if (session.allValuesZeroOrSkippedWithCB) {
            // Nothing ticked needs cleaning: the automatic run ends here, and an online one is reported
            // here once (the home page that follows must not report it again).
            if (session.doTAVIOnCloud) {
                storeTransactionalValue(contract::files::keys::ocs, QStringLiteral("2"));
                session.doTAVIOnCloud = false;
                removeOnlineTrigger();
                if (!skipped)
                    presentRunOutcome(popUpOnlineCompleted, tottalIssuesFixOnline, logic::issuesFixedText(0),
                                      {});
            }
            session.popUpAuto = false; // else the next run, even a manual one, shows the scheduled pop-up
            ui::setText(scanTF, QT_TR_NOOP("Do TAVI"));
        } else if (session.allValuesZeroOrSkipped) {
            scanIssues();
            ui::setText(scanTF, QT_TR_NOOP("Do TAVI"));
        } else {
            fixIssues();
        }
    }

    session.applySender = false;
    if (!skipped)
        scanSkipped = false;
}

quint64 AppDelegate::getTotalIssues()
{
    checkValuesOfAllItems();
    checkBoxSelection();
    if (session.allValuesZeroOrSkippedWithCB)
        return 0;
    auto value = [](QLabel *field) { return qint64(ui::integerValue(ui::text(field))); };
    auto stored = [this](const QString &key) {
        return qint64(ui::integerValue(cleaning::stockText(savedStock, key)));
    };
    return logic::issueTotal(value(TrashFilestf), value(ApplicationJunkFilestf), value(SystemHistoryFilestf),
                             value(InternetIssuestf), stored(contract::store::junkFilesCount),
                             stored(contract::store::recPlacesCount),
                             stored(contract::store::recServerListCount));
}
