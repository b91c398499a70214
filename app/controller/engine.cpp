// SPDX-License-Identifier: GPL-3.0-or-later
// The engine behind every request: the channel by the protocol's tables, what a request carries, and the
// forwards to the engine link (link/EngineLink).
#include "AppDelegate.h"

#include "contract/ResultsStore.h"
#include "controller/Protocol.h"
#include "details/DetailsFeature.h"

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

void AppDelegate::sendToEngine(const protocol::Request &request, EngineWait wait)
{
    engineLink_->send(request, wait);
}

void AppDelegate::forgetUnheardScan()
{
    engineLink_->forgetUnheardScan();
}

void AppDelegate::endEngineWait(EngineWait wait)
{
    engineLink_->endWait(wait);
}
