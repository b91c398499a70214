// SPDX-License-Identifier: GPL-3.0-or-later
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {
const char *const kVariables[] = {"HOME",           "XDG_DATA_HOME",      "XDG_CONFIG_HOME",
                                  "XDG_CACHE_HOME", "XDG_STATE_HOME",     "XDG_RUNTIME_DIR_FOR_TESTS",
                                  "XDG_DATA_DIRS",  "XDG_CURRENT_DESKTOP"};

// Removes what the folder dirfd holds, by the names' bytes (QDir cannot remove a name that is not valid
// text), opening folders made unreadable on purpose; links are removed, never followed, and another file
// system mounted inside is not entered.
void removeContents(int dirfd)
{
    struct stat self;
    if (fstat(dirfd, &self) != 0) {
        close(dirfd);
        return;
    }
    DIR *listing = fdopendir(dirfd);
    if (!listing) {
        close(dirfd);
        return;
    }
    while (const dirent *entry = readdir(listing)) {
        const char *name = entry->d_name;
        if (!std::strcmp(name, ".") || !std::strcmp(name, ".."))
            continue;
        struct stat st;
        if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (st.st_dev != self.st_dev)
                continue;
            fchmodat(dirfd, name, 0700, 0);
            const int child = openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                removeContents(child);
            unlinkat(dirfd, name, AT_REMOVEDIR);
        } else {
            unlinkat(dirfd, name, 0);
        }
    }
    closedir(listing);
}
} // namespace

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
    // Leave nothing unremovable behind (tests make folders unreadable and names that are not text).
    const QByteArray root = QFile::encodeName(dir_.path());
    chmod(root.constData(), 0700);
    const int fd = open(root.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
        removeContents(fd);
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
