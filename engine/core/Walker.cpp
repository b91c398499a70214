// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/Walker.h"

#include "engine/core/UniqueFd.h"

#include <QByteArray>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace engine {

namespace {

constexpr int kMaxDetails = 50;
constexpr size_t kDirentBuffer = 64 * 1024;
// A folder being emptied is confirmed in place again after this many removals.
constexpr int kRemovalsBetweenChecks = 64;
// Entries a walking thread handles between two calls of WalkOptions::pace.
constexpr int kEntriesBetweenPaces = 256;

// The fixed head of a getdents64 record: inode (8), offset (8), record length (2), type (1), then the name.
constexpr size_t kDirentLength = 16;
constexpr size_t kDirentName = 19;

// Deep and wide trees hold many folders open at once.
void raiseOpenFileLimit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct rlimit limit;
        if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
            limit.rlim_cur = limit.rlim_max;
            setrlimit(RLIMIT_NOFILE, &limit);
        }
    });
}

bool describe(int fd, OpenedDir &out)
{
    struct statx sx;
    if (statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO | STATX_MNT_ID, &sx) != 0)
        return false;
    if (!S_ISDIR(sx.stx_mode))
        return false;
    out.id = {dev_t(makedev(sx.stx_dev_major, sx.stx_dev_minor)), ino_t(sx.stx_ino)};
    out.hasMountId = (sx.stx_mask & STATX_MNT_ID) != 0;
    out.mountId = sx.stx_mnt_id;
    return true;
}

const char *reasonFor(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return "permission denied";
    case ENOENT:
        return "vanished during the run";
    case ELOOP:
    case ENOTDIR:
        return "changed into a link or file during the run";
    case EXDEV:
        return "on another file system, not entered";
    case ESTALE:
        return "changed during the run";
    default:
        return strerror(error);
    }
}

