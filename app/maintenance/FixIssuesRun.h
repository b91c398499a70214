// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one-click run's own state and its stop control: whether a run is open, how many issues it fixes, and
// whether the user stopped it.

#include <QList>
#include <QString>

class QAbstractButton;
class QLabel;

class FixIssuesRun
{
public:
    struct Controls
    {
        QAbstractButton *stop = nullptr; // the progress page's stop control
        QList<QLabel *> skipMarks;       // the one-click page's, of the categories the engine cleans
    };

    explicit FixIssuesRun(const Controls &controls);

    // A run starts that fixes `issues`: every new run can be stopped again, under the control's own
    // caption.
    void begin(quint64 issues);
    bool isOpen() const { return open_; }
    // The user stopped the run; a stopped run cannot be stopped again. Told by the control's caption
    // ("Cancel", the source, not its translation), as it always was.
    bool stopped() const;
    void showStopped();
    // The run is over; the controls show it once the progress is finished.
    void close();
    void showEnded();
    // The engine went away during the run: it ends without an answer.
    void abandon();
    // "N Issues Fixed", for the pop-ups of an automatic run.
    QString fixedText() const;

private:
    Controls controls_;
    bool open_ = false;
    quint64 issuesFixed_ = 0;
    QString stopCaption_; // the stop control's caption before the first run
};
