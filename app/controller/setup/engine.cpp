// SPDX-License-Identifier: GPL-3.0-or-later
// The engine link, and what the areas do when the engine goes away, or never comes, while they wait for
// its answer.
#include "AppDelegate.h"
#include "contract/Identifiers.h"
#include "controller/Protocol.h"
#include "maintenance/FixIssuesRun.h"
#include "platform/Alert.h"
#include "platform/Workspace.h"
#include "scan/ScanFeature.h"
#include <QDebug>

namespace {

// Marked for translation; the log keeps the English.
const char *waitName(AppDelegate::EngineWait wait)
{
    // Without a default branch a compiler can warn when a new EngineWait has no name here.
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

// The link is given its way out as hooks: posting a request, finding a request's keys, and
// launching the program at PrivacyCleanerPath without activating it. Its way back is waitsLost,
// which ends in endEngineWaits.
void AppDelegate::setUpEngineLink()
{
    engineLink_ = std::make_unique<EngineLink>(
        services_.workspace, scheduler(), contract::engine.identifier,
        EngineLink::Hooks{
            [this](const protocol::Request &request, const QVariantMap &more) { postRequest(request, more); },
            [this](const protocol::Request &request) { return requestKeys(request); },
            [this] { launchSuiteProgram(PrivacyCleanerPath, platform::LaunchWithoutActivation); }});
    connect(engineLink_.get(), &EngineLink::waitsLost, this, &AppDelegate::endEngineWaits);
}

// Ends the lost waits one by one, then tells the user once, in one message that names them all.
void AppDelegate::endEngineWaits(QSet<EngineWait> waits, const QString &why)
{
    if (waits.isEmpty())
        return;
    QStringList unfinished;
    // A QSet has no order of its own, so this list fixes the order of the names. A lost set of
    // TrashClean and Scan reads "the scan", then "the trash clean". A new EngineWait has to be
    // added here too: if it were lost alone, no name would be collected and names.last() below
    // would have nothing to return.
    for (const EngineWait wait :
         {EngineWait::Scan, EngineWait::FixIssues, EngineWait::JunkClean, EngineWait::TrashClean,
          EngineWait::AppJunkClean, EngineWait::InternetClean, EngineWait::HistoryClean}) {
        if (!waits.contains(wait))
            continue;
        // The English name is kept for the log line; the translated names are made from it
        // afterwards.
        unfinished << QString::fromLatin1(waitName(wait));
        endEngineWait(wait);
        releaseWait(wait);
    }
    qWarning().noquote() << "Not finished:" << unfinished.join(QStringLiteral(", ")) << "-" << why;
    QStringList names;
    for (const QString &name : unfinished)
        names << tr(name.toLatin1().constData());
    // One name stands alone. Three names A, B and C become "A, B and C": the first two are joined
    // by commas and the last is set apart.
    const QString what =
        names.size() == 1 ? names.first()
                          : tr("%1 and %2").arg(names.mid(0, names.size() - 1).join(tr(", ")), names.last());
    // The English reason serves as the key for its own translation, so it has to match a marked
    // text exactly. Both values go into one arg call, so a "%2" inside the reason is not taken for
    // a placeholder.
    const QString message =
        tr("%1 What it removed until then is gone; the rest is still there. Not finished: %2. Try again: the "
           "engine is started again.")
            .arg(tr(why.toUtf8().constData()), what);
    // Nobody may be at the desk for an automatic run: its pop-up says so.
    if (session.popUpAuto || session.doTAVIOnCloud) {
        // When an automatic or online run loses only category cleans, it falls through to the
        // alert below.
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

// Hands one lost wait to the area that was waiting, so that area can leave its waiting state. The
// four category cleans that share a case are told apart by the wait passed on.
void AppDelegate::releaseWait(EngineWait wait)
{
    switch (wait) {
    case EngineWait::Scan:
        scan_->engineStopped();
        break;
    case EngineWait::FixIssues:
        // The three group answers are no longer listened for before the run is abandoned, so a
        // late one does not reach a run that has ended. They are stopped whether or not they had
        // already come.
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
