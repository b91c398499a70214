// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/ScanFeature.h"

#include "Session.h"
#include "contract/DataFiles.h"
#include "contract/Notifications.h"
#include "contract/ResultsStore.h"
#include "logic/ScanDetails.h"
#include "logic/ScanLogic.h"
#include "logic/StoredResults.h"
#include "platform/Files.h"
#include "platform/NotificationCenter.h"
#include "widgets/Widgets.h"

#include <QAbstractButton>
#include <QDebug>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLocale>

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

} // namespace

ScanFeature::ScanFeature(Controls controls, Session &session, platform::Scheduler &scheduler,
                         Callbacks callbacks)
    : c_(std::move(controls)), session_(session), scheduler_(scheduler), cb_(std::move(callbacks)),
      texts_(c_.texts, scheduler)
{
}

void ScanFeature::reset()
{
    session_.scanSkipped = false;
    session_.scanPerformed = false;
    texts_.reset();
    session_.totalissues = 0;
    session_.internetIssuesLeft = 0;
    session_.systemHistoryLeft = 0;
    systemScanCompleted_ = browserScanCompleted_ = recentsScanCompleted_ = false;
}

void ScanFeature::enableTools(bool enabled)
{
    setEnabled(c_.allTools, enabled);
    setEnabled(c_.settings, enabled);
}

QString ScanFeature::storedText(const QString &key) const
{
    return logic::stockText(session_.savedStock, key);
}

void ScanFeature::start()
{
    // A new scan ends an earlier skip; otherwise its results would never be shown.
    session_.scanSkipped = false;
    // Nothing an earlier scan left pending may act on this one: its progress steps, its presentation, its
    // optimize mark and the home page that follows it.
    stopTimers();
    presentationTimer_.invalidate();
    optimizeTimer_.invalidate();
    homePageTimer_.invalidate();
    cb_.stopAwaitingAnswer();
    // A clean whose answer never came does not keep its page locked past a new scan.
    cb_.releaseCleans();
    storeRetryTimer_.invalidate();
    storeRetries_ = 0;

    session_.scanPerformed = true;
    session_.scanUnderWay = true; // automatic triggers wait until it has ended
    enableTools(false);
    texts_.showHeadings();
    cb_.resetPages();
    cb_.showPage(MainPage::Scanning);

    manageTimer_ = scheduler_.after(2.0, [this] { cb_.showMark(Mark::Manage); });
    enhanceTimer_ = scheduler_.after(3.0, [this] { cb_.showMark(Mark::Enhance); });
    recoverTimer_ = scheduler_.after(5.0, [this] { cb_.showMark(Mark::Recover); });
    scheduler_.after(1.0, [this] { sendRequest(); });
}

void ScanFeature::sendRequest()
{
    texts_.start();
    // Held before the request: a quick answer must find its observation on the bus.
    cb_.askEngine(); // and starts the engine when it does not run
    // An automatic run works in the background: it takes the keyboard from nobody.
    if (!session_.applySender)
        cb_.bringToFront();
}

void ScanFeature::completed(const platform::Notification &notification)
{
    cb_.stopAwaitingAnswer();
    const QVariant notSaved = notification.userInfo.value(contract::resultsNotSavedKey);
    if (notSaved.isValid()) {
        resultsNotShown(tr("The scan could not be saved"), notSaved.toString());
        return;
    }
    presentationTimer_ = scheduler_.after(4.0, [this] { presentResults(); });
}

void ScanFeature::resultsNotShown(const QString &headline, const QString &why)
{
    // The results store still holds the figures of an earlier scan: shown as this one's they would lie.
    qWarning().noquote() << headline + QStringLiteral(", so no results are shown:") << why;
    stopTimers();
    session_.scanUnderWay = false;
    ui::setAnimates(c_.animation, false);
    cb_.showPage(MainPage::Home);
    enableTools(true);
    ui::setText(c_.status, headline);
    ui::setText(c_.subtitle, tr("Why: %1. The figures below are not this scan's.").arg(why));
    const bool automatic = session_.applySender && (session_.popUpAuto || session_.doTAVIOnCloud);
    session_.applySender = false;
    if (automatic)
        cb_.automaticRunEnded(tr("Issues Not Fixed"),
                              tr("The scan could not be saved, so nothing was cleaned: %1.").arg(why));
}

