#include "engine/core/Walker.h"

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
#include <condition_variable>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace engine {

namespace {

constexpr int kMaxDetails = 50;
constexpr size_t kDirentBuffer = 64 * 1024;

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

struct Dir
{
    Dir *parent = nullptr;
    std::string name;
    FileId id;
    int fd = -1;
    bool ownsFd = true;
    bool removeSelf = false;
    bool opened = false;
    int depth = 0;
    std::atomic<int> pending{1};
};

class Walk
{
public:
    Walk(const WalkOptions &options, QString rootPath, FileId rootId, std::uint64_t mountId, bool hasMountId)
        : o_(options), rootPath_(std::move(rootPath)), rootDev_(rootId.dev), mountId_(mountId),
          hasMountId_(hasMountId)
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
        stats.skippedDetails = details_;
        stats.stopped = stopped_.load();
        return stats;
    }

    bool counts(const struct stat &st) const { return !o_.links || o_.links->firstSight(st, o_.remove); }

    void skip(const Dir *dir, const char *name, int error)
    {
        ++skipped_;
        std::lock_guard lock(detailMutex_);
        if (details_.size() >= kMaxDetails)
            return;
        details_ << pathOf(dir, name) + QStringLiteral(": ") + QString::fromUtf8(reasonFor(error));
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

    bool excluded(FileId id) const
    {
        if (!o_.exclude)
            return false;
        for (const FileId &e : *o_.exclude)
            if (e == id)
                return true;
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
        if (!describe(fd, seen) || !(seen.id == dir->id)) {
            close(fd);
            skip(dir->parent, dir->name.c_str(), ESTALE);
            return false;
        }
        if (seen.id.dev != rootDev_ || (hasMountId_ && seen.hasMountId && seen.mountId != mountId_)) {
            close(fd);
            skip(dir->parent, dir->name.c_str(), EXDEV);
            return false;
        }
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
        qint64 files = 0, bytes = 0;
        std::vector<Dir *> children;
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
                struct stat st;
                if (fstatat(dir->fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                    skip(dir, name, errno);
                    continue;
                }
                if (S_ISDIR(st.st_mode)) {
                    if (st.st_dev != rootDev_) {
                        skip(dir, name, EXDEV);
                        continue;
                    }
                    const FileId id{st.st_dev, st.st_ino};
                    if (excluded(id) || (o_.folderFilter && !o_.folderFilter(st)))
                        continue;
                    if (o_.maxDepth >= 0 && dir->depth >= o_.maxDepth)
                        continue;
                    auto *child = new Dir;
                    child->parent = dir;
                    child->name = name;
                    child->id = id;
                    child->depth = dir->depth + 1;
                    child->removeSelf = o_.remove && o_.removeFolders;
                    dir->pending.fetch_add(1);
                    children.push_back(child);
                    continue;
                }
                if (o_.fileFilter && !o_.fileFilter(st))
                    continue;
                if (!o_.remove) {
                    if (counts(st)) {
                        ++files;
                        bytes += qint64(st.st_blocks) * 512;
                    }
                    continue;
                }
                {
                    if (o_.hook)
                        o_.hook(WalkHookPoint::BeforeUnlink, dir->fd, name);
                    // Right before the removal: still the same entry of the same kind.
                    struct stat again;
                    if (fstatat(dir->fd, name, &again, AT_SYMLINK_NOFOLLOW) != 0) {
                        skip(dir, name, errno);
                        continue;
                    }
                    if (again.st_dev != st.st_dev || again.st_ino != st.st_ino ||
                        (again.st_mode & S_IFMT) != (st.st_mode & S_IFMT)) {
                        skip(dir, name, ESTALE);
                        continue;
                    }
                    if (o_.keep && again.st_nlink > 1 && o_.keep->contains({again.st_dev, again.st_ino}))
                        continue;
                    // Decided before the unlink, so that another link met at the same time is not counted.
                    const bool counted = counts(again);
                    if (unlinkat(dir->fd, name, 0) != 0) {
                        skip(dir, name, errno);
                        continue;
                    }
                    if (counted) {
                        ++files;
                        bytes += qint64(again.st_blocks) * 512;
                    }
                }
            }
        }
        files_.fetch_add(files, std::memory_order_relaxed);
        bytes_.fetch_add(bytes, std::memory_order_relaxed);
        if (o_.progress && files)
            o_.progress->fetch_add(files, std::memory_order_relaxed);
        if (!children.empty()) {
            std::lock_guard lock(mutex_);
            stack_.insert(stack_.end(), children.rbegin(), children.rend());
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
            dir = parent;
        }
    }

