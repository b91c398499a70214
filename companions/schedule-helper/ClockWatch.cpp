// SPDX-License-Identifier: GPL-3.0-or-later
#include "ClockWatch.h"

#include <QDBusConnection>
#include <QDebug>
#include <QSocketNotifier>

#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

ClockWatch::ClockWatch(QObject *parent) : QObject(parent)
{
    armClockChange();
    // logind announces sleep and wake on the system bus; without it the minute check still notices.
    QDBusConnection::systemBus().connect(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
        SLOT(prepareForSleep(bool)));
}

ClockWatch::~ClockWatch()
{
    if (timerFd_ >= 0)
        ::close(timerFd_);
}

void ClockWatch::armClockChange()
{
    // A realtime timer far in the future that the kernel cancels whenever the clock is set.
    if (timerFd_ < 0) {
        timerFd_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (timerFd_ < 0)
            return;
        notifier_ = new QSocketNotifier(timerFd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] {
            quint64 expirations = 0;
            const ssize_t n = ::read(timerFd_, &expirations, sizeof expirations);
            Q_UNUSED(n) // ECANCELED is the news: the clock was set
            armClockChange();
            Q_EMIT changed();
        });
    }
    itimerspec far{};
    far.it_value.tv_sec = std::time(nullptr) + 10 * 365 * 24 * 3600L;
    ::timerfd_settime(timerFd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &far, nullptr);
}

void ClockWatch::prepareForSleep(bool sleeping)
{
    if (!sleeping)
        Q_EMIT changed();
}