void ScanFeature::partCompleted(Part part)
{
    if (session_.scanSkipped)
        return;
    switch (part) {
    case Part::System:
        systemScanCompleted_ = true;
        break;
    case Part::Browser:
        browserScanCompleted_ = true;
        break;
    case Part::Recents:
        recentsScanCompleted_ = true;
        break;
    }
}

void ScanFeature::skipOnPage()
{
    stopTimers();
    cb_.stopAwaitingAnswer();
    session_.scanSkipped = true;
    session_.scanUnderWay = false;
    cb_.tellEngineSkipped();
    ui::setAnimates(c_.animation, false);
    presentSkipped();
    // An automatic run may have started a new scan from the skipped results: that scan owns the screen.
    if (session_.scanUnderWay)
        return;
    texts_.markSkipped();
    scheduler_.pause(1.0);
    cb_.showPage(MainPage::Home);
    enableTools(true);
}

void ScanFeature::skipRun()
{
    cb_.storeSelection();
    cb_.stopAwaitingAnswer();
    session_.scanSkipped = true;
    session_.scanUnderWay = false;
    ui::setAnimates(c_.animation, false);
    scheduler_.pause(2.0);
    cb_.showPage(MainPage::Home);
    enableTools(true);
    if (session_.doTAVIOnCloud) {
        cb_.storeTransactional(contract::files::keys::ocs, QStringLiteral("3"));
        session_.doTAVIOnCloud = false;
    }
    platform::files::remove(platform::files::dataFile(contract::files::onlineFlag));
    cb_.storeSelection();
}

void ScanFeature::skipPressed()
{
    session_.scanSkipped = true;
}

void ScanFeature::stopTimers()
{
    texts_.stop();
    for (platform::Timer *t : {&manageTimer_, &enhanceTimer_, &recoverTimer_, &skippedOptimizeTimer_}) {
        if (t->isPending())
            t->invalidate();
        *t = {};
    }
}

void ScanFeature::engineStopped()
{
    // The scan is over without results: the window is the user's again, and says so.
    stopTimers();
    presentationTimer_.invalidate();
    session_.scanUnderWay = false;
    session_.applySender = false;
    ui::setAnimates(c_.animation, false);
    cb_.showPage(MainPage::Home);
    enableTools(true);
    ui::setText(c_.status, QT_TR_NOOP("The scan did not finish: the engine stopped. Scan again."));
}

void ScanFeature::showHomePageSoon()
{
    homePageTimer_ = scheduler_.after(2.0, [this] { showHomePage(); });
}

void ScanFeature::showHomePage()
{
    cb_.checkNothingTicked();
    cb_.checkResults();
    cb_.showPage(MainPage::Home);
    if (!((session_.nothingSelected || session_.allValuesZeroOrSkipped) && session_.doTAVIOnCloud))
        return;
    // An online run that found nothing to fix is over.
    cb_.storeTransactional(contract::files::keys::ocs, QStringLiteral("2"));
    platform::files::remove(platform::files::dataFile(contract::files::onlineFlag));
    session_.doTAVIOnCloud = false;
    // Nothing was ticked or nothing needed cleaning: the run fixed nothing.
    cb_.onlineRunEnded(logic::issuesFixedText(0));
}

