// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "automation/TriggerFlags.h"
#include "platform/Scheduler.h"

#include <QObject>
#include <QString>

#include <functional>

class PopUps;
class QLabel;
class QWidget;
struct Session;

// The runs the companions ask for: the two trigger polls, the start of a scheduled or an online run (its
// scan, then the fix-issues run) and the report of its end in the pop-ups.
class AutomaticRuns : public QObject
{
    Q_OBJECT
public:
    struct Controls
    {
        QWidget *autoStarted, *onlineStarted, *autoCompleted, *onlineCompleted; // the pop-ups
        QLabel *autoFixedCount, *onlineFixedCount; // the completed pop-ups' "N Issues Fixed"
    };
    struct Calls
    {
        std::function<bool()> windowClosed;     // a scheduled run of a closed window shows no pop-up
        std::function<qint64()> timeDifference; // the schedule's last saved difference, for the log
        std::function<void()> startScan;        // the scan of the run
        std::function<void()> showHome;         // the main window's home page
    };

    AutomaticRuns(const Controls &controls, Session &session, PopUps &popUps, platform::Scheduler &scheduler,
                  Calls calls, QObject *parent = nullptr);

    // The two trigger polls, for the life of the program.
    void startPolls();
    const platform::Timer &onlinePoll() const { return onlinePoll_; }
    void checkScheduledFlag(); // polls the schedule helper's trigger flag
    void checkOnlineFlag();    // polls the online agent's trigger flag
    // Starts the automatic run asked for (scheduled or online): its scan, then the fix-issues run.
    void start();
    // The end of the automatic runs under way, in their completed pop-ups ("OCS" for an online run): what
    // they fixed, or, with a failure, why they fixed nothing. Clears their flags.
    void reportEnd(const QString &countText, const QString &failure = QString());

    TriggerFlags &triggers() { return triggers_; }

private:
    // A scan, or a fix-issues run, has started and not yet ended.
    bool mustWait() const;
    void startScheduled(); // the scheduled trigger's steps once its flag is taken
    void startOnline();

    Controls c_;
    Session &session_;
    PopUps &popUps_;
    platform::Scheduler &scheduler_;
    Calls calls_;
    TriggerFlags triggers_;
    platform::Timer runTimer_; // the pending start; a second trigger joins it
    platform::Timer onlinePoll_, scheduledPoll_;
};