    void finish(Dir *dir)
    {
        if (dir->fd >= 0 && dir->ownsFd)
            close(dir->fd);
        if (dir->removeSelf && dir->opened && dir->parent && !stopped_.load()) {
            struct stat st;
            const int parentFd = dir->parent->fd;
            if (fstatat(parentFd, dir->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                skip(dir->parent, dir->name.c_str(), errno);
            else if (!S_ISDIR(st.st_mode) || !(FileId{st.st_dev, st.st_ino} == dir->id))
                skip(dir->parent, dir->name.c_str(), ESTALE);
            else if (unlinkat(parentFd, dir->name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOTEMPTY &&
                     errno != EEXIST)
                skip(dir->parent, dir->name.c_str(), errno);
            // A folder still holding kept or skipped entries stays; those were reported on their own.
        }
        if (dir->parent || dir->ownsFd)
            delete dir;
    }

    const WalkOptions &o_;
    QString rootPath_;
    dev_t rootDev_;
    std::uint64_t mountId_;
    bool hasMountId_;
    int threads_ = 1;

    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Dir *> stack_;
    int active_ = 0;
    std::vector<std::thread> helpers_;

    std::atomic<qint64> files_{0}, bytes_{0}, skipped_{0};
    std::atomic<bool> stopped_{false};
    std::mutex detailMutex_;
    QStringList details_;
};

} // namespace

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
    for (const QString &d : other.skippedDetails)
        if (skippedDetails.size() < kMaxDetails)
            skippedDetails << d;
    stopped = stopped || other.stopped;
}

int defaultWalkThreads()
{
    const unsigned n = std::thread::hardware_concurrency();
    return int(std::clamp(n, 1u, 8u));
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
    if (!describe(fd, out)) {
        out.error = errno ? errno : ENOTDIR;
        close(fd);
        return out;
    }
    out.fd = fd;
    return out;
}

} // namespace

OpenedDir openDirectoryAt(int dirfd, const char *name)
{
    const int fd = openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return opened(fd, errno);
}

OpenedDir openDirectory(const QString &base, const QString &rel)
{
    raiseOpenFileLimit();
    OpenedDir out;
    int fd = open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        out.error = errno;
        return out;
    }
    for (const QString &part : rel.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("..") || part == QLatin1String(".")) {
            close(fd);
            out.error = EINVAL;
            return out;
        }
        const int next =
            openat(fd, QFile::encodeName(part).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        close(fd);
        if (next < 0) {
            out.error = error;
            return out;
        }
        fd = next;
    }
    return opened(fd, 0);
}

WalkStats walkContents(const OpenedDir &root, const QString &rootPath, const WalkOptions &options)
{
    if (!root.isOpen())
        return {};
    Walk walk(options, rootPath, root.id, root.mountId, root.hasMountId);
    auto *dir = new Dir;
    dir->fd = root.fd;
    dir->id = root.id;
    dir->opened = true;
    return walk.run(dir);
}

WalkStats removeEntry(int dirfd, const char *name, const QString &path, const WalkOptions &options)
{
    struct stat st;
    WalkStats stats;
    if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        stats.skipped = 1;
        stats.skippedDetails << path + QStringLiteral(": ") + QString::fromUtf8(reasonFor(errno));
        return stats;
    }
    // Something mounted on the entry itself is another file system: nothing of it is removed. A bind
    // mount keeps the device, so the mount identities are compared too.
    struct stat parentSt;
    struct statx parentSx;
    struct statx entrySx;
    const bool bothMountIds = statx(dirfd, "", AT_EMPTY_PATH, STATX_MNT_ID, &parentSx) == 0 &&
                              (parentSx.stx_mask & STATX_MNT_ID) &&
                              statx(dirfd, name, AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &entrySx) == 0 &&
                              (entrySx.stx_mask & STATX_MNT_ID);
    if (fstat(dirfd, &parentSt) != 0 || parentSt.st_dev != st.st_dev ||
        (bothMountIds && parentSx.stx_mnt_id != entrySx.stx_mnt_id)) {
        stats.skipped = 1;
        stats.skippedDetails << path + QStringLiteral(": ") + QString::fromUtf8(reasonFor(EXDEV));
        return stats;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (options.hook)
            options.hook(WalkHookPoint::BeforeUnlink, dirfd, name);
        struct stat again;
        errno = 0;
        bool same = fstatat(dirfd, name, &again, AT_SYMLINK_NOFOLLOW) == 0 && again.st_ino == st.st_ino &&
                    again.st_dev == st.st_dev && (again.st_mode & S_IFMT) == (st.st_mode & S_IFMT);
        if (same && options.keep && again.st_nlink > 1 &&
            options.keep->contains({again.st_dev, again.st_ino}))
            return stats;
        const bool counted = same && (!options.links || options.links->firstSight(again, true));
        if (!same || unlinkat(dirfd, name, 0) != 0) {
            stats.skipped = 1;
            stats.skippedDetails << path + QStringLiteral(": ") +
                                        QString::fromUtf8(reasonFor(errno ? errno : ESTALE));
            return stats;
        }
        if (counted) {
            stats.files = 1;
            stats.bytes = qint64(again.st_blocks) * 512;
        }
        return stats;
    }
    // The entry's own file system is the limit for what is below it.
    struct statx sx;
    std::uint64_t mountId = 0;
    bool hasMountId = false;
    if (statx(dirfd, name, AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &sx) == 0 && (sx.stx_mask & STATX_MNT_ID)) {
        mountId = sx.stx_mnt_id;
        hasMountId = true;
    }
    WalkOptions removal = options;
    removal.remove = true;
    removal.removeFolders = true;
    // The parent is a stand-in that owns nothing; only the entry is walked and removed.
    Dir parent;
    parent.fd = dirfd;
    parent.ownsFd = false;
    parent.opened = true;
    parent.pending = 2; // never finished by the walk
    auto *dir = new Dir;
    dir->parent = &parent;
    dir->name = name;
    dir->id = {st.st_dev, st.st_ino};
    dir->depth = 1;
    dir->removeSelf = true;
    // The path given is the entry's; details are reported relative to its folder.
    const QString folder = path.left(std::max(0, int(path.lastIndexOf(QLatin1Char('/')))));
    Walk walk(removal, folder, dir->id, mountId, hasMountId);
    return walk.run(dir);
}

} // namespace engine
