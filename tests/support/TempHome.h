// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

// A fresh home for one test: HOME and the XDG folders point into a temporary folder for the lifetime of
// the object, and are restored afterwards. No test reads or writes the real home.
class TempHome
{
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    QString root() const { return dir_.path(); }
    QString home() const { return home_; }
    QString dataHome() const { return home_ + "/.local/share"; }
    QString configHome() const { return home_ + "/.config"; }
    QString cacheHome() const { return home_ + "/.cache"; }
    // Stand-ins for /tmp, /var/tmp and /var/crash, for code that takes them as parameters.
    QString tmp() const { return dir_.path() + "/tmp"; }
    QString varTmp() const { return dir_.path() + "/var/tmp"; }
    QString varCrash() const { return dir_.path() + "/var/crash"; }
    // $XDG_DATA_DIRS: one folder of the test's own, empty at first ("applications" holds desktop entries).
    QString dataDirs() const { return dir_.path() + "/share"; }
    QString dataDirectory() const { return dataHome() + "/Kalu Software/Kalu TAVI"; }
    QString resultsStore() const { return dataDirectory() + "/plist.plist"; }

    // Writes a file (creating its folders) and returns its full path. A relative path is taken from home().
    QString write(const QString &path, const QByteArray &contents = {}) const;
    QString mkdir(const QString &path) const;
    QString absolute(const QString &path) const;

private:
    QTemporaryDir dir_;
    QString home_;
    QHash<QByteArray, QByteArray> saved_;
    QList<QByteArray> unset_;
};
