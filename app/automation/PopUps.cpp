// SPDX-License-Identifier: GPL-3.0-or-later
#include "automation/PopUps.h"

#include "widgets/Widgets.h"
#include "logic/ScanLogic.h"

#include <QDebug>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QWidget>

// Shows the pop-ups one at a time and takes them down again on a single timer they all share. A
// run's outcome first gets its texts and a matching height, then goes through the same path as a
// plain showing: arm the timer, hide all four, place and raise the one wanted. The event filter
// turns pointer movement over the boxes into one hover flag, which is read only when the timer
// fires. Until trackPointer has been called, that flag is not fed by the boxes.
PopUps::PopUps(Controls controls, platform::Scheduler &scheduler, QObject *parent)
    : QObject(parent), controls_(controls), scheduler_(scheduler)
{
}

void PopUps::trackPointer()
{
    const QList<QPair<QFrame *, int>> areas{{controls_.onlineStartedBox, 1},
                                            {controls_.onlineCompletedBox, 2},
                                            {controls_.autoCompletedBox, 2},
                                            {controls_.autoStartedBox, 2}};
    for (const auto &[box, id] : areas) {
        box->setAttribute(Qt::WA_Hover);
        box->installEventFilter(this);
        trackingAreas_.insert(box, id);
    }
}

bool PopUps::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        const auto it = trackingAreas_.constFind(watched);
        if (it != trackingAreas_.cend()) {
            if (event->type() == QEvent::Enter)
                pointerEntered(it.value());
            else
                pointerLeft();
        }
    }
    // The base filter returns false, so the box still receives the event itself.
    return QObject::eventFilter(watched, event);
}

void PopUps::showAtPlacement(QWidget *popUp)
{
    const bool wasVisible = popUp->isVisible();
    const Qt::WindowFlags flags =
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;
    // Changing window flags hides a visible widget in Qt, so they are set only when one is
    // missing; the isHidden() test below shows the pop-up again after such a change.
    if ((popUp->windowFlags() & flags) != flags)
        popUp->setWindowFlags(popUp->windowFlags() | flags);
    popUp->setAttribute(Qt::WA_ShowWithoutActivating);
    const QScreen *screen = popUp->screen();
    const QSize screenSize = screen ? screen->geometry().size() : QSize(0, 0);
    popUp->move(logic::popUpTopLeft(screenSize, popUp->size()));
    if (!wasVisible || popUp->isHidden())
        popUp->show();
    popUp->raise();
}

void PopUps::present(QWidget *popUp, QLabel *countField, const QString &countText)
{
    // Every showing arms a fresh hide timer in place of the earlier one, which would hide this pop-up early.
    hideTimer_.invalidate();
    hideTimer_ = scheduler_.after(7.0, [this] { hideUnlessPointed(); });
    closeAll();
    if (countField)
        ui::setText(countField, countText);
    showAtPlacement(popUp);
}

void PopUps::presentRunOutcome(QWidget *popUp, QLabel *countField, const QString &countText,
                               const QString &failure)
{
    const bool online = popUp == controls_.onlineCompleted;
    QLabel *title = online ? controls_.onlineCompletedTitle : controls_.autoCompletedTitle;
    QLabel *note = online ? controls_.onlineCompletedNote : controls_.autoCompletedNote;
    // The layout's texts tell of a run that cleaned; a run that could not says why instead.
    if (!layoutNotes_.contains(note))
        layoutNotes_.insert(note, ui::text(note));
    // The window title doubles as the headline of a successful run. The note comes from the copy
    // kept at the first call, because an earlier failure may have overwritten the label.
    if (failure.isEmpty()) {
        ui::setText(title, popUp->windowTitle());
        ui::setText(note, layoutNotes_.value(note));
    } else {
        ui::setText(title, online ? QT_TRANSLATE_NOOP("AppDelegate", "Online maintenance not done")
                                  : QT_TRANSLATE_NOOP("AppDelegate", "Scheduled maintenance not done"));
        ui::setText(note, failure);
    }
    // The height follows the texts, wrapped in the pop-up's own fonts, before it is placed. Every part
    // measures anew (their layouts keep what they measured for the earlier texts).
    ui::setText(countField, countText);
    // Polishing applies the style's fonts first; without it a pop-up not yet shown could be
    // measured in the wrong ones.
    popUp->ensurePolished();
    for (QWidget *part : popUp->findChildren<QWidget *>())
        part->updateGeometry();
    popUp->setFixedHeight(popUp->layout()->totalHeightForWidth(popUp->width()));
    present(popUp, countField, countText);
}

// A pointer resting on a box buys another full 7 s instead of closing on leave: shown at 0 s and
// hovered at 7 s, the pop-up is checked again at 14 s, even if the pointer left at 8 s.
void PopUps::hideUnlessPointed()
{
    hideTimer_.invalidate();
    hideTimer_ = platform::Timer();
    if (mouseHover_) {
        hideTimer_ = scheduler_.after(7.0, [this] { hideUnlessPointed(); });
        return;
    }
    closeAll();
    mouseHover_ = false;
}

// Leaves the timer and the hover flag alone, which lets present() arm the timer before calling
// this.
void PopUps::closeAll()
{
    for (QWidget *popUp :
         {controls_.onlineStarted, controls_.onlineCompleted, controls_.autoStarted, controls_.autoCompleted})
        popUp->hide();
}

void PopUps::pointerEntered(int trackerId)
{
    qInfo("Mouse Entered");
    if (trackerId == 0)
        mainBoxHover();
    mouseHover_ = true;
}

// Only clears the flag; the hiding itself waits for the pending timer.
void PopUps::pointerLeft()
{
    qInfo("Mouse Exited");
    mainBoxNormal();
    mouseHover_ = false;
}

void PopUps::mainBoxHover()
{
    controls_.mainBox->setCursor(Qt::PointingHandCursor);
}

void PopUps::mainBoxNormal()
{
    controls_.mainBox->setLineWidth(0);
}
