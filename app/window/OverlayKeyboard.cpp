// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/OverlayKeyboard.h"

#include <QApplication>
#include <QEvent>
#include <QStackedWidget>
#include <QWidget>
#include <QWindow>

namespace {

bool takesTheKeyboard(const QWidget *w)
{
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisible() && w->isEnabled() &&
           !w->property("deletes").toBool();
}

} // namespace

OverlayKeyboard::OverlayKeyboard(QWidget *mainWindow, QStackedWidget *mainPages, QWidget *overlay,
                                 QStackedWidget *pages, QWidget *closeControl)
    : QObject(overlay), main_(mainWindow), mainPages_(mainPages), overlay_(overlay), pages_(pages),
      close_(closeControl)
{
    overlay_->installEventFilter(this);
    main_->installEventFilter(this);
    connect(pages_, &QStackedWidget::currentChanged, this, &OverlayKeyboard::pageShown);
}

QWidget *OverlayKeyboard::firstControl() const
{
    // The focus chain follows reading order; the header with its close control is the window's frame.
    QWidget *page = pages_->currentWidget();
    for (QWidget *w = overlay_->nextInFocusChain(); page && w != overlay_; w = w->nextInFocusChain())
        if (page->isAncestorOf(w) && takesTheKeyboard(w))
            return w;
    return close_;
}

bool OverlayKeyboard::userWorksInTheWindow() const
{
    const QWidget *active = QApplication::activeWindow();
    return active && (active == main_ || active == overlay_);
}

void OverlayKeyboard::opened()
{
    if (QWidget *focus = main_->focusWidget(); focus && focus != main_)
        opener_ = focus;
    else
        opener_ = nullptr;
    // Sent before the window is mapped: whether the desktop is to give it the keyboard. Qt hands the
    // attribute to the platform window only when it creates it; the platform reads this property at
    // every show.
    const bool take = userWorksInTheWindow();
    overlay_->setAttribute(Qt::WA_ShowWithoutActivating, !take);
    if (QWindow *window = overlay_->windowHandle())
        window->setProperty("_q_showWithoutActivating", !take);
    if (!take)
        return;
    firstControl()->setFocus(Qt::OtherFocusReason);
    overlay_->activateWindow();
    hasKeyboard_ = true;
}

void OverlayKeyboard::closed()
{
    const bool hadKeyboard = hasKeyboard_;
    hasKeyboard_ = false;
    // Back where it was; a control that went meanwhile leaves the focus on the page shown.
    QWidget *back = opener_ && opener_->isVisible() && opener_->isEnabled() ? opener_.data()
                                                                            : mainPages_->currentWidget();
    opener_ = nullptr;
    if (!back || !main_->isVisible())
        return;
    // The window moves the focus back as switching windows does, so a control that cleans acts on Space
    // again only if the user had moved the focus to it.
    back->setFocus(Qt::ActiveWindowFocusReason);
    if (hadKeyboard)
        main_->activateWindow();
}

void OverlayKeyboard::pageShown()
{
    // Another page in the open overlay (the recommendations lead to a clean page): its first control.
    if (overlay_->isVisible() && hasKeyboard_)
        firstControl()->setFocus(Qt::OtherFocusReason);
}

bool OverlayKeyboard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == overlay_) {
        switch (event->type()) {
        case QEvent::Show:
            if (!event->spontaneous())
                opened();
            break;
        case QEvent::Hide:
            if (!event->spontaneous())
                closed();
            break;
        case QEvent::WindowActivate:
            hasKeyboard_ = true;
            break;
        case QEvent::WindowDeactivate:
            // The user went to another window while the overlay shows; a hide unmaps it before it loses
            // the keyboard, and gives the keyboard back.
            if (overlay_->testAttribute(Qt::WA_Mapped))
                hasKeyboard_ = false;
            break;
        default:
            break;
        }
    } else if (watched == main_ && event->type() == QEvent::WindowActivate && overlay_->isVisible()) {
        // The main window is covered: what the user types goes to the page over it.
        overlay_->activateWindow();
    }
    return false;
}
