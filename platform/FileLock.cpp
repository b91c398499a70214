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

// Keeps programs that change the same dictionary file from overwriting each other's work. The
// constructor tries for an exclusive flock on a separate lock file until the deadline passes, and
// stores the descriptor in fd_ only on success, so an open descriptor in the object means a held
// lock; otherwise error_ says why. updateLocked holds such a lock across its read, change and
// write, and the destructor releases it on every way out.
FileLock::FileLock(const QString &lockPath, int timeoutMs)
{
    const QByteArray name = QFile::encodeName(lockPath);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error_ = QStringLiteral("cannot open its lock file: ") + qt_error_string(errno);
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
        if (errno != EWOULDBLOCK && errno != EINTR) {
            error_ = QStringLiteral("lock not taken: ") + qt_error_string(errno);
            break;
        }
        // Tested after an attempt, so a timeout of 0 still tries the lock once.
        if (deadline.hasExpired()) {
            error_ = QStringLiteral("lock held by another program");
            break;
        }
        QThread::msleep(5);
    }
    ::close(fd);
}

FileLock::~FileLock()
{
    // The lock file stays on disk: if it were removed, one program could hold the old file while
    // another locks a new one of the same name.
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

bool updateLocked(const QString &path, const std::function<bool(Dictionary &)> &change, Missing missing,
                  QString *why)
{
    QString problem;
    const auto fail = [&](const QString &reason) {
        if (why)
            *why = reason;
        else
            qWarning().noquote() << "Not changed:" << path << ":" << reason;
        return false;
    };
    if (why)
        why->clear();
    const FileLock lock(FileLock::lockPathFor(path));
    if (!lock.isLocked())
        return fail(lock.error());
    std::optional<Dictionary> dictionary = readDictionary(path, maxFileSize, &problem);
    if (!dictionary) {
        // An empty problem is what tells a missing file from an unreadable one, so Create cannot
        // replace a file that is there but failed to read.
        if (!problem.isEmpty())
            return fail(problem);
        if (missing == Missing::Skip)
            return false;
        dictionary = Dictionary();
    }
    if (!change(*dictionary))
        return false;
    if (!writeAtomically(path, *dictionary, &problem))
        return fail(problem);
    return true;
}

} // namespace plist
} // namespace platform
