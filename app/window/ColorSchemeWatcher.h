// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/Theme.h"

#include "platform/AppearancePortal.h"

#include <QObject>

// Which colour scheme the windows follow: the one the desktop states through its settings portal, or,
// where it states none, the one of the platform theme's palette. Tells each change while the program runs.
class ColorSchemeWatcher : public QObject
{
    Q_OBJECT
public:
    explicit ColorSchemeWatcher(platform::AppearancePortal *portal = nullptr, QObject *parent = nullptr);

    theme::Scheme scheme() const { return scheme_; }

signals:
    void changed(theme::Scheme scheme);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();

    platform::AppearancePortal *portal_;
    theme::Scheme scheme_ = theme::Scheme::Light;
};
