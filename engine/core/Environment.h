#pragma once

#include <QString>

#include <sys/types.h>

namespace engine {

// Where the engine looks. Built from the process environment in the programs; tests build their own
// with a temporary home and stand-ins for the system folders.
struct Environment
{
    QString home;
    QString dataHome;   // $XDG_DATA_HOME or ~/.local/share
    QString configHome; // $XDG_CONFIG_HOME or ~/.config
    QString cacheHome;  // $XDG_CACHE_HOME or ~/.cache
    QString tmp = QStringLiteral("/tmp");
    QString varTmp = QStringLiteral("/var/tmp");
    QString varCrash = QStringLiteral("/var/crash");
    // For the per-volume trashes; empty: only the home trash.
    QString mountsFile = QStringLiteral("/proc/self/mounts");
    uid_t uid = 0;
    // The moment old temporary files are measured from; 0: the clock. A change time cannot be set back,
    // so tests move this forward instead.
    qint64 now = 0;

    // The front end's data directory and results store under dataHome.
    QString dataDirectory() const { return dataHome + QStringLiteral("/Kalu Software/Kalu TAVI"); }
    QString resultsStorePath() const { return dataDirectory() + QStringLiteral("/plist.plist"); }

    static Environment fromProcess();
    // For tests: everything below home, system folders given explicitly, no volume trashes.
    static Environment forHome(const QString &home, const QString &tmp, const QString &varTmp,
                               const QString &varCrash);
};

} // namespace engine
