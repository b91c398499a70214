// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QSocketNotifier;

// Tells when the wall clock was set or the machine woke from sleep, so the schedule is looked at at once
// rather than at the next minute.
class ClockWatch : public QObject
{
    Q_OBJECT
public:
    explicit ClockWatch(QObject *parent = nullptr);
    ~ClockWatch() override;

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void prepareForSleep(bool sleeping);

private:
    void armClockChange();
    int timerFd_ = -1;
    QSocketNotifier *notifier_ = nullptr;
};
