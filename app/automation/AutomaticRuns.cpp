// SPDX-License-Identifier: GPL-3.0-or-later
#include "automation/AutomaticRuns.h"

#include "Session.h"
#include "automation/AgentFiles.h"
#include "automation/PopUps.h"
#include "contract/DataFiles.h"

#include "platform/Files.h"

#include <QDebug>

using namespace platform;

AutomaticRuns::AutomaticRuns(const Controls &controls, Session &session, PopUps &popUps, Scheduler &scheduler,
                             Calls calls, QObject *parent)
    : QObject(parent), c_(controls), session_(session), popUps_(popUps), scheduler_(scheduler),
      calls_(std::move(calls)), triggers_(scheduler, [this] { return mustWait(); })
{
}

void AutomaticRuns::startPolls()
{
    onlinePoll_ = scheduler_.every(5.0, [this] { checkOnlineFlag(); });
    scheduledPoll_ = scheduler_.every(1.0, [this] { checkScheduledFlag(); });
}

void AutomaticRuns::start()
{
    // A negative difference only says that the time of day last saved had passed when it was saved: the
    // helper decides when a schedule is due, and online runs have nothing to do with it.
    if (const qint64 difference = calls_.timeDifference(); difference < 0)
        qInfo("Timer Started at Time Difference=%lli", static_cast<long long>(difference));
    if (session_.popUpAuto || session_.doTAVIOnCloud) {
        session_.applySender = true;
        calls_.startScan();
    }
}

bool AutomaticRuns::mustWait() const
{
    return session_.scanUnderWay || (session_.fixIssuesAwaited > 0 && !session_.fixIssuesCancelled);
}

void AutomaticRuns::checkScheduledFlag()
{
    if (!triggers_.take(files::dataFile(contract::files::autoScheduleFlag)))
        return;
    startScheduled();
    // Both flags at once make one run.
    if (triggers_.take(files::dataFile(contract::files::onlineFlag)))
        startOnline();
}

void AutomaticRuns::checkOnlineFlag()
{
    if (!files::isDirectory(files::dataDirectory()))
        files::createFolderPath(files::dataDirectory());
    if (!triggers_.take(files::dataFile(contract::files::onlineFlag)))
        return;
    startOnline();
    if (triggers_.take(files::dataFile(contract::files::autoScheduleFlag)))
        startScheduled();
}

void AutomaticRuns::startScheduled()
{
    triggers_.consume(files::dataFile(contract::files::autoScheduleFlag));
    session_.applySender = true;
    session_.popUpAuto = true;
    qInfo("Suspense revealed");
    // A trigger joins the start that another one left pending.
    if (!runTimer_.isPending())
        runTimer_ = scheduler_.after(2.0, [this] { start(); });
    if (calls_.windowClosed())
        return;
    popUps_.present(c_.autoStarted);
}

void AutomaticRuns::startOnline()
{
    session_.applySender = true;
    session_.doTAVIOnCloud = true;
    if (!runTimer_.isPending())
        runTimer_ = scheduler_.after(0.5, [this] { start(); });
    popUps_.present(c_.onlineStarted);
    triggers_.consume(files::dataFile(contract::files::onlineFlag));
}

void AutomaticRuns::reportEnd(const QString &countText, const QString &failure)
{
    // Online first: when both kinds of run end together, the scheduled pop-up replaces the online one.
    if (session_.doTAVIOnCloud) {
        agentfiles::storeTransactionalValue(contract::files::keys::ocs, QStringLiteral("2"));
        files::remove(files::dataFile(contract::files::onlineFlag));
        popUps_.presentRunOutcome(c_.onlineCompleted, c_.onlineFixedCount, countText, failure);
        session_.doTAVIOnCloud = false;
    }
    if (session_.popUpAuto) {
        popUps_.presentRunOutcome(c_.autoCompleted, c_.autoFixedCount, countText, failure);
        session_.popUpAuto = false;
        calls_.showHome();
    }
}