// Right before a removal: the entry is still the one met (same device and inode, same kind). 0, or why not.
int recheck(int dirfd, const char *name, const struct stat &seen, struct stat *again)
{
    if (fstatat(dirfd, name, again, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (again->st_dev != seen.st_dev || again->st_ino != seen.st_ino ||
        (again->st_mode & S_IFMT) != (seen.st_mode & S_IFMT))
        return ESTALE;
    return 0;
}

struct FileRemoval
{
    int error = 0;        // the entry is still there: why
    bool counted = false; // removed, and counts (hard links once)
    qint64 bytes = 0;
};

// Removes the non-folder entry met as seen, if it is still that entry and not a file counted under another
// item (left in place, not an error). seenJustNow: seen was taken through dirfd right before, with nothing
// in between that takes time (no filter, no check of the folders, no hook), so a second stat would see the
// same; otherwise the entry is looked at again, for what may have been swapped in meanwhile.
FileRemoval removeFile(int dirfd, const char *name, const struct stat &seen, const WalkOptions &o,
                       bool seenJustNow = false)
{
    FileRemoval out;
    if (o.hook)
        o.hook(WalkHookPoint::BeforeUnlink, dirfd, name);
    struct stat again = seen;
    if ((!seenJustNow || o.hook) && (out.error = recheck(dirfd, name, seen, &again)) != 0)
        return out;
    if (o.keep && again.st_nlink > 1 && o.keep->contains({again.st_dev, again.st_ino}))
        return out;
    if (o.unlinked && again.st_nlink > 1)
        o.unlinked->insert({again.st_dev, again.st_ino});
    // Decided before the unlink, so that another link met at the same time is not counted.
    const bool counted = !o.links || o.links->firstSight(again, true);
    if (unlinkat(dirfd, name, 0) != 0) {
        out.error = errno;
        return out;
    }
    out.counted = counted;
    out.bytes = counted ? qint64(again.st_blocks) * 512 : 0;
    return out;
}

bool isKept(const WalkOptions &o, FileId parent, const char *name)
{
    if (!o.keptEntries)
        return false;
    for (const KeptEntry &k : *o.keptEntries)
        if (k.parent == parent && k.name == name)
            return true;
    return false;
}

bool holdsKept(const WalkOptions &o, FileId id)
{
    return o.keptEntries && std::any_of(o.keptEntries->begin(), o.keptEntries->end(),
                                        [&](const KeptEntry &k) { return k.parent == id; });
}

bool isKeptByUser(const WalkOptions &o, const struct stat &st)
{
    return o.kept && !o.kept->empty() && o.kept->count({st.st_dev, st.st_ino});
}

bool isExcluded(const WalkOptions &o, FileId id)
{
    return o.exclude && o.exclude->count(id);
}

// A file changed at or after the cut, by anyone but the run itself.
bool changedSince(const WalkOptions &o, const struct stat &st)
{
    return o.newerThan && FileTime::changeOf(st) >= *o.newerThan &&
           !(o.unlinked && o.unlinked->contains(fileIdOf(st)));
}

// A folder that was itself moved, renamed or changed after the cut, while its entries were not: it came
// into the target since, with what it holds.
bool movedSince(const WalkOptions &o, const struct stat &st)
{
    return o.newerThan && FileTime::changeOf(st) >= *o.newerThan &&
           FileTime::modificationOf(st) < *o.newerThan;
}

bool ownedByAnother(const WalkOptions &o, const struct stat &st)
{
    return o.ownerOnly && st.st_uid != o.owner;
}

QString ownerText(const struct stat &st)
{
    return QStringLiteral("owned by another user (uid %1), left alone").arg(st.st_uid);
}

// A folder of the walk. It owns the folders found in it, each until that one's walk is done, so that a
// walk holds only the folders still to be walked and those above them.
struct Dir
{
    Dir *parent = nullptr;
    std::vector<std::unique_ptr<Dir>> children;
    size_t slot = 0; // in parent->children
    std::string name;
    FileId id;
    int fd = -1;
    UniqueFd owned; // fd, when this folder opened it
    bool removeSelf = false;
    bool opened = false;
    int depth = 0;
    std::atomic<int> pending{1};
    std::atomic<bool> moved{false}; // no longer where the walk found it (reported once)
};

class Walk
{
public:
    // rootLocation: where the root is, as bytes, to confirm during a removal that it is still there; empty:
    // the root's own place is not checked.
    Walk(const WalkOptions &options, QString rootPath, FileId rootId, std::uint64_t mountId, bool hasMountId,
         QByteArray rootLocation = {})
        : o_(options), rootPath_(std::move(rootPath)), rootId_(rootId), rootDev_(rootId.dev),
          mountId_(mountId), hasMountId_(hasMountId), rootLocation_(std::move(rootLocation))
    {
        threads_ = o_.threads > 0 ? o_.threads : defaultWalkThreads();
    }

    WalkStats run(Dir *first)
    {
        {
            std::lock_guard lock(mutex_);
            stack_.push_back(first);
        }
        worker();
        for (std::thread &t : helpers_)
            t.join();
        WalkStats stats;
        stats.files = files_.load();
        stats.bytes = bytes_.load();
        stats.skipped = skipped_.load();
        stats.protectedMet = protectedMet_.load();
        stats.keptMet = keptMet_.load();
        stats.newer = newer_.load();
        stats.skippedDetails = details_;
        stats.stopped = stopped_.load();
        return stats;
    }

    bool counts(const struct stat &st) const { return !o_.links || o_.links->firstSight(st, o_.remove); }

    void skip(const Dir *dir, const char *name, int error)
    {
        skip(dir, name, QString::fromUtf8(reasonFor(error)));
    }

    void skip(const Dir *dir, const char *name, const QString &reason)
    {
        ++skipped_;
        std::lock_guard lock(detailMutex_);
        if (details_.size() >= kMaxDetails)
            return;
        details_ << pathOf(dir, name) + QStringLiteral(": ") + reason;
    }

private:
    QString pathOf(const Dir *dir, const char *name) const
    {
        QByteArray rel = name ? QByteArray(name) : QByteArray();
        for (const Dir *d = dir; d && d->parent && d->depth > 0; d = d->parent)
            rel = QByteArray(d->name.c_str()) + (rel.isEmpty() ? "" : "/") + rel;
        if (rel.isEmpty())
            return rootPath_;
        return rootPath_ + QLatin1Char('/') + QString::fromUtf8(rel);
    }

    // Whether dir is still where the walk found it: each folder from it up to the root is still the entry of
    // its parent that it was, and the root is still at its location. A folder found moved is reported once;
    // nothing more is removed in it or below it.
    bool inPlace(Dir *dir)
    {
        for (Dir *d = dir; d && d->parent; d = d->parent) {
            if (d->moved.load(std::memory_order_relaxed))
                return false;
            struct stat st;
            if (fstatat(d->parent->fd, d->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                !(fileIdOf(st) == d->id)) {
                if (!d->moved.exchange(true))
                    skip(d->parent, d->name.c_str(), QStringLiteral("moved during the run, left alone"));
                return false;
            }
        }
        if (rootLocation_.isEmpty())
            return true;
        if (rootMoved_.load(std::memory_order_relaxed))
            return false;
        struct stat st;
        if (fstatat(AT_FDCWD, rootLocation_.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            fileIdOf(st) == rootId_)
            return true;
        if (!rootMoved_.exchange(true))
            skip(nullptr, nullptr, QStringLiteral("moved during the run, left alone"));
        return false;
    }

    bool shouldStop()
    {
        if (stopped_.load(std::memory_order_relaxed))
            return true;
        if (o_.stop && o_.stop()) {
            stopped_ = true;
            return true;
        }
        return false;
    }

    void worker()
    {
        std::unique_ptr<char[]> buffer(new char[kDirentBuffer]);
        for (;;) {
            Dir *dir = nullptr;
            {
                std::unique_lock lock(mutex_);
                cv_.wait(lock, [&] { return !stack_.empty() || active_ == 0; });
                if (stack_.empty())
                    return; // nothing queued and nobody working: the walk is done
                dir = stack_.back();
                stack_.pop_back();
                ++active_;
            }
            process(dir, buffer.get());
            {
                std::lock_guard lock(mutex_);
                --active_;
                if (active_ == 0 && stack_.empty())
                    cv_.notify_all();
            }
        }
    }

    bool openDir(Dir *dir)
    {
        if (dir->fd >= 0)
            return true;
        const int parentFd = dir->parent->fd;
        if (o_.hook)
            o_.hook(WalkHookPoint::BeforeOpen, parentFd, dir->name.c_str());
        const int fd = openat(parentFd, dir->name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            skip(dir->parent, dir->name.c_str(), errno);
            return false;
        }
        OpenedDir seen;
        // The folder must be the one listed (same device and inode) and on the root's file system.
        UniqueFd owned(fd);
        if (!describe(fd, seen) || !(seen.id == dir->id)) {
            skip(dir->parent, dir->name.c_str(), ESTALE);
            return false;
        }
        if (seen.id.dev != rootDev_ || (hasMountId_ && seen.hasMountId && seen.mountId != mountId_)) {
            skip(dir->parent, dir->name.c_str(), EXDEV);
            return false;
        }
        dir->owned = std::move(owned);
        dir->fd = fd;
        return true;
    }

    void process(Dir *dir, char *buffer)
    {
        if (shouldStop() || !openDir(dir)) {
            release(dir);
            return;
        }
        dir->opened = true;
        if (o_.remove && !inPlace(dir)) {
            release(dir);
            return;
        }
        qint64 files = 0, bytes = 0;
        int sinceCheck = 0;
        int sincePace = 0;
        std::vector<std::unique_ptr<Dir>> children;
        const bool mayHoldKept = holdsKept(o_, dir->id);
        bool reading = true;
        while (reading) {
            const long n = syscall(SYS_getdents64, dir->fd, buffer, kDirentBuffer);
            if (n <= 0) {
                if (n < 0)
                    skip(dir, nullptr, errno);
                break;
            }
            for (long pos = 0; pos < n;) {
                unsigned short length;
                std::memcpy(&length, buffer + pos + kDirentLength, sizeof length);
                const char *name = buffer + pos + kDirentName;
                pos += length;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                    continue;
                if (shouldStop()) {
                    reading = false;
                    break;
                }
                if (o_.pace && ++sincePace >= kEntriesBetweenPaces) {
                    sincePace = 0;
                    o_.pace();
                }
                if (mayHoldKept && isKept(o_, dir->id, name)) {
                    ++protectedMet_;
                    continue;
                }
                struct stat st;
                if (fstatat(dir->fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                    skip(dir, name, errno);
                    continue;
                }
                if (isKeptByUser(o_, st)) {
                    ++keptMet_;
                    continue;
                }
                if (ownedByAnother(o_, st)) {
                    skip(dir, name, ownerText(st));
                    continue;
                }
                if (S_ISDIR(st.st_mode)) {
                    if (st.st_dev != rootDev_) {
                        skip(dir, name, EXDEV);
                        continue;
                    }
                    const FileId id{st.st_dev, st.st_ino};
                    if (isExcluded(o_, id)) {
                        ++protectedMet_;
                        continue;
                    }
                    if (o_.folderFilter && !o_.folderFilter(st))
                        continue;
                    if (o_.maxDepth >= 0 && dir->depth >= o_.maxDepth)
                        continue;
                    if (movedSince(o_, st)) {
                        ++newer_;
                        continue;
                    }
                    auto child = std::make_unique<Dir>();
                    child->parent = dir;
                    child->slot = children.size();
                    child->name = name;
                    child->id = id;
                    child->depth = dir->depth + 1;
                    child->removeSelf = o_.remove && o_.removeFolders;
                    dir->pending.fetch_add(1);
                    children.push_back(std::move(child));
                    continue;
                }
                if (o_.fileFilter && !o_.fileFilter(st))
                    continue;
                if (changedSince(o_, st)) {
                    ++newer_;
                    continue;
                }
                if (!o_.remove) {
                    if (counts(st)) {
                        ++files;
                        bytes += qint64(st.st_blocks) * 512;
                    }
                    continue;
                }
                bool seenJustNow = !o_.fileFilter; // a filter may take long (the open files' snapshot)
                if (++sinceCheck > kRemovalsBetweenChecks) {
                    sinceCheck = 1;
                    seenJustNow = false;
                    if (!inPlace(dir)) {
                        reading = false;
                        break;
                    }
                }
                const FileRemoval removal = removeFile(dir->fd, name, st, o_, seenJustNow);
                if (removal.error) {
                    skip(dir, name, removal.error);
                } else if (removal.counted) {
                    ++files;
                    bytes += removal.bytes;
                }
            }
        }
        files_.fetch_add(files, std::memory_order_relaxed);
        bytes_.fetch_add(bytes, std::memory_order_relaxed);
        if (o_.progress && files)
            o_.progress->fetch_add(files, std::memory_order_relaxed);
        if (!children.empty()) {
            dir->children = std::move(children);
            std::lock_guard lock(mutex_);
            for (auto child = dir->children.rbegin(); child != dir->children.rend(); ++child)
                stack_.push_back(child->get());
            if (helpers_.empty() && threads_ > 1 && stack_.size() > 1) {
                for (int i = 1; i < threads_; ++i)
                    helpers_.emplace_back([this] { worker(); });
            }
            cv_.notify_all();
        }
        release(dir);
    }

    void release(Dir *dir)
    {
        while (dir && dir->pending.fetch_sub(1) == 1) {
            Dir *parent = dir->parent;
            finish(dir);
            if (parent)
                parent->children[dir->slot].reset();
            dir = parent;
        }
    }

    void finish(Dir *dir)
    {
        dir->owned.reset();
        if (dir->removeSelf && dir->opened && dir->parent && !stopped_.load() && !dir->moved.load() &&
            inPlace(dir->parent)) {
            struct stat seen = {};
            seen.st_dev = dir->id.dev;
            seen.st_ino = dir->id.ino;
            seen.st_mode = S_IFDIR;
            struct stat again;
            const int parentFd = dir->parent->fd;
            if (const int error = recheck(parentFd, dir->name.c_str(), seen, &again))
                skip(dir->parent, dir->name.c_str(), error);
            else if (unlinkat(parentFd, dir->name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOTEMPTY &&
                     errno != EEXIST)
                skip(dir->parent, dir->name.c_str(), errno);
            // A folder still holding kept or skipped entries stays; those were reported on their own.
        }
    }

    const WalkOptions &o_;
    QString rootPath_;
    FileId rootId_;
    dev_t rootDev_;
    std::uint64_t mountId_;
    bool hasMountId_;
    QByteArray rootLocation_;
    std::atomic<bool> rootMoved_{false};
    int threads_ = 1;

    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Dir *> stack_; // each owned by its parent, or by the caller of run
    int active_ = 0;
    std::vector<std::thread> helpers_;

    std::atomic<qint64> files_{0}, bytes_{0}, skipped_{0}, protectedMet_{0}, keptMet_{0}, newer_{0};
    std::atomic<bool> stopped_{false};
    std::mutex detailMutex_;
    QStringList details_;
};

} // namespace

FileId fileIdOf(const struct stat &st)
{
    return {st.st_dev, st.st_ino};
}

std::vector<FileId> folderAndAncestors(int fd)
{
    std::vector<FileId> ids;
    UniqueFd current(fcntl(fd, F_DUPFD_CLOEXEC, 0));
    for (int depth = 0; current && depth < 4096; ++depth) {
        struct stat st;
        if (fstat(current.get(), &st) != 0)
            break;
        if (!ids.empty() && ids.back() == fileIdOf(st))
            break; // "/", its own parent
        ids.push_back(fileIdOf(st));
        current.reset(openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    return ids;
}

bool LinkSet::insert(FileId id)
{
    std::lock_guard lock(mutex_);
    empty_ = false;
    return ids_.insert(id).second;
}

bool LinkSet::contains(FileId id)
{
    if (empty_.load(std::memory_order_relaxed))
        return false;
    std::lock_guard lock(mutex_);
    return ids_.count(id) > 0;
}

bool LinkSet::firstSight(const struct stat &st, bool removing)
{
    if (st.st_nlink > 1)
        return insert({st.st_dev, st.st_ino});
    return !(removing && contains({st.st_dev, st.st_ino}));
}

void WalkStats::add(const WalkStats &other)
{
    files += other.files;
    bytes += other.bytes;
    skipped += other.skipped;
    protectedMet += other.protectedMet;
    keptMet += other.keptMet;
    newer += other.newer;
    for (const QString &d : other.skippedDetails)
        if (skippedDetails.size() < kMaxDetails)
            skippedDetails << d;
    stopped = stopped || other.stopped;
}

int defaultWalkThreads()
{
    // Asked once: the machine answers by reading a file.
    static const int threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    return threads;
}

namespace {

// The opened folder with its identity, or nothing (and the error) when fd is not a usable folder.
OpenedDir opened(int fd, int error)
{
    OpenedDir out;
    if (fd < 0) {
        out.error = error;
        return out;
    }
    UniqueFd owned(fd);
    if (!describe(fd, out)) {
        out.error = errno ? errno : ENOTDIR;
        return out;
    }
    out.fd = std::move(owned);
    return out;
}

QString reasonText(int error)
{
    return error == EACCES || error == EPERM ? QStringLiteral("permission denied")
                                             : QString::fromLocal8Bit(strerror(error));
}

} // namespace

QString openRefusal(int parentFd, const char *name, int error)
{
    struct stat st;
    if (fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode)) {
            char target[PATH_MAX];
            const ssize_t n = readlinkat(parentFd, name, target, sizeof target - 1);
            const QString to =
                n > 0 ? QFile::decodeName(QByteArray(target, qsizetype(n))) : QStringLiteral("?");
            return QStringLiteral("a symbolic link to %1, not followed").arg(to);
        }
        if (!S_ISDIR(st.st_mode))
            return QStringLiteral("not a folder");
    }
    return reasonText(error);
}

namespace {

// The root field of a mount in /proc/self/mountinfo: the folder of its file system mounted there ("/" for a
// whole file system). A btrfs subvolume mounted as such is a whole file system too, though its root field
// names the subvolume. Null when the mount is not listed.
QByteArray mountRoot(std::uint64_t mountId)
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() <= 4 || fields[0].toULongLong() != mountId)
            continue;
        const QByteArray root = unescapeMountField(fields[3]);
        // After the optional fields: "-", the type, the source and the file system's own options.
        const qsizetype dash = fields.indexOf("-", 6);
        if (dash > 0 && dash + 3 < fields.size() && fields[dash + 1] == "btrfs") {
            for (const QByteArray &option : fields[dash + 3].split(','))
                if (option.startsWith("subvol=") && unescapeMountField(option.mid(7)) == root)
                    return QByteArrayLiteral("/");
        }
        return root;
    }
    return {};
}

bool mountIdOf(int fd, std::uint64_t *id)
{
    struct statx sx;
    if (statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &sx) != 0 || !(sx.stx_mask & STATX_MNT_ID))
        return false;
    *id = sx.stx_mnt_id;
    return true;
}

} // namespace

QByteArray unescapeMountField(const QByteArray &field)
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
    return out;
}

