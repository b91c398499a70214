// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/SafeFile.h"

#include "engine/core/UniqueFd.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace engine::safefile {

namespace {

// Reads files under checks and rewrites them by renaming a finished temporary file over the name.
// read() judges an entry before opening it and again through the descriptor, then copies it up to
// the size cap; its failures pass through refused(), which drops bytes already read but keeps the
// stat, while an absent file stays Missing. replace() expects the stat of an earlier read and uses
// sameFile() to see whether the entry has changed since. The error texts come from errno, so they
// must be taken before another call can overwrite it.
ReadResult refused(ReadResult r, Refusal refusal, const QString &reason)
{
    r.status = Status::Refused;
    r.refusal = refusal;
    r.reason = reason;
    r.bytes.clear();
    return r;
}

// readlinkat does not terminate the text, so its length comes from n, and a target longer than the
// buffer is cut. If the link cannot be read, the plain sentence is used.
QString linkText(int dirfd, const char *name)
{
    char target[4096];
    const ssize_t n = readlinkat(dirfd, name, target, sizeof target - 1);
    if (n < 0)
        return QStringLiteral("is a symbolic link");
    return QStringLiteral("is a symbolic link to ") + QFile::decodeName(QByteArray(target, qsizetype(n)));
}

// Called only for an entry that is not a regular file, which is why that kind has no branch here.
QString kindText(mode_t mode)
{
    const char *kind = S_ISDIR(mode)                    ? "a folder"
                       : S_ISFIFO(mode)                 ? "a FIFO"
                       : S_ISSOCK(mode)                 ? "a socket"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                                                        : "something else";
    return QStringLiteral("is %1, not a regular file").arg(QLatin1String(kind));
}

// Why st cannot be read as the file asked for; empty when it can.
std::optional<std::pair<Refusal, QString>> objection(const struct stat &st, const Options &o)
{
    // The type is judged first, since link count and size matter only for a regular file.
    if (!S_ISREG(st.st_mode))
        return std::pair{Refusal::NotRegular, kindText(st.st_mode)};
    if (o.singleLink && st.st_nlink > 1)
        return std::pair{Refusal::MultiplyLinked,
                         QStringLiteral("has %1 hard links, so rewriting it would change the others too")
                             .arg(st.st_nlink)};
    // A file of exactly maxSize passes. The text gives the cap in whole megabytes: the default
    // reads "64 MB".
    if (st.st_size > o.maxSize)
        return std::pair{Refusal::TooLarge,
                         QStringLiteral("is larger than %1 MB").arg(o.maxSize / (1024 * 1024))};
    return std::nullopt;
}

// Device and inode tell whether it is still the same file; size and modification time, down to the
// nanosecond, tell whether it was rewritten in place.
bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT) &&
           a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Returns false with errno still set by write, for the caller to report.
bool writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // write may take only a part: of 10000 bytes it may accept 4096, and the loop goes on with
        // the other 5904.
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

