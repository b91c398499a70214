// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/core/Environment.h"
#include "engine/core/Items.h"
#include "engine/core/Walker.h"
#include "engine/core/browsers/Browsers.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace engine {

// Caches in $XDG_CACHE_HOME whose loss costs the user state, not only time; never counted or cleaned.
const QStringList &cacheKeepList();

// What the keep-list keeps, as one run sees it: the paths, and by device and inode those that exist.
struct KeptPaths
{
    QStringList paths;
    FileIdSet ids;

    // The paths' entries as they are now; a link is kept itself, never followed at its last component.
    static KeptPaths fromPaths(const QStringList &paths);
    // Whether path is a kept path or lies below one.
    bool covers(const QString &path) const;
    bool contains(FileId id) const { return !ids.empty() && ids.count(id); }
};

// One place whose files belong to one item.
struct Target
{
    enum class Kind {
        Contents,     // everything below the folder; the folder stays
        TmpFiles,     // the user's old regular files that no process has open; folders stay
        CrashReports, // the user's regular files directly in the folder
        File,         // one entry (fileName) of the folder
    };
    Item item = Item::Junk;
    Kind kind = Kind::Contents;
    QString path;  // for reports
    OpenedDir dir; // the opened folder (for File: the folder holding the entry)
    QString fileName;
    bool inUse = false; // a cache of a running browser's profile
    bool kept = false;  // kept by the user: neither counted nor cleaned, not opened
    QString inUseReason;
    QString browser; // whose profile it is (a browser's cache or cache-home folder)
    QString
        refusal; // why the folder is not cleaned (a link, a bind mount, protected, unreadable); not opened
};

// Every file target of one moment, opened, with the folders no walk may enter. Folders are opened when the
// plan is made, so that what a scan counts and what a clean removes start from the same folders.
class TargetPlan
{
public:
    TargetPlan() = default;
    // hook: for tests, called right before each root component is opened.
    // kept: what the keep-list keeps; a target at or below a kept path is kept, a kept folder is protected.
    TargetPlan(const Environment &env, const QList<BrowserProfile> &profiles, const WalkHook *hook = nullptr,
               const KeptPaths *kept = nullptr);
    ~TargetPlan();
    TargetPlan(TargetPlan &&other) noexcept;
    TargetPlan &operator=(TargetPlan &&other) noexcept;
    TargetPlan(const TargetPlan &) = delete;
    TargetPlan &operator=(const TargetPlan &) = delete;

    QList<Target> targets;
    // The protected set, by device and inode: the home, the data, config and cache homes, the kept caches,
    // every browser profile and user-data folder, the front end's data directory, and the roots of all
    // targets (so each file belongs to one target at most). No walk enters or removes any of them,
    // whichever target it lies in.
    std::vector<FileId> exclude;
    // The kept caches by name in the cache home: never removed, even when one is a link.
    std::vector<KeptEntry> keptEntries;

    // Hands the target's folder over to a walk (the plan no longer closes it).
    OpenedDir take(int index);

private:
    // Opens the target's root; a root that does not exist is left out, one refused is kept with its reason.
    void addRoot(Target target, const RootPath &root, const RootRules &rules);
    void add(Target target);
    void protect(const RootPath &root, const RootRules &rules, bool mayBeTarget = false);
    void closeAll();

    // The protected folders that no target may have as its root.
    std::vector<FileId> protected_;
    const KeptPaths *kept_ = nullptr;
};

} // namespace engine
