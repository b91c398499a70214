// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "contract/DataFiles.h"
#include "engine/core/Kept.h"
#include "engine/core/Walker.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <memory>

namespace engine {

// A folder that no target may be, hold or lie in, with how a report names it ("one of your own folders
// (Documents)").
struct NamedFolder
{
    QString path;
    QString label;
};

// Where the engine looks. Built from the process environment in the programs; tests build their own
// with a temporary home and stand-ins for the system folders.
struct Environment
{
    QString home;
    QString dataHome;   // $XDG_DATA_HOME or ~/.local/share
    QString configHome; // $XDG_CONFIG_HOME or ~/.config
    QString cacheHome;  // $XDG_CACHE_HOME or ~/.cache
    QString stateHome;  // $XDG_STATE_HOME or ~/.local/state: never cleaned, protected
    QString tmp = QStringLiteral("/tmp");
    QString varTmp = QStringLiteral("/var/tmp");
    QString varCrash = QStringLiteral("/var/crash");
    // For the per-volume trashes; empty: only the home trash.
    QString mountsFile = QStringLiteral("/proc/self/mounts");
    uid_t uid = 0;
    // The moment old temporary files are measured from; 0: the clock. A change time cannot be set back,
    // so tests move this forward instead.
    qint64 now = 0;

    // The keep-list, where the window writes it too (platform/KeepList).
    QString keepListFile;
    // How busy the disks are, for automatic runs to wait while they are (/proc/pressure/io).
    QString pressureFile = QStringLiteral("/proc/pressure/io");
    // How much the disks read, for the same (/proc/diskstats).
    QString diskStatsFile = QStringLiteral("/proc/diskstats");
    // The public suffix list, to group cookies by the site they belong to; empty: none (a suffix is the
    // last label).
    QString publicSuffixFile = QStringLiteral("/usr/share/publicsuffix/public_suffix_list.dat");
    // The XDG values the process was given (absolute ones), used or refused: the programs that read them
    // keep their data there, so those folders are protected wherever they are.
    QList<QPair<QByteArray, QString>> xdgValues; // variable, value

    // The keep-list's paths for one run: the history files and folders there are neither read for a
    // count nor rewritten.
    std::shared_ptr<const KeptPaths> kept;
    bool keeps(const QString &path) const { return kept && kept->covers(path); }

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

    // The user's own folders (Desktop, Documents, ... as user-dirs.dirs names them, or the usual names) and
    // the folders of keys, secrets and programs (~/.ssh, ~/.gnupg, ~/.pki, ~/.password-store, the
    // keyrings, ~/.local/bin): no target is, holds or lies in one, and no walk enters one.
    QList<NamedFolder> userFolders() const;

    // How a folder at path is opened: inside the home from the home (as the system gives it), every
    // component below without following a link; elsewhere below the longest XDG home it lies in (that home
    // without following a link at its last component), or from its own parent folder.
    RootPath rootPath(const QByteArray &path) const;
    RootPath rootPath(const QString &path) const;
    // The rules a folder of the user's is checked with: owned by the user.
    RootRules userRules(const WalkHook *hook = nullptr) const;

    // The account's home from the user database, taken when HOME is unusable.
    static QByteArray accountHome(uid_t uid);
    // `accountHome` looks the account's home up (tests hand in a temporary folder of theirs).
    static Environment fromProcess(QByteArray (*accountHome)(uid_t) = &Environment::accountHome);
    // For tests: everything below home, system folders given explicitly, no volume trashes.
    static Environment forHome(const QString &home, const QString &tmp, const QString &varTmp,
                               const QString &varCrash);
};

// Why value may not be the XDG home that env would use it for (empty when it may): it must be an absolute
// path that survives being read as text, a real folder (inside the home reached without a link) owned by the
// user, not shared by every user, not a system folder, not the home or a folder above it, and none of
// others, nor hold one or lie inside one.
QString xdgFolderRefusal(const Environment &env, const QByteArray &value, const QList<NamedFolder> &others);

// Whether the folder with these ancestors (folderAndAncestors) is a system folder (/usr, /etc, ... or one
// inside them) that does not lie in the home.
bool isSystemFolder(const std::vector<FileId> &folderAndAbove, FileId home);

} // namespace engine