bool onSameMount(int fdA, int fdB)
{
    struct stat a, b;
    if (fstat(fdA, &a) != 0 || fstat(fdB, &b) != 0 || a.st_dev != b.st_dev)
        return false;
    std::uint64_t idA = 0, idB = 0;
    return !mountIdOf(fdA, &idA) || !mountIdOf(fdB, &idB) || idA == idB;
}

QString mountRefusal(int parentFd, int fd)
{
    std::uint64_t parent = 0, child = 0;
    if (!mountIdOf(parentFd, &parent) || !mountIdOf(fd, &child) || parent == child)
        return {};
    const QByteArray root = mountRoot(child);
    if (root == "/")
        return {};
    if (root.isNull())
        return QStringLiteral("a mount point not in the mount table, not entered");
    return QStringLiteral("a bind mount of %1 from elsewhere, not entered").arg(QFile::decodeName(root));
}

QByteArray RootPath::bytes() const
{
    QByteArray path = base;
    for (const QByteArray &part : below) {
        if (!path.endsWith('/'))
            path += '/';
        path += part;
    }
    return path;
}

QString RootPath::path() const
{
    return QFile::decodeName(bytes());
}

OpenedDir openDirectoryAt(int dirfd, const char *name)
{
    const int fd = openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return opened(fd, errno);
}

