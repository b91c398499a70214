#include "engine/core/Trash.h"

#include <QByteArray>
#include <QFile>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace engine {

namespace {

// File systems that never hold a user's trash; looking there only costs time (or mounts things).
const QSet<QString> &pseudoFileSystems()
{
    static const QSet<QString> types = {
        "proc",        "sysfs",   "devtmpfs", "devpts",     "cgroup",    "cgroup2", "autofs",   "securityfs",
        "debugfs",     "tracefs", "fusectl",  "configfs",   "pstore",    "bpf",     "mqueue",   "hugetlbfs",
        "binfmt_misc", "nsfs",    "efivarfs", "rpc_pipefs", "selinuxfs", "ramfs",   "squashfs",
    };
    return types;
}

struct Fd
{
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            close(fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
};

std::vector<std::string> entryNames(int fd)
{
    std::vector<std::string> names;
    char buffer[16384];
    for (;;) {
        const long n = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (long pos = 0; pos < n;) {
            unsigned short reclen;
            std::memcpy(&reclen, buffer + pos + 16, sizeof reclen);
            const char *name = buffer + pos + 19;
            pos += reclen;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            names.emplace_back(name);
        }
    }
    return names;
}

bool ownedBy(int fd, uid_t uid)
{
    struct stat st;
    return fstat(fd, &st) == 0 && st.st_uid == uid;
}

QString unescapeMountField(const QByteArray &field)
{
    QByteArray out;
    for (int i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += char(value);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return QFile::decodeName(out);
}

// Opens a trash found before, and only if it is still the same folder.
int reopen(const TrashFolder &folder)
{
    OpenedDir dir = openDirectory(folder.base, folder.rel);
    if (!dir.isOpen())
        return -1;
    if (!(dir.id == folder.id)) {
        close(dir.fd);
        return -1;
    }
    return dir.fd;
}

// Rewrites directorysizes without the lines of the removed items, atomically. 0, or the errno of the
// failure (a trash without the file has nothing to rewrite).
int dropDirectorySizes(int trashFd, const QSet<QByteArray> &removed)
{
    const int fd = openat(trashFd, "directorysizes", O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? 0 : errno;
    QFile in;
    QByteArray contents;
    if (in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        contents = in.readAll();
    in.close();
    QByteArray kept;
    bool changed = false;
    for (const QByteArray &line : contents.split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() >= 3 &&
            removed.contains(QByteArray::fromPercentEncoding(fields.mid(2).join(' ')))) {
            changed = true;
            continue;
        }
        kept += line + '\n';
    }
    if (!changed)
        return 0;
    const char *temporary = "directorysizes.kalu-sweep";
    unlinkat(trashFd, temporary, 0);
    const int out = openat(trashFd, temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        return errno;
    errno = 0;
    const bool written = write(out, kept.constData(), size_t(kept.size())) == kept.size() && fsync(out) == 0;
    int error = written ? 0 : (errno ? errno : EIO);
    close(out);
    if (written && renameat(trashFd, temporary, trashFd, "directorysizes") != 0)
        error = errno;
    if (error)
        unlinkat(trashFd, temporary, 0);
    return error;
}

void reportFailure(TrashResult &result, const QString &path, int error)
{
    ++result.skipped;
    result.skippedDetails << path + QStringLiteral(": ") + QString::fromUtf8(strerror(error));
}

// The trash's files/ folder; a trash without one is empty, any other failure is reported.
OpenedDir openFiles(const TrashFolder &folder, int trashFd, TrashResult &result)
{
    if (trashFd < 0)
        return {};
    OpenedDir files = openDirectoryAt(trashFd, "files");
    if (!files.isOpen() && files.error != ENOENT) {
        ++result.skipped;
        result.skippedDetails << folder.path + QStringLiteral("/files: ") +
                                     QString::fromUtf8(strerror(files.error));
    }
    return files;
}

} // namespace

QStringList mountPoints(const QString &mountsFile)
{
    QStringList points;
    if (mountsFile.isEmpty())
        return points;
    QFile file(mountsFile);
    if (!file.open(QIODevice::ReadOnly))
        return points;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3 || fields[0].startsWith('#'))
            continue;
        if (pseudoFileSystems().contains(QString::fromLatin1(fields[2])))
            continue;
        const QString point = unescapeMountField(fields[1]);
        if (point.startsWith(QLatin1Char('/')) && !points.contains(point))
            points << point;
    }
    return points;
}

QList<TrashFolder> findTrashFolders(const Environment &env)
{
    QList<TrashFolder> found;
    auto consider = [&](const QString &base, const QString &rel, bool mustBeOwned) {
        OpenedDir dir = openDirectory(base, rel);
        if (!dir.isOpen())
            return false;
        Fd guard(dir.fd);
        if (mustBeOwned && !ownedBy(dir.fd, env.uid))
            return false;
        for (const TrashFolder &f : found)
            if (f.id == dir.id)
                return true;
        TrashFolder folder;
        folder.path =
            rel.isEmpty() ? base : (base == QLatin1String("/") ? QString() : base) + QLatin1Char('/') + rel;
        folder.id = dir.id;
        folder.base = base;
        folder.rel = rel;
        found << folder;
        return true;
    };
    consider(env.dataHome, QStringLiteral("Trash"), false);
    const QString uid = QString::number(env.uid);
    for (const QString &top : mountPoints(env.mountsFile)) {
        // $topdir/.Trash counts only as a sticky folder, never through a link.
        struct stat st;
        const QByteArray shared = QFile::encodeName(top + QStringLiteral("/.Trash"));
        const bool sharedOk =
            lstat(shared.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX);
        if (sharedOk && consider(top, QStringLiteral(".Trash/") + uid, true))
            continue;
        consider(top, QStringLiteral(".Trash-") + uid, true);
    }
    return found;
}

TrashResult countTrash(const QList<TrashFolder> &folders)
{
    TrashResult result;
    for (const TrashFolder &folder : folders) {
        Fd trash(reopen(folder));
        OpenedDir files = openFiles(folder, trash.fd, result);
        if (!files.isOpen())
            continue;
        Fd guard(files.fd);
        result.items += qint64(entryNames(files.fd).size());
    }
    return result;
}

TrashResult emptyTrash(const QList<TrashFolder> &folders, const WalkOptions &options)
{
    TrashResult result;
    for (const TrashFolder &folder : folders) {
        Fd trash(reopen(folder));
        OpenedDir files = openFiles(folder, trash.fd, result);
        if (!files.isOpen())
            continue;
        Fd filesGuard(files.fd);
        OpenedDir info = openDirectoryAt(trash.fd, "info");
        Fd infoGuard(info.fd);
        // Removed items whose info stays behind show up again in file managers: reported, not hidden.
        if (!info.isOpen() && info.error != ENOENT)
            reportFailure(result, folder.path + QStringLiteral("/info"), info.error);
        QSet<QByteArray> removed;
        for (const std::string &name : entryNames(files.fd)) {
            if (options.stop && options.stop()) {
                result.stopped = true;
                break;
            }
            const QString path = folder.path + QStringLiteral("/files/") + QFile::decodeName(name.c_str());
            const WalkStats stats = removeEntry(files.fd, name.c_str(), path, options);
            if (stats.skipped > 0 || stats.stopped) {
                ++result.skipped;
                result.skippedDetails << stats.skippedDetails;
                result.stopped = result.stopped || stats.stopped;
                continue;
            }
            ++result.items;
            removed.insert(QByteArray(name.c_str()));
            const std::string infoName = name + ".trashinfo";
            if (info.isOpen() && unlinkat(info.fd, infoName.c_str(), 0) != 0 && errno != ENOENT)
                reportFailure(result,
                              folder.path + QStringLiteral("/info/") + QFile::decodeName(infoName.c_str()),
                              errno);
        }
        if (!removed.isEmpty()) {
            if (const int error = dropDirectorySizes(trash.fd, removed))
                reportFailure(result, folder.path + QStringLiteral("/directorysizes"), error);
        }
        if (result.stopped)
            break;
    }
    return result;
}

} // namespace engine
