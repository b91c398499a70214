// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Scheduler.h"

#include <QHash>
#include <QObject>
#include <QString>

class QFrame;
class QLabel;
class QWidget;

// The four pop-ups of automatic runs: where they show, how long, and that a pointer over one keeps it.
class PopUps : public QObject
{
    Q_OBJECT
public:
    struct Controls
    {
        QWidget *onlineStarted, *onlineCompleted, *autoStarted, *autoCompleted;
        QFrame *onlineStartedBox, *onlineCompletedBox, *autoStartedBox, *autoCompletedBox;
        QLabel *onlineCompletedTitle, *onlineCompletedNote, *autoCompletedTitle, *autoCompletedNote;
        QFrame *mainBox; // the home page's box, whose cursor follows the pointer over a pop-up
    };

    PopUps(Controls controls, platform::Scheduler &scheduler, QObject *parent = nullptr);

    // Hovering a pop-up's box is heard from here on.
    void trackPointer();
    // Borderless at the lower right of its screen, in front, not key.
    void showAtPlacement(QWidget *popUp);
    // Shows one pop-up (its count field filled first) in place of the others, with the 7 s hide timer.
    void present(QWidget *popUp, QLabel *countField = nullptr, const QString &countText = QString());
    // A completed pop-up with what the run fixed, or, with a failure, why it fixed nothing.
    void presentRunOutcome(QWidget *popUp, QLabel *countField, const QString &countText,
                           const QString &failure);
    // The hide timer's end: every pop-up goes unless the pointer rests on one.
    void hideUnlessPointed();
    void closeAll();
    void pointerEntered(int trackerId);
    void pointerLeft();
    void forgetPointer() { mouseHover_ = false; }
    void mainBoxHover();
    void mainBoxNormal();

    bool pointerOver() const { return mouseHover_; }
    bool hidePending() const { return hideTimer_.isPending(); }

private:
    bool eventFilter(QObject *watched, QEvent *event) override;

    Controls controls_;
    platform::Scheduler &scheduler_;
    platform::Timer hideTimer_;
    bool mouseHover_ = false;
    QHash<QObject *, int> trackingAreas_;  // box -> tracker id
    QHash<QLabel *, QString> layoutNotes_; // the completed pop-ups' own notes
};
