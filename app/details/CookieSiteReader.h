// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logic/CookieSites.h"
#include "platform/Scheduler.h"

#include <QList>
#include <QObject>
#include <QString>

class QProcess;

// Asks the engine which sites the browsers hold cookies of ("--cookie-sites --json"), without blocking the
// window: the engine runs as a process of its own and is stopped when it takes longer than kLongestWait.
// It reads the cookie stores and changes nothing.
class CookieSiteReader : public QObject
{
    Q_OBJECT
public:
    static constexpr double kLongestWait = 30.0; // seconds

    CookieSiteReader(QString program, platform::Scheduler &scheduler, QObject *parent = nullptr);
    ~CookieSiteReader() override; // stops an engine still reading

    // Starts a read; one still going is stopped first. Ends in exactly one of the signals.
    void start();
    bool isReading() const { return process_ != nullptr; }

signals:
    void sitesRead(const QList<logic::cookiesites::Site> &sites);
    void failed(const QString &why);

private:
    void finished();
    void fail(const QString &why);
    void stop();

    QString program_;
    platform::Scheduler &scheduler_;
    QProcess *process_ = nullptr;
    platform::Timer deadline_;
};
