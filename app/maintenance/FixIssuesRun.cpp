// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/FixIssuesRun.h"

#include "Session.h"
#include "widgets/Widgets.h"
#include "contract/ResultsStore.h"
#include "logic/ScanLogic.h"

#include "platform/Alert.h"
#include "platform/Scheduler.h"

#include <QAbstractButton>
#include <QDebug>
#include <QLabel>

#include <algorithm>
#include <utility>

FixIssuesRun::FixIssuesRun(const Controls &controls, Callbacks callbacks, Session &session,
                           platform::Alert &alert, platform::Scheduler &scheduler)
    : controls_(controls), callbacks_(std::move(callbacks)), session_(session), alert_(alert),
      scheduler_(scheduler)
{
}

void FixIssuesRun::request()
{
    session_.fixIssuesCancelled = false;
    session_.applySender = false;
    callbacks_.prepare();
    // Before a scan of this run the figures shown are an earlier run's: the maintenance scans first.
    if (!callbacks_.scanShown() || session_.allValuesZeroOrSkippedWithCB || session_.allValuesZeroOrSkipped) {
        callbacks_.scan();
        ui::setText(controls_.status, QT_TRANSLATE_NOOP("AppDelegate", "Do TAVI"));
        return;
    }
    fix();
}

bool FixIssuesRun::ticked(Category category) const
{
    return ui::isChecked(controls_.categories[category].box);
}

quint64 FixIssuesRun::issuesInRun() const
{
    const auto field = [this](Category c) {
        return ticked(c) ? qint64(ui::integerValue(ui::text(controls_.categories[c].result))) : 0;
    };
    const bool history = ticked(SystemHistory);
    const auto stored = [this](bool on, const QString &key) { return on ? callbacks_.storedCount(key) : 0; };
    return logic::issueTotal(field(TrashFiles), field(ApplicationJunk), field(SystemHistory),
                             field(InternetIssues),
                             stored(ticked(JunkFiles), contract::store::junkFilesCount),
                             stored(history, contract::store::recPlacesCount),
                             stored(history, contract::store::recServerListCount));
}

int FixIssuesRun::groupWeight(const protocol::Observation &group) const
{
    // A group counts one for each of its categories (the system group three).
    return int(std::count_if(controls_.categories.begin(), controls_.categories.end(),
                             [&](const CategoryControls &c) { return c.group == &group; }));
}

void FixIssuesRun::fix()
{
    qInfo().noquote() << "INSIDE FIX ISSUES";
    // Without the check keys the engine would clean by a stale selection, or not at all.
    if (!callbacks_.storeSelection()) {
        qWarning().noquote() << "Fix issues not started: the selection could not be stored in"
                             << callbacks_.storePath();
        const QString why =
            tr("The selection could not be saved to the results file, so nothing was cleaned. "
               "Scan again and retry.");
        // Nobody may be at the desk for an automatic run: it says so in its pop-up, never in a modal alert
        // that would hold the trigger polls until someone dismisses it.
        if (session_.popUpAuto || session_.doTAVIOnCloud)
            callbacks_.reportRunEnd(tr("Issues Not Fixed"), why);
        else
            alert_.runModal(tr("Issues Not Fixed"), why, {tr("OK")});
        return;
    }
    session_.fixIssuesCancelled = false;
    session_.fixIssuesAwaited = 0;
    begin(issuesInRun());
    callbacks_.showPage();
    // The one-click page as the run starts: a ticked category that a clean since the scan left with nothing
    // reads as the presentation shows one that had nothing.
    callbacks_.showSelection();
    for (int c = 0; c < CategoryCount; ++c) {
        const CategoryControls &controls = controls_.categories[c];
        if (!controls.countCopy)
            continue;
        const QString result = ui::text(controls.result);
        ui::setText(controls.countCopy, result);
        const bool nothing = c == JunkFiles ? logic::isZeroJunkSize(result) : result == QLatin1String("0");
        if (nothing && ui::isChecked(controls.box))
            callbacks_.showNothingLeft(Category(c));
        else
            ui::setTextColor(controls.countCopy, nothing ? ui::cleanGreen() : ui::issueRed());
    }
    // Each group the engine reports is awaited once when one of its categories is ticked; the
    // observations are held before the request so that a quick answer is not lost.
    for (const protocol::Observation *group : controls_.groups) {
        const auto &table = controls_.categories;
        if (std::any_of(table.begin(), table.end(), [&](const CategoryControls &c) {
                return c.group == group && ui::isChecked(c.box);
            })) {
            session_.fixIssuesAwaited += groupWeight(*group);
            callbacks_.awaitGroup(*group);
        }
    }
    callbacks_.showProgress();
    callbacks_.sendRequest();
    // Only binary cutter or extension issues ticked: no group will report, so the run ends now.
    if (session_.fixIssuesAwaited == 0)
        groupReported(0, false);
}

