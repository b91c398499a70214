// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects what the code under test logs, for as long as it lives.
class LogCapture
{
public:
    LogCapture() : previous_(qInstallMessageHandler(&LogCapture::record)) { lines().clear(); }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // The lines that contain text.
    QStringList with(const QString &text) const { return lines().filter(text); }
    QString all() const { return lines().join(QLatin1Char('\n')); }

private:
    static QStringList &lines()
    {
        static QStringList collected;
        return collected;
    }
    static void record(QtMsgType, const QMessageLogContext &, const QString &message) { lines() << message; }
    QtMessageHandler previous_;
};