ReadResult read(int dirfd, const char *name, const Options &options)
{
    ReadResult r;
    // Examined before it is opened: opening a device or a FIFO can block or have effects of its own.
    if (fstatat(dirfd, name, &r.st, options.followLink ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
        // r still has its initial status Missing here, so an absent file is not reported as a
        // refusal.
        if (errno == ENOENT || errno == ENOTDIR)
            return r;
        return refused(r, Refusal::Unreadable, errnoText());
    }
    r.statKnown = true;
    // Reached only without followLink, as a stat that follows links does not report one.
    if (S_ISLNK(r.st.st_mode))
        return refused(r, Refusal::Link, linkText(dirfd, name));
    if (const auto why = objection(r.st, options))
        return refused(r, why->first, why->second);
    // The flags cover a swap after the check: O_NOFOLLOW fails on a link, O_NONBLOCK keeps a FIFO
    // from blocking the open, and O_NOCTTY keeps a terminal from becoming the controlling one.
    UniqueFd fd(openat(dirfd, name,
                       O_RDONLY | (options.followLink ? 0 : O_NOFOLLOW) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        // Gone since it was examined: a fresh result, so that the stat of the vanished file is not
        // passed on.
        if (errno == ENOENT)
            return ReadResult();
        return refused(r, errno == ELOOP ? Refusal::Link : Refusal::Unreadable,
                       errno == ELOOP ? linkText(dirfd, name) : errnoText());
    }
    // What was opened is judged again: the name may have been swapped since it was examined.
    if (fstat(fd.get(), &r.st) != 0)
        return refused(r, Refusal::Unreadable, errnoText());
    if (const auto why = objection(r.st, options))
        return refused(r, why->first, why->second);
    // objection() has already held the size to maxSize, so this cannot reserve more than the cap.
    r.bytes.reserve(qsizetype(r.st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        // Only the end of the file ends the loop, not st_size, which may be out of date by now.
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return refused(r, Refusal::Unreadable, errnoText());
        }
        // A file growing while it is read must not outgrow the cap either.
        if (r.bytes.size() + n > options.maxSize)
            return refused(r, Refusal::TooLarge,
                           QStringLiteral("is larger than %1 MB").arg(options.maxSize / (1024 * 1024)));
        r.bytes.append(buffer, qsizetype(n));
    }
    // Set only here, so no early return can pass for a complete read.
    r.status = Status::Ok;
    return r;
}

ReadResult read(const QString &path, const Options &options)
{
    return read(AT_FDCWD, QFile::encodeName(path).constData(), options);
}

bool replace(int dirfd, const char *name, const QByteArray &bytes, const std::optional<struct stat> &expected,
             QString *error, mode_t newMode)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    struct stat now;
    // Looks at the name itself, so a link counts as what stands there, not its target.
    const bool present = fstatat(dirfd, name, &now, AT_SYMLINK_NOFOLLOW) == 0;
    if (!present && errno != ENOENT)
        return fail(errnoText());
    // Two absences agree. A file that appeared, one that vanished and one that differs all stop
    // here, before anything is written.
    if (present != expected.has_value() || (present && !sameFile(now, *expected)))
        return fail(QStringLiteral("changed since it was read"));

    // Process number and counter keep names apart between processes and threads: "prefs.js" may
    // become ".prefs.js.kalu-4321-0".
    static std::atomic<unsigned> counter{0};
    QByteArray temp;
    int raw = -1;
    for (int attempt = 0; raw < 0 && attempt < 100; ++attempt) {
        temp = QByteArray(".") + name + ".kalu-" + QByteArray::number(getpid()) + "-" +
               QByteArray::number(counter++);
        // O_EXCL makes sure the file is new, and 0600 keeps the contents from other users until
        // the final mode is set.
        raw = openat(dirfd, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (raw < 0 && errno != EEXIST)
            break;
    }
    if (raw < 0)
        return fail(errnoText());
    UniqueFd fd(raw);
    // The text in why is made before unlinkat runs, so the removal cannot change the error
    // reported.
    const auto discard = [&](const QString &why) {
        unlinkat(dirfd, temp.constData(), 0);
        return fail(why);
    };
    // A file rewritten by an engine running as root stays its user's, with its own permissions.
    mode_t mode = newMode;
    if (expected && S_ISREG(expected->st_mode)) {
        struct stat mine;
        if (fstat(fd.get(), &mine) != 0)
            return discard(errnoText());
        // The owner is set before the mode, because a change of owner can clear the setuid and
        // setgid bits. It is skipped when nothing differs.
        if ((mine.st_uid != expected->st_uid || mine.st_gid != expected->st_gid) &&
            fchown(fd.get(), expected->st_uid, expected->st_gid) != 0)
            return discard(QStringLiteral("could not keep its owner: ") + errnoText());
        // Drops the file type and keeps the permission bits: 0100644 becomes 0644.
        mode = expected->st_mode & 07777;
    }
    // The contents must be on disk before the rename, or a crash could leave the name on an
    // incomplete file.
    if (fchmod(fd.get(), mode) != 0 || !writeAll(fd.get(), bytes) || fsync(fd.get()) != 0)
        return discard(errnoText());
    // Closed here, as a write error may first show in the result of close.
    if (::close(fd.release()) != 0)
        return discard(errnoText());
    // Nothing expected: a file that appeared meanwhile is not replaced.
    int renamed = expected ? renameat(dirfd, temp.constData(), dirfd, name)
                           : renameat2(dirfd, temp.constData(), dirfd, name, RENAME_NOREPLACE);
    if (renamed != 0 && !expected && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without that flag: a check right before is the best there is.
        if (fstatat(dirfd, name, &now, AT_SYMLINK_NOFOLLOW) == 0)
            errno = EEXIST;
        else
            renamed = renameat(dirfd, temp.constData(), dirfd, name);
    }
    // EEXIST means that a file took the name meanwhile, so the answer is the same as for the check
    // at the start.
    if (renamed != 0)
        return discard(errno == EEXIST ? QStringLiteral("changed since it was read") : errnoText());
    // Makes the rename itself durable.
    fsync(dirfd);
    return true;
}

} // namespace engine::safefile
