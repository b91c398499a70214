// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace platform {

// A modal alert. The program's implementation is a message box (in the front end, which links Widgets);
// tests use the recording fake.
class Alert
{
public:
    virtual ~Alert() = default;
    // Shows the alert and returns the index of the button pressed. Timers and notification deliveries wait
    // meanwhile.
    virtual int runModal(const QString &title, const QString &message, const QStringList &buttons) = 0;
};

class RecordingAlert : public Alert
{
public:
    struct Shown
    {
        QString title, message;
        QStringList buttons;
    };
    int runModal(const QString &title, const QString &message, const QStringList &buttons) override
    {
        shown << Shown{title, message, buttons};
        return 0;
    }
    QList<Shown> shown;
};

} // namespace platform
