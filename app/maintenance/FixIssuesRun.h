// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one-click run: what it asks the engine to clean, the groups it waits for, its stop control and its
// end. The scan, the selection, the clean panels and the engine channel are the controller's: the run
// calls them through the callbacks it is given.

#include "logic/Category.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

#include <array>
#include <functional>

class QAbstractButton;
class QLabel;
class QObject;
struct Session;

namespace platform {
class Alert;
class Scheduler;
} // namespace platform

namespace protocol {
struct Observation;
} // namespace protocol

class FixIssuesRun
{
    // The window's texts share the controller's translation context.
    Q_DECLARE_TR_FUNCTIONS(AppDelegate)
public:
    struct CategoryControls
    {
        QAbstractButton *box = nullptr;               // its one-click selection box
        QLabel *result = nullptr;                     // the home page's result
        QLabel *countCopy = nullptr;                  // the one-click page's copy; null if it has none
        const protocol::Observation *group = nullptr; // the engine's group that cleans it; null if none
    };
    struct Controls
    {
        QAbstractButton *stop = nullptr; // the progress page's stop control
        QList<QLabel *> skipMarks;       // the one-click page's, of the categories the engine cleans
        QLabel *status = nullptr;        // the home page's status line
        std::array<CategoryControls, CategoryCount> categories{};
        // The engine's groups in the order they are awaited, the system group (its three categories)
        // first.
        std::array<const protocol::Observation *, 3> groups{};
    };
    struct Callbacks
    {
        // A run is asked for: the selection's checks are recomputed (into the session) and an earlier
        // skipped scan is forgotten.
        std::function<void()> prepare;
        std::function<bool()> scanShown; // the pages show a scan of this session
        std::function<void()> scan;
        std::function<bool()> storeSelection; // the check keys the engine cleans by; false if not stored
        std::function<QString()> storePath;   // the results store, for the log
        std::function<qint64(const QString &key)> storedCount; // a count of the results shown
        // The end of the automatic runs under way, in their pop-ups: what they fixed, or why not.
        std::function<void(const QString &countText, const QString &failure)> reportRunEnd;
        std::function<void()> showPage;                // the one-click page in the overlay
        std::function<void()> showSelection;           // its status labels
        std::function<void(Category)> showNothingLeft; // a ticked category with nothing left to clean
        // The group's report heard, or no longer.
        std::function<void(const protocol::Observation &)> awaitGroup, stopAwaiting;
        std::function<void()> showProgress;
        std::function<void()> sendRequest; // the run asked of the engine, waited on
        std::function<void()> endWait;
        // A group reported: the clean panels it changed are shown.
        std::function<void(const protocol::Observation &)> showGroupCleaned;
        std::function<void()> storeFreed;   // the freed line and the results shown, stored
        std::function<void()> progressDone; // every item of the one-click progress is done
        std::function<void(QObject *sender)> closeOverlay;
        std::function<void()> storeCancelled; // the results shown and stored say the run was stopped
        std::function<void()> tellEngineStopped;
    };

    FixIssuesRun(const Controls &controls, Callbacks callbacks, Session &session, platform::Alert &alert,
                 platform::Scheduler &scheduler);

    // The home page's action: a scan first when the pages show none this run could fix from, the run
    // otherwise.
    void request();
    // The run of the ticked categories, from the results shown.
    void fix();
    // The stop control's press, in two parts: the window's (nothing once stopped) and the engine's.
    void stop(QObject *sender);
    void tellEngine();
    // The engine's group finished cleaning.
    void groupCleaned(const protocol::Observation &group);

    bool isOpen() const { return open_; }
    // The user stopped the run; a stopped run cannot be stopped again, whatever its control reads.
    bool stopped() const { return stopped_; }
    void showStopped();
    // The engine went away during the run: it ends without an answer.
    void abandon();
    // "N Issues Fixed", for the pop-ups of an automatic run.
    QString fixedText() const;

private:
    // A run starts that fixes `issues`: every new run can be stopped again, under the control's own
    // caption.
    void begin(quint64 issues);
    // The issues of the ticked categories, for "N Issues Fixed".
    quint64 issuesInRun() const;
    bool ticked(Category category) const;
    int groupWeight(const protocol::Observation &group) const;
    // Counts a group's weight off the run; the run ends once nothing more is awaited.
    void groupReported(int weight, bool onlyWhenCovered);
    // Finishes the one-click page and reports an automatic run; once per run.
    void ended();

    Controls controls_;
    Callbacks callbacks_;
    Session &session_;
    platform::Alert &alert_;
    platform::Scheduler &scheduler_;
    bool open_ = false;
    bool stopped_ = false; // shown by the stop control's "Cancel"
    quint64 issuesFixed_ = 0;
    QString stopCaption_; // the stop control's caption before the first run
};
