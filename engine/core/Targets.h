// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/core/Environment.h"
#include "engine/core/Items.h"
#include "engine/core/Kept.h"
#include "engine/core/Walker.h"
#include "engine/core/browsers/Browsers.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <unordered_map>
#include <vector>

namespace engine {

// Caches in $XDG_CACHE_HOME whose loss costs the user state, not only time; never counted or cleaned.
const QStringList &cacheKeepList();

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
    TargetPlan(TargetPlan &&other) noexcept = default;
    TargetPlan &operator=(TargetPlan &&other) noexcept = default;
    TargetPlan(const TargetPlan &) = delete;
    TargetPlan &operator=(const TargetPlan &) = delete;

    // Each target's folder is open (owned by its dir) until a walk takes it.
    std::vector<Target> targets;
    // The protected set, by device and inode, each folder as it really is through every link: the home,
    // the XDG homes (as used and as the process was given them), the user's own and private folders, every
    // browser folder, profile and user-data folder (and the folders their links name), the front end's data
    // directory, the kept caches, and the roots of all targets (so each file belongs to one target at
    // most). No walk enters or removes any of them, whichever target it lies in.
    FileIdSet exclude;
    // The kept caches by name in the cache home: never removed, even when one is a link.
    std::vector<KeptEntry> keptEntries;

    // Hands the target's folder over to a walk (the plan no longer closes it).
    OpenedDir take(int index);

    enum class Verdict { Clean, Kept, Refused };
    // How a root (opened elsewhere, like a trash) stands: kept when it or a folder above it is kept,
    // refused (*refusal says why) when it is a protected folder or lies in a folder no target may lie in.
    Verdict judge(const OpenedDir &dir, const QString &path, QString *refusal) const;

private:
    // Opens the target's root; a root that does not exist is left out, one refused is kept with its reason.
    void addRoot(Target target, const RootPath &root, const RootRules &rules);
    void add(Target target);
    // Protects the folder at path as it really is, through every link.
    void protect(const QString &path, bool mayBeTarget = false);
    // The folder open at fd and every folder above it (folderAndAncestors), remembered: roots share most of
    // their ancestors.
    std::vector<FileId> ancestors(const OpenedDir &dir) const;

    // The protected folders that no target may have as its root.
    FileIdSet protected_;
    // The folders no target may lie in (the user's own and private folders), with how a report names them.
    std::unordered_map<FileId, QString, FileIdHash> noTargetInside_;
    const KeptPaths *kept_ = nullptr;
    mutable std::unordered_map<FileId, FileId, FileIdHash> parents_;
};

} // namespace engine
