// SPDX-License-Identifier: GPL-3.0-or-later
// The engine behind every request: started when nobody holds its name, the request said again once it is
// up, and the waits for its answers ended, with a word, when it goes away.
#include "AppDelegate.h"
#include "maintenance/FixIssuesRun.h"

#include "Protocol.h"
#include "widgets/Widgets.h"
#include "contract/Identifiers.h"
#include "contract/ResultsStore.h"
#include "details/DetailsFeature.h"
#include "platform/Alert.h"
#include "platform/Workspace.h"
#include "scan/ScanFeature.h"

#include <QAbstractButton>
#include <QDebug>
#include <QLabel>

#include <memory>

namespace {

constexpr double kAppearTimeout = 60; // an engine that takes longer is not coming

// Marked for translation; the log keeps the English.
const char *waitName(AppDelegate::EngineWait wait)
{
    switch (wait) {
    case AppDelegate::EngineWait::Scan:
        return QT_TRANSLATE_NOOP("AppDelegate", "the scan");
    case AppDelegate::EngineWait::JunkClean:
        return QT_TRANSLATE_NOOP("AppDelegate", "the junk files clean");
    case AppDelegate::EngineWait::TrashClean:
        return QT_TRANSLATE_NOOP("AppDelegate", "the trash clean");
    case AppDelegate::EngineWait::AppJunkClean:
        return QT_TRANSLATE_NOOP("AppDelegate", "the application junk clean");
    case AppDelegate::EngineWait::InternetClean:
        return QT_TRANSLATE_NOOP("AppDelegate", "the internet issues clean");
    case AppDelegate::EngineWait::HistoryClean:
        return QT_TRANSLATE_NOOP("AppDelegate", "the system history clean");
    case AppDelegate::EngineWait::FixIssues:
        return QT_TRANSLATE_NOOP("AppDelegate", "Fix Issues");
    }
    return "";
}

} // namespace

bool AppDelegate::engineRunning() const
{
    return services_.workspace.isRunning(contract::engine.identifier);
}

QVariantMap AppDelegate::requestKeys(const protocol::Request &request) const
{
    namespace keys = contract::requestKeys;
    const bool scan = &request == &protocol::scan;
    const bool clean = !scan && &request != &protocol::scanSkipped && &request != &protocol::doTAVICancel;
    QVariantMap more;
    if ((scan || &request == &protocol::plugin) && inAutomaticRun()) {
        more.insert(keys::automatic, QString(contract::store::yes));
        more.insert(keys::olderThanDays, QString::number(trashAgeRuleDays()));
    } else if (clean && details().shownScanOlderThanDays() > 0 &&
               (&request == &protocol::plugin || &request == &protocol::trashClean)) {
        // The pages show an automatic run's count of the trash: a clean the user starts from it removes no
        // more than it counted. A scan of the user's own counts the whole trash again.
        more.insert(keys::olderThanDays, QString::number(details().shownScanOlderThanDays()));
    }
    if (clean && !details().shownScanStarted().isEmpty())
        more.insert(keys::scanStarted, details().shownScanStarted());
    return more;
}

void AppDelegate::watchEngineName()
{
    if (engineNameWatch)
        return;
    engineNameWatch = services_.workspace.watchApplication(contract::engine.identifier, [this](bool running) {
        scheduler().after(0, [this, running] { engineNameChanged(running); });
    });
}

void AppDelegate::engineNameChanged(bool running)
{
    if (running) {
        if (!engineWaits.isEmpty())
            engineSeenDuringWait = true;
        if (engineWatchTimer.isPending())
            engineAppeared();
    } else if (engineSeenDuringWait && !engineWaits.isEmpty()) {
        // The engine's name is the only sign of it: gone while an answer is awaited, the answer never comes.
        engineSeenDuringWait = false;
        qWarning().noquote() << "The engine went away while its answer was awaited";
        unheardRequests.clear();
        stopWatchingForEngine();
        endEngineWaits(engineWaits,
                       QStringLiteral(QT_TR_NOOP("The cleaning engine stopped before it had finished.")));
    }
}

void AppDelegate::sendToEngine(const protocol::Request &request, EngineWait wait)
{
    watchEngineName(); // before the engine is asked about: no appearance falls between the two
    beginEngineWait(wait);
    const bool listening = engineRunning();
    // Taken now: once the engine is up the run's flags may have moved on.
    const QVariantMap more = requestKeys(request);
    // A scan heard twice does no harm; a clean must not run twice, so it waits for the engine to be up.
    if (listening || &request == &protocol::scan)
        postRequest(request, more);
    if (listening)
        return;
    unheardRequests.append({&request, more});
    launchSuiteProgram(PrivacyCleanerPath, platform::LaunchWithoutActivation);
    if (!engineWatchTimer.isPending())
        watchForEngine();
}

