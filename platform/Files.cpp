// SPDX-License-Identifier: GPL-3.0-or-later
#include "Files.h"

#include "contract/DataFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::files {

// Builds the paths of the program's per-user data and performs small file operations, reporting
// failure through return values. The path helpers build on the generic data location and neither
// create nor check anything. stamp identifies what sits at a path, and readBounded reads a whole
// file under a size cap, judging its kind and size both before and after the open. The remaining
// functions are thin wrappers around single system or Qt calls.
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
    // lstat looks at a link itself, so a change to the file that a link names does not show in the
    // stamp.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileStamp{quint64(st.st_dev), quint64(st.st_ino),
                     qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::optional<QByteArray> readBounded(const QString &path, qint64 maxBytes, QString *why)
{
    const auto refuse = [why](const QString &reason) -> std::optional<QByteArray> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    if (why)
        why->clear();
    // Examined before the open (opening a device can have effects of its own), and the file opened judged
    // again.
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    const auto judge = [&]() -> QString {
        if (!S_ISREG(st.st_mode))
            return QStringLiteral("not a regular file");
        if (st.st_size > maxBytes)
            return QStringLiteral("larger than ") + capText(maxBytes);
        return {};
    };
    // ENOENT gives no value and leaves why empty, which is how a caller tells a missing file from
    // a refused one. The open below repeats the test because the file can vanish in between.
    if (::stat(native.constData(), &st) != 0)
        return errno == ENOENT ? std::nullopt : refuse(qt_error_string(errno));
    if (const QString problem = judge(); !problem.isEmpty())
        return refuse(problem);
    // O_NONBLOCK keeps a FIFO put here since the check from stalling the open, and O_NOCTTY keeps
    // a terminal from becoming the controlling one.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? std::nullopt : refuse(qt_error_string(errno));
    QFile file;
    // Once this succeeds, file owns fd and closes it on every return; only a failed open leaves it
    // to be closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(file.errorString());
    }
    if (::fstat(fd, &st) != 0)
        return refuse(qt_error_string(errno));
    if (const QString problem = judge(); !problem.isEmpty())
        return refuse(problem);
    // The buffer follows the file's size, not the cap (a read of the cap reserves all of it); a file growing
    // while it is read must not outgrow the cap either.
    QByteArray data;
    // Asks for one byte more than expected, to notice growth. With a size of 100 and a cap of
    // 1000, the first read wants 101 and gets 100; the next wants 901, gets nothing and ends the
    // loop. A growing file stops at 1001 bytes, just enough to show that it is over the cap.
    for (qint64 want = qMin(qint64(st.st_size), maxBytes) + 1; data.size() <= maxBytes;
         want = qMin(qint64(64 * 1024), maxBytes + 1 - data.size())) {
        const QByteArray part = file.read(want);
        if (part.isEmpty())
            break;
        data += part;
    }
    if (data.size() > maxBytes)
        return refuse(QStringLiteral("larger than ") + capText(maxBytes));
    // An empty read ends the loop both at the end of the file and on an error; this tells the two
    // apart, so a partial read is not returned as the whole.
    if (file.error() != QFileDevice::NoError)
        return refuse(file.errorString());
    return data;
}

QString capText(qint64 bytes)
{
    return bytes >= 1024 * 1024 ? QStringLiteral("%1 MB").arg(bytes / (1024 * 1024))
                                : QStringLiteral("%1 KB").arg(bytes / 1024);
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
