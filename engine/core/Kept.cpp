// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/Kept.h"

#include "engine/core/UniqueFd.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace engine {

namespace {

// The folder above path (path as written, links on the way followed): "/a/b" gives "/a".
QByteArray parentOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // A slash at position 0 and no slash at all both give the root, so "/a" yields "/" and not an
    // empty path.
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

} // namespace

KeptPaths::KeptPaths(const QStringList &paths) : paths_(paths)
{
    pathSet_.reserve(paths.size());
    for (const QString &path : paths) {
        pathSet_.insert(path);
        const QByteArray bytes = QFile::encodeName(path);
        struct stat st;
        // A path that cannot be looked up gets no id but stays in pathSet_, so it is still kept by
        // its text.
        if (lstat(bytes.constData(), &st) != 0)
            continue;
        ids_.insert(fileIdOf(st));
        // A kept link keeps what it names too.
        if (S_ISLNK(st.st_mode) && stat(bytes.constData(), &st) == 0)
            ids_.insert(fileIdOf(st));
    }
}

bool KeptPaths::coversText(const QString &path) const
{
    if (pathSet_.isEmpty())
        return false;
    // Climbs one whole component at a time: "/a/b/c" is tried as itself, then "/a/b", "/a" and
    // "/". A kept "/a/b" therefore covers "/a/b/c" but not "/a/bc".
    QString at = path;
    for (;;) {
        if (pathSet_.contains(at))
            return true;
        const qsizetype slash = at.lastIndexOf(QLatin1Char('/'));
        // The root has to end the loop here, since the step below would turn "/" into "/" again
        // forever.
        if (slash < 0 || at == QLatin1String("/"))
            return false;
        at = slash == 0 ? QStringLiteral("/") : at.left(slash);
    }
}

bool KeptPaths::coversFolder(int fd) const
{
    if (ids_.empty())
        return false;
    for (const FileId &id : folderAndAncestors(fd))
        if (ids_.count(id))
            return true;
    return false;
}

bool KeptPaths::covers(const QString &path) const
{
    if (paths_.isEmpty())
        return false;
    if (coversText(path))
        return true;
    if (ids_.empty())
        return false;
    const QByteArray bytes = QFile::encodeName(path);
    struct stat st;
    // Matching by identity also finds a kept file under another hard-linked name, which the text
    // check cannot see.
    if (lstat(bytes.constData(), &st) == 0 && contains(fileIdOf(st)))
        return true;
    if (stat(bytes.constData(), &st) == 0 && contains(fileIdOf(st)))
        return true;
    // The folders above the entry where it is named, and above what it really is.
    QByteArray folders[2] = {parentOf(bytes), {}};
    char real[PATH_MAX];
    // When realpath fails, the second entry stays empty and is skipped; the folder the path is
    // named in is still checked.
    if (realpath(bytes.constData(), real))
        folders[1] = parentOf(QByteArray(real));
    for (const QByteArray &folder : folders) {
        if (folder.isEmpty())
            continue;
        // O_PATH needs no read permission on the folder itself, and a descriptor is what
        // coversFolder() climbs from.
        const UniqueFd fd(open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (fd && coversFolder(fd.get()))
            return true;
    }
    return false;
}

} // namespace engine