OpenedDir openRoot(const RootPath &root, const RootRules &rules, QString *refusal)
{
    raiseOpenFileLimit();
    refusal->clear();
    if (!root.base.startsWith('/'))
        return {};
    UniqueFd fd;
    QList<QByteArray> parts = root.below;
    bool baseIsFirstPart = false;
    if (root.followBase) {
        fd.reset(open(root.base.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    } else {
        QByteArray base = root.base;
        while (base.size() > 1 && base.endsWith('/'))
            base.chop(1);
        const qsizetype slash = base.lastIndexOf('/');
        const QByteArray parent = slash == 0 ? QByteArray("/") : base.left(slash);
        if (base.size() > 1) {
            parts.prepend(base.mid(slash + 1));
            baseIsFirstPart = true;
        }
        fd.reset(open(parent.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    if (!fd) {
        if (errno != ENOENT)
            *refusal = reasonText(errno);
        return {};
    }
    for (int i = 0; i < parts.size(); ++i) {
        const QByteArray &part = parts[i];
        if (part.isEmpty() || part == "." || part == ".." || part.contains('/')) {
            *refusal = QStringLiteral("not a plain path");
            return {};
        }
        if (rules.hook && *rules.hook)
            (*rules.hook)(WalkHookPoint::BeforeRootOpen, fd.get(), part.constData());
        UniqueFd next(openat(fd.get(), part.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) {
            const int error = errno;
            if (error != ENOENT) {
                *refusal = openRefusal(fd.get(), part.constData(), error);
                // A folder on the way, not the root itself: say which.
                if (i + 1 < parts.size()) {
                    RootPath upTo = root;
                    upTo.below = root.below.mid(0, i + 1 - (baseIsFirstPart ? 1 : 0));
                    *refusal = upTo.path() + QStringLiteral(" is ") + *refusal;
                }
            }
            return {};
        }
        if (!(i == 0 && baseIsFirstPart && root.baseMayBeMount)) {
            *refusal = mountRefusal(fd.get(), next.get());
            if (!refusal->isEmpty())
                return {};
        }
        fd = std::move(next);
    }
    OpenedDir out;
    struct stat st;
    if (!describe(fd.get(), out) || fstat(fd.get(), &st) != 0) {
        *refusal = QStringLiteral("not a folder");
        return {};
    }
    if (!rules.anyOwner && st.st_uid != rules.owner && !(rules.rootMayOwn && st.st_uid == 0)) {
        *refusal = QStringLiteral("owned by another user (uid %1)").arg(st.st_uid);
        return {};
    }
    out.location = root.bytes();
    out.fd = std::move(fd);
    return out;
}

WalkStats walkContents(OpenedDir root, const QString &rootPath, const WalkOptions &options)
{
    if (!root.isOpen())
        return {};
    Walk walk(options, rootPath, root.id, root.mountId, root.hasMountId, root.location);
    const auto dir = std::make_unique<Dir>();
    dir->fd = root.fd.get();
    dir->owned = std::move(root.fd);
    dir->id = root.id;
    dir->opened = true;
    return walk.run(dir.get());
}

namespace {

WalkStats walkEntry(int dirfd, const char *name, const QString &path, const WalkOptions &options, bool remove)
{
    struct stat st;
    WalkStats stats;
    auto skipped = [&](int error) {
        stats.skipped = 1;
        stats.skippedDetails << path + QStringLiteral(": ") + QString::fromUtf8(reasonFor(error));
        return stats;
    };
    if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return skipped(errno);
    if (isKeptByUser(options, st)) {
        stats.keptMet = 1;
        return stats;
    }
    if (ownedByAnother(options, st)) {
        stats.skipped = 1;
        stats.skippedDetails << path + QStringLiteral(": ") + ownerText(st);
        return stats;
    }
    struct stat parentSt;
    if (fstat(dirfd, &parentSt) != 0)
        return skipped(errno);
    // Protected entries stay, whichever target they lie in.
    if (isKept(options, {parentSt.st_dev, parentSt.st_ino}, name) ||
        (S_ISDIR(st.st_mode) && isExcluded(options, {st.st_dev, st.st_ino}))) {
        stats.skipped = 1;
        stats.skippedDetails << path + QStringLiteral(": a protected folder, left alone");
        return stats;
    }
    // Something mounted on the entry itself is another file system: nothing of it is removed. A bind
    // mount keeps the device, so the mount identities are compared too.
    std::uint64_t parentMount = 0, entryMount = 0;
    struct statx entrySx;
    const bool hasEntryMount = statx(dirfd, name, AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &entrySx) == 0 &&
                               (entrySx.stx_mask & STATX_MNT_ID);
    if (hasEntryMount)
        entryMount = entrySx.stx_mnt_id;
    if (parentSt.st_dev != st.st_dev ||
        (hasEntryMount && mountIdOf(dirfd, &parentMount) && parentMount != entryMount))
        return skipped(EXDEV);
    if (S_ISDIR(st.st_mode) ? movedSince(options, st) : changedSince(options, st)) {
        stats.newer = 1;
        return stats;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (!remove) {
            if (!options.links || options.links->firstSight(st, false)) {
                stats.files = 1;
                stats.bytes = qint64(st.st_blocks) * 512;
            }
            return stats;
        }
        const FileRemoval removal = removeFile(dirfd, name, st, options);
        if (removal.error)
            return skipped(removal.error);
        if (removal.counted) {
            stats.files = 1;
            stats.bytes = removal.bytes;
        }
        return stats;
    }
    WalkOptions removal = options;
    removal.remove = remove;
    removal.removeFolders = true;
    // The parent is a stand-in that owns nothing; only the entry is walked and removed.
    Dir parent;
    parent.fd = dirfd;
    parent.opened = true;
    parent.pending = 2; // never finished by the walk
    Dir *dir = parent.children.emplace_back(std::make_unique<Dir>()).get();
    dir->parent = &parent;
    dir->name = name;
    dir->id = {st.st_dev, st.st_ino};
    dir->depth = 1;
    dir->removeSelf = remove;
    // The path given is the entry's; details are reported relative to its folder.
    const QString folder = path.left(std::max(0, int(path.lastIndexOf(QLatin1Char('/')))));
    Walk walk(removal, folder, dir->id, entryMount, hasEntryMount);
    stats = walk.run(dir);
    // A folder that stays without a reason given holds a protected folder the walk left alone.
    if (remove && stats.skipped == 0 && !stats.stopped &&
        fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        stats.skipped = 1;
        stats.skippedDetails << path + QStringLiteral(": holds a protected folder, left in place");
    }
    return stats;
}

} // namespace

WalkStats removeEntry(int dirfd, const char *name, const QString &path, const WalkOptions &options)
{
    return walkEntry(dirfd, name, path, options, true);
}

WalkStats countEntry(int dirfd, const char *name, const QString &path, const WalkOptions &options)
{
    return walkEntry(dirfd, name, path, options, false);
}

} // namespace engine