void AppDelegate::watchForEngine()
{
    engineWatchTimer = scheduler().after(kAppearTimeout, [this] {
        if (engineRunning()) {
            engineAppeared();
        } else {
            stopWatchingForEngine();
            qWarning().noquote() << "Engine did not appear; its requests are not repeated";
            // A scan waits as it always has (it can be skipped); a clean that never started says so.
            unheardRequests.clear();
            QSet<EngineWait> cleans = engineWaits;
            cleans.remove(EngineWait::Scan);
            endEngineWaits(cleans, QStringLiteral(QT_TR_NOOP("The cleaning engine could not be started, so "
                                                             "nothing was cleaned.")));
        }
    });
}

void AppDelegate::engineAppeared()
{
    stopWatchingForEngine();
    const auto requests = std::exchange(unheardRequests, {});
    qInfo().noquote() << "Engine appeared;" << requests.size() << "request(s) sent again";
    for (const auto &[request, more] : requests)
        postRequest(*request, more);
}

void AppDelegate::stopWatchingForEngine()
{
    engineWatchTimer.invalidate();
    engineWatchTimer = {};
}

void AppDelegate::forgetUnheardScan()
{
    unheardRequests.removeIf([](const auto &unheard) { return unheard.first == &protocol::scan; });
    if (unheardRequests.isEmpty())
        stopWatchingForEngine();
}

void AppDelegate::beginEngineWait(EngineWait wait)
{
    watchEngineName();
    engineWaits.insert(wait);
    if (engineRunning())
        engineSeenDuringWait = true;
}

void AppDelegate::endEngineWait(EngineWait wait)
{
    engineWaits.remove(wait);
    if (engineWaits.isEmpty())
        engineSeenDuringWait = false;
}

void AppDelegate::endEngineWaits(QSet<EngineWait> waits, const QString &why)
{
    if (waits.isEmpty())
        return;
    QStringList unfinished;
    for (const EngineWait wait :
         {EngineWait::Scan, EngineWait::FixIssues, EngineWait::JunkClean, EngineWait::TrashClean,
          EngineWait::AppJunkClean, EngineWait::InternetClean, EngineWait::HistoryClean}) {
        if (!waits.contains(wait))
            continue;
        unfinished << QString::fromLatin1(waitName(wait));
        endEngineWait(wait);
        releaseWait(wait);
    }
    qWarning().noquote() << "Not finished:" << unfinished.join(QStringLiteral(", ")) << "-" << why;
    QStringList names;
    for (const QString &name : unfinished)
        names << tr(name.toLatin1().constData());
    const QString what =
        names.size() == 1 ? names.first()
                          : tr("%1 and %2").arg(names.mid(0, names.size() - 1).join(tr(", ")), names.last());
    const QString message =
        tr("%1 What it removed until then is gone; the rest is still there. Not finished: %2. Try again: the "
           "engine is started again.")
            .arg(tr(why.toUtf8().constData()), what);
    // Nobody may be at the desk for an automatic run: its pop-up says so.
    if (session.popUpAuto || session.doTAVIOnCloud) {
        if (waits.contains(EngineWait::Scan) || waits.contains(EngineWait::FixIssues)) {
            reportAutomaticRunEnd(tr("Issues Not Fixed"), message);
            return;
        }
    }
    if (waits.contains(EngineWait::Scan) && waits.size() == 1)
        return; // the home page says it
    services_.alert.runModal(waits.contains(EngineWait::Scan) && !waits.contains(EngineWait::FixIssues) &&
                                     unfinished.size() == 1
                                 ? tr("Scan Not Finished")
                                 : tr("Clean Not Finished"),
                             message, {tr("OK")});
}

void AppDelegate::releaseWait(EngineWait wait)
{
    switch (wait) {
    case EngineWait::Scan:
        scan_->engineStopped();
        break;
    case EngineWait::FixIssues:
        for (const protocol::Observation *group :
             {&protocol::systemCleanCompleted, &protocol::browserCleanCompleted,
              &protocol::recentsCleanCompleted})
            stopObserving(*group);
        session.fixIssuesAwaited = 0;
        fixIssuesRun_->abandon();
        closeTab(nullptr);
        break;
    case EngineWait::HistoryClean:
        historyCleanAbandoned();
        break;
    case EngineWait::JunkClean:
    case EngineWait::TrashClean:
    case EngineWait::InternetClean:
    case EngineWait::AppJunkClean:
        releaseCleanControl(wait);
        break;
    }
}