void ScanFeature::presentResults()
{
    setHidden(c_.extensionBox, true);
    setHidden(c_.binaryBox, true);
    if (session_.scanSkipped)
        return;
    const QString path = cb_.storeFile();
    if (!platform::files::exists(path)) {
        // The engine answered before its file appeared: look again shortly, for a while.
        if (++storeRetries_ <= storeRetryLimit) {
            storeRetryTimer_ = scheduler_.after(storeRetryInterval, [this] { presentResults(); });
        } else {
            qWarning().noquote() << "Results store missing; scan results not shown:" << path;
            storeRetries_ = 0;
            session_.scanUnderWay = false;
            session_.applySender = false; // nothing to fix from; the next scan is the user's own
            // The scan is over: the window is the user's again, and says why nothing is shown.
            ui::setAnimates(c_.animation, false);
            cb_.showPage(MainPage::Home);
            enableTools(true);
            ui::setText(c_.status, QT_TR_NOOP("The scan results could not be read. Scan again."));
        }
        return;
    }
    storeRetries_ = 0;
    if (!cb_.readResults() && QFileInfo(path).size() > 0) {
        // There, but no results the window can read (too large, or damaged): nothing is shown as new.
        resultsNotShown(tr("The scan results could not be read"),
                        tr("the results file is damaged, or larger than 16 MB"));
        return;
    }
    present(Presentation::Scan);
}

void ScanFeature::presentSkipped()
{
    present(Presentation::Skipped);
}

void ScanFeature::presentStored()
{
    const std::optional<platform::Dictionary> stored = cb_.readResults();
    if (!stored || !stored->contains(contract::store::junkFilesSize)) {
        ui::setText(c_.subtitle, QT_TR_NOOP("No scan has run yet"));
        return;
    }
    present(Presentation::Stored);
}

