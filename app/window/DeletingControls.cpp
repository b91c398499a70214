// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/DeletingControls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace {

// Tells by key code alone whether a key could press a focused button; modifiers are not looked at.
bool pressesAButton(const QKeyEvent *key)
{
    switch (key->key()) {
    case Qt::Key_Space:
    case Qt::Key_Select:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        return false;
    }
}

} // namespace

DeletingControlGuard::DeletingControlGuard(QObject *parent) : QObject(parent)
{
    // Application-wide: the Tab or the click that moves the focus reaches other widgets first.
    qApp->installEventFilter(this);
}

DeletingControlGuard::~DeletingControlGuard()
{
    // The application object may already be gone when the guard is destroyed.
    if (qApp)
        qApp->removeEventFilter(this);
}

void DeletingControlGuard::guardMarked(QWidget *root)
{
    // Covers only descendants that exist at the time of the call; a button created later needs
    // another call.
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>())
        if (button->property("deletes").toBool())
            guard(button);
}

void DeletingControlGuard::guard(QAbstractButton *control)
{
    if (auto *push = qobject_cast<QPushButton *>(control)) {
        push->setAutoDefault(false);
        push->setDefault(false);
    }
    guarded_.insert(control);
    // The sets hold bare pointers, so an entry must go with its control, or a new object at the
    // same address would count as guarded.
    connect(control, &QObject::destroyed, this, [this, control] {
        guarded_.remove(control);
        userFocused_.remove(control);
    });
}

// Sees the application's events before their receivers do. Focus events only update userFocused_
// and pass on; returning true for a key swallows it.
bool DeletingControlGuard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // An unhandled key press travels up the parents and comes through here again; the
            // check queues a single reset for it.
            if (!userMovingFocus_) {
                userMovingFocus_ = true;
                // Over once this key has been handled.
                QMetaObject::invokeMethod(
                    this, [this] { userMovingFocus_ = false; }, Qt::QueuedConnection);
            }
        }
        // A guarded button focused with OtherFocusReason is not in userFocused_, so Space stops
        // here; once the user has tabbed to it, Space passes.
        return guarded_.contains(watched) && !userFocused_.contains(watched) && pressesAButton(key);
    }
    case QEvent::KeyRelease:
        // Qt buttons click when Space is released, so the release is held back under the same
        // condition as the press.
        return guarded_.contains(watched) && !userFocused_.contains(watched) &&
               pressesAButton(static_cast<QKeyEvent *>(event));
    case QEvent::FocusIn: {
        if (!guarded_.contains(watched))
            return false;
        switch (static_cast<QFocusEvent *>(event)->reason()) {
        case Qt::MouseFocusReason:
        case Qt::ShortcutFocusReason:
            userFocused_.insert(watched);
            break;
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
            // Tab also moves the focus on when the focused control is hidden or disabled.
            if (userMovingFocus_)
                userFocused_.insert(watched);
            else
                userFocused_.remove(watched);
            break;
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
            break; // back in its window: as it was
        default:
            userFocused_.remove(watched);
            break;
        }
        return false;
    }
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Switching windows or opening a popup keeps the entry, which the matching FocusIn then
        // leaves unchanged.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            userFocused_.remove(watched);
        return false;
    }
    default:
        return false;
    }
}
