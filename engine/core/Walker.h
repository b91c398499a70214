// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/core/FileTime.h"
#include "engine/core/UniqueFd.h"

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

using FileIdSet = std::unordered_set<FileId, FileIdHash>;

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

// A folder opened for a walk, which owns its descriptor. The walk never leaves the file system (mount) it
// is on.
struct OpenedDir
{
    UniqueFd fd;
    FileId id;
    std::uint64_t mountId = 0;
    bool hasMountId = false;
    int error = 0; // errno when fd is not open
    // Where it was opened, as bytes (set by openRoot): a clean checks that the folder is still there.
    QByteArray location;
    bool isOpen() const { return fd.isValid(); }
};

FileId fileIdOf(const struct stat &st);
// The folder open at fd and every folder above it, up to "/", as ".." leads from it now.
std::vector<FileId> folderAndAncestors(int fd);

// Opens one entry of dirfd as a folder, never following a link.
OpenedDir openDirectoryAt(int dirfd, const char *name);
// Why the entry name of parentFd could not be opened as a folder (error: the errno): a symbolic link (with
// its target), not a folder, or the error itself.
QString openRefusal(int parentFd, const char *name, int error);

struct WalkStats
{
    qint64 files = 0; // counted (or removed) entries that are not folders; hard links once
    qint64 bytes = 0; // allocated bytes of those
    qint64 skipped = 0;
    qint64 protectedMet = 0;    // protected folders and kept cache names met and left
    qint64 keptMet = 0;         // entries the user keeps met and left
    qint64 newer = 0;           // entries changed after the cut (WalkOptions::newerThan) and left
    QStringList skippedDetails; // "path: reason", the first few
    bool stopped = false;

    void add(const WalkStats &other);
};

enum class WalkHookPoint { BeforeOpen, BeforeUnlink, BeforeRootOpen };
// Lets tests change the tree at the moments a race could happen.
using WalkHook = std::function<void(WalkHookPoint, int dirfd, const char *name)>;

// Where a root (a target folder, a trash, a profile) is: a base and the components below it, as bytes.
struct RootPath
{
    QByteArray base; // absolute
    // The home as the system gives it (a home that is a link is the system's own setup). Any other base is
    // opened from its parent folder without following a link at its last component.
    bool followBase = false;
    bool baseMayBeMount = false; // a volume's mount point: whatever is mounted there is the volume
    QList<QByteArray> below;     // each opened without following a link

    QByteArray bytes() const;
    QString path() const; // for reports
};

struct RootRules
{
    uid_t owner = 0;
    bool rootMayOwn = false; // system folders (/tmp, /var/crash) belong to root
    bool anyOwner = false;   // for folders only protected, never cleaned
    const WalkHook *hook = nullptr;
};

// Opens a root and checks it on its descriptor: a real folder (no component below the base a link), owned
// as the rules say, and no component a bind mount of a folder from elsewhere. When nothing is opened,
// *refusal says why, or stays empty when the root simply does not exist.
OpenedDir openRoot(const RootPath &root, const RootRules &rules, QString *refusal);

// Why a folder opened from parentFd may not be cleaned as a root because of what is mounted on it (a bind
// mount of a folder from elsewhere); empty when it is on its parent's file system or a whole file system.
QString mountRefusal(int parentFd, int fd);

// Whether two open files are on one file system, through one mount.
bool onSameMount(int fdA, int fdB);
// A field of a mount table with its octal escapes ("\040" for a blank) undone.
QByteArray unescapeMountField(const QByteArray &field);

// Entries of one folder that no walk removes, whatever they are: a kept folder that is a link stays a link.
struct KeptEntry
{
    FileId parent;
    QByteArray name;
};

struct WalkOptions
{
    bool remove = false;
    bool removeFolders = true; // with remove: subfolders emptied by the walk go too
    // Which non-folder entries count; empty: all of them (links, sockets and pipes count as entries).
    std::function<bool(const struct stat &)> fileFilter;
    // Which folders are entered; empty: all of them.
    std::function<bool(const struct stat &)> folderFilter;
    const FileIdSet *exclude = nullptr; // folders never entered or removed: the protected set
    // Entries not owned by owner are left alone and reported (a clean run as root: other users' files).
    bool ownerOnly = false;
    uid_t owner = 0;
    const std::vector<KeptEntry> *keptEntries = nullptr;
    // What the user keeps (the keep-list), files and folders: never counted, entered or removed.
    const FileIdSet *kept = nullptr;
    LinkSet *links = nullptr;
    // With remove: files (hard links) counted under another item, left in place.
    LinkSet *keep = nullptr;
    // Entries changed at or after this moment (a clean that follows a scan: what arrived since) are neither
    // counted nor removed, and tallied in WalkStats::newer: a file whose change time is that late, a folder
    // that was itself moved, renamed or changed since while its entries were not (its change time that late,
    // its modification time earlier) is not entered. Folders emptied by the walk still go.
    const FileTime *newerThan = nullptr;
    // With remove: files with other links of which this run removed a link. Unlinking one changed the
    // others' change time; that change is the run's own, not a newer file.
    LinkSet *unlinked = nullptr;
    std::function<bool()> stop; // checked between entries
    // Called between batches of entries, from any walking thread: automatic runs pause there while the
    // system is busy.
    std::function<void()> pace;
    std::atomic<qint64> *progress = nullptr;
    WalkHook hook;
    int threads = 0;   // 0: a default from the machine
    int maxDepth = -1; // -1: no limit; 0: only the entries of the root
};

// Counts, or removes, everything below root; root itself stays. Closes root.fd. A removal confirms before
// the first removal in each folder, and again after every few, that the folder is still where the walk
// found it (each folder up to the root the entry it was, the root still at its location); a folder that
// moved is left, with everything in it, and reported.
WalkStats walkContents(OpenedDir root, const QString &rootPath, const WalkOptions &options);

// Removes the entry name of dirfd completely, a folder with everything in it. The entry's file system is the
// limit. An entry the user keeps is neither removed nor counted. Counts what it removed; skipped > 0 means
// the entry is (partly) still there.
WalkStats removeEntry(int dirfd, const char *name, const QString &path, const WalkOptions &options);
// Counts what removeEntry would remove (and what it would meet and leave), changing nothing.
WalkStats countEntry(int dirfd, const char *name, const QString &path, const WalkOptions &options);

int defaultWalkThreads();

} // namespace engine
