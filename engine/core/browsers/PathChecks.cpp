#include "engine/core/browsers/PathChecks.h"

#include "engine/core/UniqueFd.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace engine::paths {

namespace {

// Stores are small (databases are opened by SQLite, not read here); refuse anything absurd.
constexpr qint64 kMaxFileSize = 256LL * 1024 * 1024;

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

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

bool isRealDirectoryBelow(const QString &base, const QString &relative)
{
    QString path = base;
    for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        if (!isRealDirectory(path))
            return false;
    }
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
    fd.release(); // closed with the listing
    while (const dirent *entry = readdir(dir)) {
        if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, ".."))
            continue;
        struct stat st;
        if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
            names << QFile::decodeName(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

Read readFile(const QString &path, QByteArray *contents, QString *reason, struct stat *statOut)
{
    const UniqueFd file(
        open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    const int fd = file.get();
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return Read::Missing;
        *reason = errno == ELOOP ? QStringLiteral("is a symbolic link") : errnoText();
        return Read::Refused;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize) {
        *reason = QStringLiteral("not a regular file of a sensible size");
        return Read::Refused;
    }
    contents->clear();
    contents->reserve(qsizetype(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *reason = errnoText();
            return Read::Refused;
        }
        contents->append(buffer, qsizetype(n));
    }
    if (statOut)
        *statOut = st;
    return Read::Ok;
}

} // namespace engine::paths
