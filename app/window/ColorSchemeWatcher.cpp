// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/ColorSchemeWatcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

ColorSchemeWatcher::ColorSchemeWatcher(platform::AppearancePortal *portal, QObject *parent)
    : QObject(parent), portal_(portal)
{
    if (portal_)
        connect(portal_, &platform::AppearancePortal::preferenceChanged, this, &ColorSchemeWatcher::update);
    // A platform theme that changes its palette tells the application.
    QCoreApplication::instance()->installEventFilter(this);
    // Gives update() a scheme to compare with, so it emits here only if the portal states the
    // other one. Nobody can be connected yet; the owner reads scheme() after construction.
    scheme_ = theme::schemeOfPalette(QGuiApplication::palette());
    update();
}

bool ColorSchemeWatcher::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application object sees the events of other objects too, hence the test of
    // the receiver.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        update();
    return false;
}

void ColorSchemeWatcher::update()
{
    using Preference = platform::AppearancePortal::Preference;
    const Preference stated = portal_ ? portal_->preference() : Preference::None;
    // A stated preference beats the palette: with Light stated, a dark palette changes nothing.
    const theme::Scheme scheme = stated == Preference::Dark ? theme::Scheme::Dark
                                 : stated == Preference::Light
                                     ? theme::Scheme::Light
                                     : theme::schemeOfPalette(QGuiApplication::palette());
    if (scheme == scheme_)
        return;
    // Stored before the signal, so slots that call scheme() get the new value.
    scheme_ = scheme;
    emit changed(scheme_);
}
