// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "contract/DataFiles.h"
#include "engine/core/Walker.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace engine {

// Whether path is one of folders or lies below one.
bool liesIn(const QString &path, const QStringList &folders);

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

    // The keep-list's paths for one run: the history files and folders there are neither read for a
    // count nor rewritten.
    QStringList kept;
    bool keeps(const QString &path) const { return liesIn(path, kept); }

    // Why no home is looked at (a HOME that is no usable folder); every item reports it as skipped.
    QString homeRefusal;
    // An XDG value refused, with the reason and the default used instead, keyed by the variable's name.
    QList<QPair<QByteArray, QString>> refusedXdg;

    // The front end's data directory and results store under dataHome.
    QString dataDirectory() const { return dataHome + QStringLiteral("/Kalu Software/Kalu TAVI"); }
    QString resultsStorePath() const
    {
        return dataDirectory() + QLatin1Char('/') + contract::files::resultsStore;
    }

    // How a folder at path is opened: below the longest of the home's folders it lies in (the home itself
    // as the system gives it, the XDG homes without following a link at their last component), every
    // component below without following a link.
    RootPath rootPath(const QByteArray &path) const;
    RootPath rootPath(const QString &path) const;
    // The rules a folder of the user's is checked with: owned by the user.
    RootRules userRules(const WalkHook *hook = nullptr) const;

    static Environment fromProcess();
    // For tests: everything below home, system folders given explicitly, no volume trashes.
    static Environment forHome(const QString &home, const QString &tmp, const QString &varTmp,
                               const QString &varCrash);
};

// Why an XDG base folder may not be used (empty when it may): it must be an absolute path that survives
// being read as text, a real folder owned by the user, not a system folder, not the home or a folder above
// it, and not one of the user's own folders (Desktop, Documents, ...) or a folder holding one.
QString xdgFolderRefusal(const QByteArray &value, const QString &home, uid_t uid,
                         const QByteArray &configHome);

} // namespace engine
