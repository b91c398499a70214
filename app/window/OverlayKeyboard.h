// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>

class QStackedWidget;
class QWidget;

// The keyboard of the overlay window, which covers the main window while it shows a detail page. Shown
// while the user works in the window, it takes the keyboard: the first control of its page in reading
// order has the focus, never one that cleans or removes (the layout's property "deletes"), and Tab goes
// round its own controls. The main window, covered, passes the keyboard on to it. Closed, it gives the
// focus back to the control that had it when it opened. Shown while the user works elsewhere (an
// automatic run), it takes nothing: a key press meant for another program never reaches it.
class OverlayKeyboard : public QObject
{
public:
    OverlayKeyboard(QWidget *mainWindow, QStackedWidget *mainPages, QWidget *overlay, QStackedWidget *pages,
                    QWidget *closeControl);

    // The first control of the page shown that the keyboard may land on; the overlay's close control when
    // the page has none.
    QWidget *firstControl() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool userWorksInTheWindow() const;
    void opened();
    void closed();
    void pageShown();

    QWidget *main_;
    QStackedWidget *mainPages_;
    QWidget *overlay_;
    QStackedWidget *pages_;
    QWidget *close_;
    QPointer<QWidget> opener_; // had the focus in the main window when the overlay opened
    bool hasKeyboard_ = false;
};
