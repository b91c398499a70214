// SPDX-License-Identifier: GPL-3.0-or-later
#include "Files.h"

#include "contract/DataFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::files {

QString applicationSupportFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString makerFolder()
{
    return applicationSupportFolder() + QStringLiteral("/Kalu Software");
}

QString dataDirectory()
{
    return applicationSupportFolder() + QStringLiteral("/Kalu Software/Kalu TAVI");
}

QString resultsStorePath()
{
    return dataFile(contract::files::resultsStore);
}

QString dataFile(const QString &name)
{
    return dataDirectory() + QLatin1Char('/') + name;
}

std::optional<FileStamp> stamp(const QString &path)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileStamp{quint64(st.st_dev), quint64(st.st_ino),
                     qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool exists(const QString &path)
{
    return QFileInfo::exists(path);
}

bool isDirectory(const QString &path)
{
    return QFileInfo(path).isDir();
}

bool createFolder(const QString &path)
{
    return QDir().mkdir(path);
}

bool createFolderPath(const QString &path)
{
    return QDir().mkpath(path) && isDirectory(path);
}

bool createEmptyFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool remove(const QString &path)
{
    return QFile::remove(path);
}

} // namespace platform::files
