// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QSet>

class QAbstractButton;
class QWidget;

// Keeps the controls that clean or remove from acting on a key press nobody meant. Such a control is never a
// default button, so Return never presses it; Space presses it only when the user put the focus there (Tab,
// a click, its shortcut). Focus that lands on it by itself, because a page was shown or the control before
// it was hidden or disabled, does not count.
class DeletingControlGuard : public QObject
{
public:
    explicit DeletingControlGuard(QObject *parent);
    ~DeletingControlGuard() override;
    // Every button below root marked in the layout with the property "deletes".
    void guardMarked(QWidget *root);
    bool userFocused(const QObject *control) const { return userFocused_.contains(control); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void guard(QAbstractButton *control);

    QSet<const QObject *> guarded_;
    QSet<const QObject *> userFocused_;
    bool userMovingFocus_ = false; // while a Tab or a click of the user is handled
};
