#pragma once

#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace engine {

struct FileId
{
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileId &other) const = default;
};

struct FileIdHash
{
    size_t operator()(const FileId &id) const noexcept { return size_t(id.ino) * 1000003u ^ size_t(id.dev); }
};

// Files with more than one link seen so far in a run, so that each is counted once.
class LinkSet
{
public:
    // True when the file was not seen before.
    bool insert(FileId id);
    bool contains(FileId id);
    // Whether a file (any link count) is to be counted: each is counted once. During a removal the other
    // links of a file already removed have a link count of 1, so those are looked up too.
    bool firstSight(const struct stat &st, bool removing);

private:
    std::atomic<bool> empty_{true};
    std::mutex mutex_;
    std::unordered_set<FileId, FileIdHash> ids_;
};

// A folder opened for a walk. The walk never leaves the file system (mount) it is on.
struct OpenedDir
{
    int fd = -1;
    FileId id;
    std::uint64_t mountId = 0;
    bool hasMountId = false;
    int error = 0; // errno when fd is -1
    bool isOpen() const { return fd >= 0; }
};

// Opens base as given (the user's own configured folder, links allowed), then every component of rel without
// following a link. Nothing is opened when a component is missing, not a folder or a link.
OpenedDir openDirectory(const QString &base, const QString &rel = {});
// Opens one entry of dirfd as a folder, never following a link.
OpenedDir openDirectoryAt(int dirfd, const char *name);

struct WalkStats
{
    qint64 files = 0; // counted (or removed) entries that are not folders; hard links once
    qint64 bytes = 0; // allocated bytes of those
    qint64 skipped = 0;
    QStringList skippedDetails; // "path: reason", the first few
    bool stopped = false;

    void add(const WalkStats &other);
};

enum class WalkHookPoint { BeforeOpen, BeforeUnlink };
// Lets tests change the tree at the moments a race could happen.
using WalkHook = std::function<void(WalkHookPoint, int dirfd, const char *name)>;

struct WalkOptions
{
    bool remove = false;
    bool removeFolders = true; // with remove: subfolders emptied by the walk go too
    // Which non-folder entries count; empty: all of them (links, sockets and pipes count as entries).
    std::function<bool(const struct stat &)> fileFilter;
    // Which folders are entered; empty: all of them.
    std::function<bool(const struct stat &)> folderFilter;
    const std::vector<FileId> *exclude = nullptr; // folders never entered (kept, or another key's)
    LinkSet *links = nullptr;
    // With remove: files (hard links) counted under another item, left in place.
    LinkSet *keep = nullptr;
    std::function<bool()> stop; // checked between entries
    std::atomic<qint64> *progress = nullptr;
    WalkHook hook;
    int threads = 0;   // 0: a default from the machine
    int maxDepth = -1; // -1: no limit; 0: only the entries of the root
};

// Counts, or removes, everything below root; root itself stays. Closes root.fd.
WalkStats walkContents(const OpenedDir &root, const QString &rootPath, const WalkOptions &options);

// Removes the entry name of dirfd completely, a folder with everything in it. The entry's file system is the
// limit. Counts what it removed; skipped > 0 means the entry is (partly) still there.
WalkStats removeEntry(int dirfd, const char *name, const QString &path, const WalkOptions &options);

int defaultWalkThreads();

} // namespace engine
