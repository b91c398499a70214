// SPDX-License-Identifier: GPL-3.0-or-later
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const char *const kVariables[] = {"HOME",           "XDG_DATA_HOME",      "XDG_CONFIG_HOME",
                                  "XDG_CACHE_HOME", "XDG_STATE_HOME",     "XDG_RUNTIME_DIR_FOR_TESTS",
                                  "XDG_DATA_DIRS",  "XDG_CURRENT_DESKTOP"};
}

TempHome::TempHome()
{
    home_ = dir_.path() + "/home";
    for (const char *name : kVariables) {
        if (qEnvironmentVariableIsSet(name))
            saved_.insert(name, qgetenv(name));
        else
            unset_ << name;
    }
    QDir().mkpath(home_);
    for (const QString &d : {dataHome(), configHome(), cacheHome(), tmp(), varTmp(), varCrash(), dataDirs()})
        QDir().mkpath(d);
    qputenv("HOME", home_.toUtf8());
    qputenv("XDG_DATA_HOME", dataHome().toUtf8());
    qputenv("XDG_CONFIG_HOME", configHome().toUtf8());
    qputenv("XDG_CACHE_HOME", cacheHome().toUtf8());
    qputenv("XDG_STATE_HOME", (home_ + "/.local/state").toUtf8());
    // The desktop's installed applications are the test's own, none unless it adds some.
    qputenv("XDG_DATA_DIRS", dataDirs().toUtf8());
    qunsetenv("XDG_CURRENT_DESKTOP");
    QStandardPaths::setTestModeEnabled(false);
}

TempHome::~TempHome()
{
    for (auto it = saved_.cbegin(); it != saved_.cend(); ++it)
        qputenv(it.key().constData(), it.value());
    for (const QByteArray &name : unset_)
        qunsetenv(name.constData());
    // Leave nothing unremovable behind (tests make folders unreadable on purpose).
    QDir(dir_.path()).removeRecursively();
}

QString TempHome::absolute(const QString &path) const
{
    return QFileInfo(path).isAbsolute() ? path : home_ + "/" + path;
}

QString TempHome::write(const QString &path, const QByteArray &contents) const
{
    const QString full = absolute(path);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(contents);
    return full;
}

QString TempHome::mkdir(const QString &path) const
{
    const QString full = absolute(path);
    QDir().mkpath(full);
    return full;
}
