// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/Trash.h"

#include "engine/core/SafeFile.h"
#include "engine/core/UniqueFd.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace engine {

namespace {

constexpr qint64 kMaxDirectorySizes = 16 * 1024 * 1024;
// A .trashinfo is written right before its item is moved into files/: a younger one may be on its way.
constexpr qint64 kOrphanAge = 60;
// A .trashinfo holds a header and two short lines; a long percent-encoded path stays far below this.
constexpr qint64 kMaxTrashInfo = 64 * 1024;
constexpr qint64 kDay = 24 * 60 * 60;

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

// Opens a trash found before, and only if it is still the same folder.
UniqueFd reopen(const TrashFolder &folder, QString *refusal)
{
    OpenedDir dir = openRoot(folder.root, folder.rules, refusal);
    UniqueFd fd = std::move(dir.fd);
    if (fd && !(dir.id == folder.id)) {
        *refusal = QStringLiteral("changed during the run");
        fd.reset();
    }
    return fd;
}

// Reads directorysizes: never through a link, never blocking on a pipe, a regular file of one link and a
// sensible size. 0, or why it is not read (ENOENT: there is none; EINVAL: not such a file).
int readDirectorySizes(int trashFd, QByteArray *contents, struct stat *st)
{
    UniqueFd fd(openat(trashFd, "directorysizes", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd)
        return errno;
    if (fstat(fd.get(), st) != 0)
        return errno;
    if (!S_ISREG(st->st_mode) || st->st_nlink != 1 || st->st_size > kMaxDirectorySizes)
        return EINVAL;
    contents->clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd.get(), buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        contents->append(buffer, qsizetype(n));
        if (contents->size() > kMaxDirectorySizes)
            return EINVAL;
    }
    return 0;
}

// Rewrites directorysizes without the lines of the removed items, atomically. 0, or the errno of the
// failure (a trash without the file has nothing to rewrite).
int dropDirectorySizes(int trashFd, const QSet<QByteArray> &removed)
{
    QByteArray contents;
    struct stat st;
    if (const int error = readDirectorySizes(trashFd, &contents, &st))
        return error == ENOENT ? 0 : error;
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
    UniqueFd out(openat(trashFd, temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out)
        return errno;
    // The new file keeps the owner and mode of the one it replaces (a clean run as root).
    if (fchmod(out.get(), st.st_mode & 07777) != 0 ||
        (geteuid() == 0 && fchown(out.get(), st.st_uid, st.st_gid) != 0)) {
        const int error = errno;
        out.reset();
        unlinkat(trashFd, temporary, 0);
        return error;
    }
    errno = 0;
    const bool written =
        write(out.get(), kept.constData(), size_t(kept.size())) == kept.size() && fsync(out.get()) == 0;
    int error = written ? 0 : (errno ? errno : EIO);
    out.reset();
    if (written && renameat(trashFd, temporary, trashFd, "directorysizes") != 0)
        error = errno;
    if (error)
        unlinkat(trashFd, temporary, 0);
    return error;
}

void report(TrashResult &result, const QString &line)
{
    ++result.skipped;
    result.skippedDetails << line;
}

void reportFailure(TrashResult &result, const QString &path, int error)
{
    report(result, path + QStringLiteral(": ") +
                       (error == EINVAL ? QStringLiteral("not a regular file of one link and a sensible size")
                                        : QString::fromUtf8(strerror(error))));
}

UniqueFd openTrash(const TrashFolder &folder, TrashResult &result)
{
    QString refusal;
    UniqueFd fd = reopen(folder, &refusal);
    if (!fd && !refusal.isEmpty())
        report(result, folder.path + QStringLiteral(": ") + refusal);
    return fd;
}

// A folder of the trash (files/ or info/): a real folder on the trash's own file system. A trash without
// one has nothing there; any other failure is reported.
UniqueFd openPart(const TrashFolder &folder, int trashFd, const char *name, TrashResult &result)
{
    if (trashFd < 0)
        return {};
    OpenedDir part = openDirectoryAt(trashFd, name);
    UniqueFd fd = std::move(part.fd);
    const QString path = folder.path + QLatin1Char('/') + QLatin1String(name);
    if (!fd) {
        if (part.error != ENOENT)
            report(result, path + QStringLiteral(": ") + openRefusal(trashFd, name, part.error));
        return {};
    }
    if (!onSameMount(trashFd, fd.get())) {
        report(result, path + QStringLiteral(": on another file system than its trash, not emptied"));
        return {};
    }
    return fd;
}

// The allocated bytes of the files in one trashed item, as a clean of it counts what it freed.
qint64 itemBytes(int filesFd, const std::string &name)
{
    struct stat st;
    if (fstatat(filesFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    if (!S_ISDIR(st.st_mode))
        return qint64(st.st_blocks) * 512;
    OpenedDir item = openDirectoryAt(filesFd, name.c_str());
    return !item.isOpen() ? 0 : walkContents(std::move(item), QString(), WalkOptions()).bytes;
}

// Whether the files folder open at fd, or a folder above it, is kept.
bool isKeptFolder(int fd, const WalkOptions &options)
{
    if (!options.kept || options.kept->empty())
        return false;
    for (const FileId &id : folderAndAncestors(fd))
        if (options.kept->count(id))
            return true;
    return false;
}

enum class ItemState { Whole, Kept, Protected, HoldsProtected, HoldsNewer };

// Whether the item name of files/ may go: kept by the user, or holding something kept or protected, it
// stays whole (a part of it could no longer be restored).
ItemState itemState(int filesFd, const std::string &name, const QString &path, const WalkOptions &options)
{
    struct stat st;
    if (fstatat(filesFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return ItemState::Whole; // gone: reported by whatever meets it next
    if (options.kept && !options.kept->empty() && options.kept->count(fileIdOf(st)))
        return ItemState::Kept;
    if (!S_ISDIR(st.st_mode))
        return ItemState::Whole;
    if (options.exclude && options.exclude->count(fileIdOf(st)))
        return ItemState::Protected;
    WalkOptions look = options;
    look.remove = false;
    look.links = nullptr;
    look.progress = nullptr;
    look.hook = nullptr;
    const WalkStats seen = countEntry(filesFd, name.c_str(), path, look);
    if (seen.keptMet > 0)
        return ItemState::Kept;
    if (seen.protectedMet > 0)
        return ItemState::HoldsProtected;
    return seen.newer > 0 ? ItemState::HoldsNewer : ItemState::Whole;
}

// The DeletionDate of a .trashinfo (local time, as the trash format writes it, unless it names a zone), in
// seconds since the epoch.
std::optional<qint64> deletionDate(const QByteArray &info)
{
    bool inSection = false;
    for (const QByteArray &raw : info.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inSection = line == "[Trash Info]";
            continue;
        }
        if (!inSection || !line.startsWith("DeletionDate="))
            continue;
        const QDateTime date = QDateTime::fromString(
            QString::fromLatin1(line.mid(int(sizeof "DeletionDate=") - 1)), Qt::ISODate);
        if (date.isValid())
            return date.toSecsSinceEpoch();
        return std::nullopt;
    }
    return std::nullopt;
}

enum class Age { Taken, Recent, Undated, Newer };

// Whether the rules take the item name of files/: trashed after the scan (the item itself or its info file
// changed at or after the cut, which trashing does, or its DeletionDate later than the cut's second: the
// date has whole seconds, and within the cut's own second the change times tell), or, under the age rule,
// trashed too recently or at no readable date.
Age itemAge(int filesFd, int infoFd, const std::string &name, const TrashRules &rules)
{
    if (rules.olderThanDays <= 0 && !rules.newerThan)
        return Age::Taken;
    const std::string infoName = name + ".trashinfo";
    safefile::Options small;
    small.maxSize = kMaxTrashInfo;
    const safefile::ReadResult info =
        infoFd >= 0 ? safefile::read(infoFd, infoName.c_str(), small) : safefile::ReadResult();
    const std::optional<qint64> date = info.ok() ? deletionDate(info.bytes) : std::nullopt;
    if (rules.newerThan) {
        const FileTime cut = *rules.newerThan;
        struct stat st;
        if ((fstatat(filesFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
             FileTime::changeOf(st) >= cut) ||
            (info.statKnown && FileTime::changeOf(info.st) >= cut) || (date && *date > cut.sec))
            return Age::Newer;
    }
    if (rules.olderThanDays > 0) {
        if (!date)
            return Age::Undated;
        const qint64 now = rules.now > 0 ? rules.now : qint64(time(nullptr));
        if (now - *date <= qint64(rules.olderThanDays) * kDay)
            return Age::Recent;
    }
    return Age::Taken;
}

// Counts an item the rules leave; false when they take it.
bool leftByRules(int filesFd, int infoFd, const std::string &name, const TrashRules &rules,
                 TrashResult &result)
{
    switch (itemAge(filesFd, infoFd, name, rules)) {
    case Age::Taken:
        return false;
    case Age::Recent:
        ++result.recent;
        break;
    case Age::Undated:
        ++result.undated;
        break;
    case Age::Newer:
        ++result.newer;
        break;
    }
    return true;
}

// Removes the .trashinfo files of info/ whose item is gone from files/, once they are old enough.
void dropOrphanedInfo(const TrashFolder &folder, int filesFd, int infoFd, qint64 now, TrashResult &result)
{
    static const std::string suffix = ".trashinfo";
    const qint64 cutoff = (now > 0 ? now : qint64(time(nullptr))) - kOrphanAge;
    for (const std::string &name : entryNames(infoFd)) {
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix))
            continue;
        const std::string item = name.substr(0, name.size() - suffix.size());
        struct stat st;
        if (fstatat(filesFd, item.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
            continue;
        if (fstatat(infoFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            std::max(qint64(st.st_mtime), qint64(st.st_ctime)) >= cutoff)
            continue;
        if (unlinkat(infoFd, name.c_str(), 0) != 0 && errno != ENOENT)
            reportFailure(result, folder.path + QStringLiteral("/info/") + QFile::decodeName(name.c_str()),
                          errno);
    }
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
        const QString point = QFile::decodeName(unescapeMountField(fields[1]));
        if (point.startsWith(QLatin1Char('/')) && !points.contains(point))
            points << point;
    }
    return points;
}

QList<TrashFolder> findTrashFolders(const Environment &env, QStringList *refused)
{
    QList<TrashFolder> found;
    auto consider = [&](const RootPath &root) {
        TrashFolder folder;
        folder.path = root.path();
        folder.root = root;
        folder.rules = env.userRules();
        QString refusal;
        const UniqueFd fd(openRoot(root, folder.rules, &refusal).fd);
        struct stat st;
        if (!fd || fstat(fd.get(), &st) != 0) {
            if (!refusal.isEmpty() && refused)
                *refused << folder.path + QStringLiteral(": ") + refusal;
            return false;
        }
        folder.id = {st.st_dev, st.st_ino};
        for (const TrashFolder &f : found)
            if (f.id == folder.id)
                return true;
        found << folder;
        return true;
    };
    if (!env.dataHome.isEmpty())
        consider(env.rootPath(env.dataHome + QStringLiteral("/Trash")));
    const QByteArray uid = QByteArray::number(env.uid);
    for (const QString &top : mountPoints(env.mountsFile)) {
        RootPath root;
        root.base = QFile::encodeName(top);
        root.baseMayBeMount = true;
        // $topdir/.Trash counts only as a sticky folder, never through a link.
        root.below = {".Trash"};
        RootRules shared = env.userRules();
        shared.rootMayOwn = true;
        QString refusal;
        const UniqueFd sharedFd(openRoot(root, shared, &refusal).fd);
        struct stat st;
        if (sharedFd && fstat(sharedFd.get(), &st) == 0 && (st.st_mode & S_ISVTX)) {
            root.below << uid;
            if (consider(root))
                continue;
        }
        root.below = {".Trash-" + uid};
        consider(root);
    }
    return found;
}

QString itemPath(const TrashFolder &folder, const std::string &name)
{
    return folder.path + QStringLiteral("/files/") + QFile::decodeName(name.c_str());
}

// The item stays whole: said when it holds a protected folder (what the user keeps is simply kept).
bool staysWhole(int filesFd, const std::string &name, const TrashFolder &folder, const WalkOptions &options,
                TrashResult &result)
{
    const QString path = itemPath(folder, name);
    switch (itemState(filesFd, name, path, options)) {
    case ItemState::Whole:
        return false;
    case ItemState::Kept:
        return true;
    case ItemState::Protected:
        report(result, path + QStringLiteral(": a protected folder, left whole"));
        return true;
    case ItemState::HoldsProtected:
        report(result, path + QStringLiteral(": holds a protected folder, left whole"));
        return true;
    case ItemState::HoldsNewer:
        ++result.newer;
        return true;
    }
    return true;
}

TrashResult countTrash(const QList<TrashFolder> &folders, const WalkOptions &options, const TrashRules &rules)
{
    TrashResult result;
    for (const TrashFolder &folder : folders) {
        const UniqueFd trash = openTrash(folder, result);
        const UniqueFd files = openPart(folder, trash.get(), "files", result);
        if (!files)
            continue;
        if (isKeptFolder(files.get(), options)) {
            result.kept = true;
            continue;
        }
        UniqueFd info;
        if (rules.olderThanDays > 0 || rules.newerThan)
            info = openPart(folder, trash.get(), "info", result);
        for (const std::string &name : entryNames(files.get())) {
            if (staysWhole(files.get(), name, folder, options, result) ||
                leftByRules(files.get(), info.get(), name, rules, result))
                continue;
            ++result.items;
            result.bytes += itemBytes(files.get(), name);
        }
    }
    return result;
}

TrashResult emptyTrash(const QList<TrashFolder> &folders, const WalkOptions &options, const TrashRules &rules)
{
    TrashResult result;
    for (const TrashFolder &folder : folders) {
        const UniqueFd trash = openTrash(folder, result);
        const UniqueFd files = openPart(folder, trash.get(), "files", result);
        if (!files)
            continue;
        if (isKeptFolder(files.get(), options)) {
            result.kept = true;
            continue;
        }
        // Removed items whose info stays behind show up again in file managers: reported, not hidden.
        const UniqueFd info = openPart(folder, trash.get(), "info", result);
        QSet<QByteArray> removed;
        for (const std::string &name : entryNames(files.get())) {
            if (options.stop && options.stop()) {
                result.stopped = true;
                break;
            }
            if (staysWhole(files.get(), name, folder, options, result) ||
                leftByRules(files.get(), info.get(), name, rules, result))
                continue;
            if (options.pace)
                options.pace();
            const QString path = itemPath(folder, name);
            const WalkStats stats = removeEntry(files.get(), name.c_str(), path, options);
            if (stats.skipped > 0 || stats.stopped) {
                ++result.skipped;
                result.skippedDetails << stats.skippedDetails;
                result.stopped = result.stopped || stats.stopped;
                continue;
            }
            // Changed while the item was emptied: what is left stays with its restore information.
            if (stats.newer > 0) {
                ++result.newer;
                continue;
            }
            ++result.items;
            result.bytes += stats.bytes;
            removed.insert(QByteArray(name.c_str()));
            const std::string infoName = name + ".trashinfo";
            if (info && unlinkat(info.get(), infoName.c_str(), 0) != 0 && errno != ENOENT)
                reportFailure(result,
                              folder.path + QStringLiteral("/info/") + QFile::decodeName(infoName.c_str()),
                              errno);
        }
        if (!removed.isEmpty()) {
            if (const int error = dropDirectorySizes(trash.get(), removed))
                reportFailure(result, folder.path + QStringLiteral("/directorysizes"), error);
        }
        if (result.stopped)
            break;
        if (info)
            dropOrphanedInfo(folder, files.get(), info.get(), rules.now, result);
    }
    return result;
}

} // namespace engine
