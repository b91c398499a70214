// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileLock.h"

#include "contract/DataFiles.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

FileLock::FileLock(const QString &lockPath, int timeoutMs)
{
    const QByteArray name = QFile::encodeName(lockPath);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        qWarning().noquote() << "Cannot open lock file" << lockPath << ":" << qt_error_string(errno);
        return;
    }
    // Writers hold the lock for one read and one write; a short wait is enough, and a program that
    // keeps it longer must not freeze the window.
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return;
        }
        if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired())
            break;
        QThread::msleep(5);
    }
    qWarning().noquote() << "Lock not taken:" << lockPath;
    ::close(fd);
}

FileLock::~FileLock()
{
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
}

QString FileLock::lockPathFor(const QString &file)
{
    return file + QString(contract::files::lockSuffix);
}

namespace plist {

bool updateLocked(const QString &path, const std::function<bool(Dictionary &)> &change, Missing missing)
{
    const FileLock lock(FileLock::lockPathFor(path));
    if (!lock.isLocked())
        return false;
    std::optional<Dictionary> dictionary = readDictionary(path);
    if (!dictionary) {
        if (missing == Missing::Skip || QFile::exists(path))
            return false;
        dictionary = Dictionary();
    }
    if (!change(*dictionary))
        return false;
    return writeAtomically(path, *dictionary);
}

} // namespace plist
} // namespace platform