void FixIssuesRun::begin(quint64 issues)
{
    open_ = true;
    stopped_ = false;
    issuesFixed_ = issues;
    // The stop control is disabled and relabelled when a run ends or is cancelled.
    if (stopCaption_.isNull())
        stopCaption_ = ui::text(controls_.stop);
    ui::setText(controls_.stop, stopCaption_);
    controls_.stop->setEnabled(true);
}

void FixIssuesRun::stop(QObject *sender)
{
    if (stopped_)
        return;
    session_.fixIssuesCancelled = true;
    callbacks_.endWait(); // stopped by the user: nothing more is awaited
    callbacks_.storeCancelled();
    callbacks_.closeOverlay(sender);
    showStopped();
    ui::setText(controls_.status, QT_TRANSLATE_NOOP("AppDelegate", "Tavi Maintenance Aborted"));
}

void FixIssuesRun::tellEngine()
{
    qInfo().noquote() << "Do TAVI Cancelled";
    callbacks_.tellEngineStopped();
}

void FixIssuesRun::showStopped()
{
    stopped_ = true;
    ui::setText(controls_.stop, QT_TRANSLATE_NOOP("AppDelegate", "Cancel"));
    ui::setEnabled(controls_.stop, false);
}

void FixIssuesRun::groupCleaned(const protocol::Observation &group)
{
    callbacks_.stopAwaiting(group);
    callbacks_.showGroupCleaned(group);
    // Only the system group's weight is never counted past what is still awaited.
    groupReported(groupWeight(group), &group == controls_.groups[0]);
}

// The overlay closes one second after the last group reported, and the run ends then, whichever group
// that was.
void FixIssuesRun::groupReported(int weight, bool onlyWhenCovered)
{
    if (!onlyWhenCovered || session_.fixIssuesAwaited >= weight)
        session_.fixIssuesAwaited -= weight;
    qInfo().noquote() << "fixIssuesCount" << session_.fixIssuesAwaited;
    if (session_.fixIssuesAwaited == 0) {
        callbacks_.endWait();
        callbacks_.storeFreed();
        scheduler_.after(1.0, [this] { callbacks_.closeOverlay(nullptr); });
        if (open_)
            ended();
    }
}

void FixIssuesRun::ended()
{
    open_ = false;
    callbacks_.progressDone();
    ui::setEnabled(controls_.stop, false);
    for (QLabel *mark : controls_.skipMarks)
        ui::setText(mark, QStringLiteral(" "));
    ui::setText(controls_.stop, QT_TRANSLATE_NOOP("AppDelegate", "Close"));
    stopped_ = false;
    callbacks_.reportRunEnd(fixedText(), QString());
}

void FixIssuesRun::abandon()
{
    open_ = false;
    stopped_ = false;
    ui::setText(controls_.stop, QT_TRANSLATE_NOOP("AppDelegate", "Close"));
}

QString FixIssuesRun::fixedText() const
{
    return logic::issuesFixedText(issuesFixed_);
}