void ScanFeature::storeShown()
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
        {c_.results[InternetIssues], key::internetIssuesCount},
        {c_.results[SystemHistory], key::systemHistoryCount},
        {c_.results[TrashFiles], key::trashFilesCount},
        {c_.results[ApplicationJunk], key::applicationJunksCount},
        {c_.caches, key::cachesCount},
        {c_.cookies, key::cookiesCount},
        {c_.history, key::internetHistoryCount},
        {c_.downloads, key::downloadsHistoryCount},
        {c_.recentApps, key::recAppsCount},
        {c_.recentDocs, key::recDocsCount},
        {c_.recentPlaces, key::recPlacesCount},
        {c_.serverList, key::recServerListCount},
    };
    const bool junkGone = logic::isZeroJunkSize(ui::text(c_.results[JunkFiles]));
    cb_.changeResults([&](platform::Dictionary &store) {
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

void ScanFeature::showLastScanTime()
{
    // The engine writes the time of each scan into its details.
    const auto found = logic::details::read(platform::files::dataFile(contract::files::scanDetails));
    const QDateTime when = found ? QDateTime::fromString(found->time, Qt::ISODate) : QDateTime();
    if (!when.isValid()) {
        ui::setText(c_.subtitle, QT_TR_NOOP("Results of the last scan"));
        return;
    }
    const QDateTime local = when.toLocalTime();
    ui::setText(c_.subtitle,
                tr("Results of the last scan, %1 at %2")
                    .arg(QLocale().toString(local.date(), QLocale::ShortFormat), cb_.timeText(local.time())));
}

void ScanFeature::present(Presentation kind)
{
    const bool skipped = kind == Presentation::Skipped;
    const bool stored = kind == Presentation::Stored; // a later start shows the last scan's figures
    if (!stored)
        session_.scanUnderWay = false;
    session_.savedStock = cb_.readResults();
    cb_.showDetails(); // before the store is written again below, which would make the details look stale
    showLastScanTime();
    cb_.colourResults();

    namespace key = contract::store;
    auto copy = [this](QLabel *field, const QString &key) {
        const QString value = storedText(key);
        if (!value.isNull())
            ui::setText(field, value);
    };
    // The five categories with results.
    for (const CategoryRow &row : c_.rows) {
        copy(row.result, row.resultKey);
        copy(row.countCopy, row.resultKey);
    }
    cb_.showUnits();
    copy(c_.caches, key::cachesCount);
    copy(c_.cookies, key::cookiesCount);
    copy(c_.history, key::internetHistoryCount);
    copy(c_.downloads, key::downloadsHistoryCount);
    copy(c_.recentApps, key::recAppsCount);
    copy(c_.recentDocs, key::recDocsCount);
    copy(c_.recentPlaces, key::recPlacesCount);
    copy(c_.serverList, key::recServerListCount);

    if (session_.savedStock && !stored) {
        session_.savedStock->set(contract::store::doTAVICancelled, contract::store::no);
        platform::plist::writeAtomically(cb_.storeFile(), *session_.savedStock);
    }

    for (QLabel *count : {c_.caches, c_.cookies, c_.history, c_.downloads})
        if (ui::text(count) == QLatin1String("0"))
            ui::setTextColor(count, ui::cleanGreen());

    copy(c_.junkCount, key::junkFilesCount);
    if (stored)
        cb_.showSelection(); // what is stored stays as it is
    else
        cb_.storeSelection();

    for (const CategoryRow &row : c_.rows) {
        const QString shown = ui::text(row.result);
        const bool isJunk = row.index == JunkFiles;
        const bool zero = isJunk ? logic::isZeroJunkSize(shown) : shown == QLatin1String("0");
        if (!zero) {
            setHidden(row.recommendationBox, false);
            ui::setText(row.recommendationLabel, QT_TR_NOOP("Clean"));
            ui::setTextColor(row.result, ui::issueRed());
            ui::setTextColor(row.countCopy, ui::issueRed());
            continue;
        }
        setHidden(row.recommendationBox, true);
        ui::setTextColor(row.result, ui::cleanGreen());
        if (isJunk) {
            ui::setText(row.result, QStringLiteral("0"));
            ui::setText(row.countCopy, QStringLiteral("0"));
        }
        cb_.markNothingToClean(row.index);
    }
    cb_.nameRecommendations();
    cb_.deselectCleanChecks();

    if (skipped)
        skippedOptimizeTimer_ = scheduler_.after(5.0, [this] { cb_.showMark(Mark::Optimize); });
    else if (!stored)
        optimizeTimer_ = scheduler_.after(5.0, [this] { cb_.showMark(Mark::Optimize); });

    session_.internetIssuesLeft =
        logic::saturatedCount(ui::integerValue(ui::text(c_.results[InternetIssues])));
    session_.systemHistoryLeft = logic::saturatedCount(ui::integerValue(ui::text(c_.results[SystemHistory])));

    cb_.showHomeTexts();
    session_.totalissues = totalIssues();
    if (stored)
        return;

    if (session_.applySender) {
        cb_.checkResults();
        cb_.checkTicked();
        if (session_.allValuesZeroOrSkippedWithCB) {
            // Nothing ticked needs cleaning: the automatic run ends here, and an online one is reported
            // here once (the home page that follows must not report it again).
            if (session_.doTAVIOnCloud) {
                cb_.storeTransactional(contract::files::keys::ocs, QStringLiteral("2"));
                session_.doTAVIOnCloud = false;
                removeOnlineTrigger();
                if (!skipped)
                    cb_.onlineRunEnded(logic::issuesFixedText(0));
            }
            session_.popUpAuto = false; // else the next run, even a manual one, shows the scheduled pop-up
            ui::setText(c_.status, QT_TR_NOOP("Do TAVI"));
        } else if (session_.allValuesZeroOrSkipped) {
            start();
            ui::setText(c_.status, QT_TR_NOOP("Do TAVI"));
        } else {
            cb_.fixTicked();
        }
    }

    session_.applySender = false;
    if (!skipped)
        session_.scanSkipped = false;
}

quint64 ScanFeature::totalIssues()
{
    cb_.checkResults();
    cb_.checkTicked();
    if (session_.allValuesZeroOrSkippedWithCB)
        return 0;
    auto value = [](QLabel *field) { return qint64(ui::integerValue(ui::text(field))); };
    auto stored = [this](const QString &key) { return qint64(ui::integerValue(storedText(key))); };
    return logic::issueTotal(value(c_.results[TrashFiles]), value(c_.results[ApplicationJunk]),
                             value(c_.results[SystemHistory]), value(c_.results[InternetIssues]),
                             stored(contract::store::junkFilesCount), stored(contract::store::recPlacesCount),
                             stored(contract::store::recServerListCount));
}
