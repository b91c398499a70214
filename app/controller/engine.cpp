// SPDX-License-Identifier: GPL-3.0-or-later
// The engine behind every request: started when nobody holds its name, the request said again once it is
// up, and the waits for its answers said lost (engineWaitsLost) when it goes away or never comes.
#include "AppDelegate.h"

#include "contract/Identifiers.h"
#include "contract/ResultsStore.h"
#include "controller/Protocol.h"
#include "details/DetailsFeature.h"
#include "platform/Workspace.h"
#include <QDebug>

namespace {

constexpr double kAppearTimeout = 60; // an engine that takes longer is not coming

} // namespace

// The engine channel by the protocol's tables.
void AppDelegate::postRequest(const protocol::Request &request, const QVariantMap &more)
{
    postRequest(QString::fromLatin1(request.name), QString::fromLatin1(request.object), more);
}

void AppDelegate::observe(const protocol::Observation &observation)
{
    if (!center)
        center = &services_.distributed;
    center->addObserver(
        this, QString::fromLatin1(observation.handler), QString::fromLatin1(observation.name),
        QString::fromLatin1(observation.object),
        [this, deliver = observation.deliver](const platform::Notification &n) { deliver(*this, n); });
}

void AppDelegate::stopObserving(const protocol::Observation &observation)
{
    stopObserving(QString::fromLatin1(observation.handler), QString::fromLatin1(observation.name),
                  QString::fromLatin1(observation.object));
}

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
        emit engineWaitsLost(
            engineWaits, QStringLiteral(QT_TR_NOOP("The cleaning engine stopped before it had finished.")));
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
            emit engineWaitsLost(cleans,
                                 QStringLiteral(QT_TR_NOOP("The cleaning engine could not be started, so "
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
