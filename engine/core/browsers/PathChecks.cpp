// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/browsers/PathChecks.h"

#include "engine/core/SafeFile.h"
#include "engine/core/UniqueFd.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace engine::paths {

namespace {

// Stores are small (databases are opened by SQLite, not read here); refuse anything absurd.
constexpr qint64 kMaxFileSize = 256LL * 1024 * 1024;

} // namespace

// Leaves *st unset on failure, so callers must test the result before they look at the mode, as
// the && in the two checks below does.
bool lstatPath(const QString &path, struct stat *st)
{
    return lstat(QFile::encodeName(path).constData(), st) == 0;
}

bool isRealDirectory(const QString &path)
{
    struct stat st;
    return lstatPath(path, &st) && S_ISDIR(st.st_mode);
}

bool isRegularFile(const QString &path)
{
    struct stat st;
    return lstatPath(path, &st) && S_ISREG(st.st_mode);
}

// Walks down one component at a time because lstat refuses a link only in the last component of a
// path. For base "/p" and relative "a/b" it checks "/p/a", then "/p/a/b"; a single check of
// "/p/a/b" would pass through a linked "a" unnoticed.
bool isRealDirectoryBelow(const QString &base, const QString &relative)
{
    QString path = base;
    for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        if (!isRealDirectory(path))
            return false;
    }
    // With an empty relative the loop has checked nothing, and this tests base itself.
    return isRealDirectory(path);
}

QStringList realSubfolders(const QString &path)
{
    QStringList names;
    UniqueFd fd(open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd)
        return names;
    DIR *dir = fdopendir(fd.get());
    if (!dir)
        return names;
    // The DIR owns the descriptor from here; without the release, UniqueFd would close it a second
    // time.
    fd.release(); // closed with the listing
    while (const dirent *entry = readdir(dir)) {
        if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, ".."))
            continue;
        struct stat st;
        // Looked up relative to the open folder, so the entries examined belong to the folder that
        // was listed even if its path is renamed meanwhile.
        if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
            names << QFile::decodeName(entry->d_name);
    }
    closedir(dir);
    // readdir promises no order; sorting keeps the result the same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

QStringList linkedFolders(const QString &folder)
{
    QStringList found;
    UniqueFd fd(open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR *listing = fd ? fdopendir(fd.get()) : nullptr;
    if (!listing)
        return found;
    fd.release(); // closed with the listing
    while (const dirent *entry = readdir(listing)) {
        // Some filesystems report DT_UNKNOWN for every entry, so those go on to the stat below
        // instead of being dropped.
        if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
            continue;
        struct stat st;
        // The first call proves the entry is a link, the second follows it and overwrites st with
        // the target's status. A dangling link fails the second call and is left out.
        if (fstatat(dirfd(listing), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) &&
            fstatat(dirfd(listing), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode))
            found << folder + QLatin1Char('/') + QFile::decodeName(entry->d_name);
    }
    closedir(listing);
    return found;
}

// Writes *reason only for Refused, and *contents and *statOut only for Ok; otherwise the caller's
// values stay as they were.
Read readFile(const QString &path, QByteArray *contents, QString *reason, struct stat *statOut)
{
    // One way to read a file that may not be what it claims: the engine's safe reader.
    safefile::Options options;
    options.maxSize = kMaxFileSize;
    safefile::ReadResult file = safefile::read(path, options);
    switch (file.status) {
    case safefile::Status::Missing:
        return Read::Missing;
    case safefile::Status::Refused:
        *reason = file.reason;
        return Read::Refused;
    case safefile::Status::Ok:
        break;
    }
    *contents = std::move(file.bytes);
    if (statOut)
        *statOut = file.st;
    return Read::Ok;
}

} // namespace engine::paths
