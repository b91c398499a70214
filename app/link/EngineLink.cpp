// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/EngineLink.h"

#include "platform/Workspace.h"

#include <QDebug>

namespace {
constexpr double kAppearTimeout = 60; // an engine that takes longer is not coming
} // namespace

EngineLink::EngineLink(platform::Workspace &workspace, platform::Scheduler &scheduler,
                       const QString &engineIdentifier, Hooks hooks, QObject *parent)
    : QObject(parent), workspace_(workspace), scheduler_(scheduler), engine_(engineIdentifier),
      hooks_(std::move(hooks))
{
}

EngineLink::~EngineLink() = default;

bool EngineLink::engineRunning() const
{
    return workspace_.isRunning(engine_);
}

void EngineLink::watchEngineName()
{
    if (nameWatch_)
        return;
    nameWatch_ = workspace_.watchApplication(engine_, [this](bool running) {
        scheduler_.after(0, [this, running] { engineNameChanged(running); });
    });
}

void EngineLink::engineNameChanged(bool running)
{
    if (running) {
        if (!waits_.isEmpty())
            seenDuringWait_ = true;
        if (appearTimer_.isPending())
            engineAppeared();
    } else if (seenDuringWait_ && !waits_.isEmpty()) {
        // The engine's name is the only sign of it: gone while an answer is awaited, the answer never comes.
        seenDuringWait_ = false;
        qWarning().noquote() << "The engine went away while its answer was awaited";
        unheard_.clear();
        stopWatchingForEngine();
        emit waitsLost(waits_, QStringLiteral(QT_TRANSLATE_NOOP(
                                   "AppDelegate", "The cleaning engine stopped before it had finished.")));
    }
}

void EngineLink::send(const protocol::Request &request, EngineWait wait)
{
    watchEngineName(); // before the engine is asked about: no appearance falls between the two
    beginWait(wait);
    const bool listening = engineRunning();
    // Taken now: once the engine is up the run's flags may have moved on.
    const QVariantMap more = hooks_.keys(request);
    if (listening || wait == EngineWait::Scan)
        hooks_.post(request, more);
    if (listening)
        return;
    unheard_.append({&request, more, wait});
    hooks_.startEngine();
    if (!appearTimer_.isPending())
        watchForEngine();
}

void EngineLink::watchForEngine()
{
    appearTimer_ = scheduler_.after(kAppearTimeout, [this] {
        if (engineRunning()) {
            engineAppeared();
        } else {
            stopWatchingForEngine();
            qWarning().noquote() << "Engine did not appear; its requests are not repeated";
            // A scan waits as it always has (it can be skipped); a clean that never started says so.
            unheard_.clear();
            QSet<EngineWait> cleans = waits_;
            cleans.remove(EngineWait::Scan);
            emit waitsLost(cleans, QStringLiteral(QT_TRANSLATE_NOOP(
                                       "AppDelegate", "The cleaning engine could not be started, "
                                                      "so nothing was cleaned.")));
        }
    });
}

void EngineLink::engineAppeared()
{
    stopWatchingForEngine();
    const auto requests = std::exchange(unheard_, {});
    qInfo().noquote() << "Engine appeared;" << requests.size() << "request(s) sent again";
    for (const Unheard &unheard : requests)
        hooks_.post(*unheard.request, unheard.keys);
}

void EngineLink::stopWatchingForEngine()
{
    appearTimer_.invalidate();
    appearTimer_ = {};
}

void EngineLink::forgetUnheardScan()
{
    unheard_.removeIf([](const Unheard &unheard) { return unheard.wait == EngineWait::Scan; });
    if (unheard_.isEmpty())
        stopWatchingForEngine();
}

void EngineLink::beginWait(EngineWait wait)
{
    watchEngineName();
    waits_.insert(wait);
    if (engineRunning())
        seenDuringWait_ = true;
}

void EngineLink::endWait(EngineWait wait)
{
    waits_.remove(wait);
    if (waits_.isEmpty())
        seenDuringWait_ = false;
}
