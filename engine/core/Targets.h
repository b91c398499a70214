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
    QString inUseReason;
};

// Every file target of one moment, opened, with the folders no walk may enter. Folders are opened when the
// plan is made, so that what a scan counts and what a clean removes start from the same folders.
class TargetPlan
{
public:
    TargetPlan() = default;
    TargetPlan(const Environment &env, const QList<BrowserProfile> &profiles);
    ~TargetPlan();
    TargetPlan(TargetPlan &&other) noexcept;
    TargetPlan &operator=(TargetPlan &&other) noexcept;
    TargetPlan(const TargetPlan &) = delete;
    TargetPlan &operator=(const TargetPlan &) = delete;

    QList<Target> targets;
    // The roots of all targets, the keep-list, the browsers' own folders and the data directory: a walk
    // enters none of them, so each file belongs to one target at most.
    std::vector<FileId> exclude;

    // Hands the target's folder over to a walk (the plan no longer closes it).
    OpenedDir take(int index);

private:
    void add(Target target);
    void closeAll();
};

// Picks the trusted base among the environment's folders (home, config, cache, data) for an absolute path
// and opens the rest of it without following links.
OpenedDir openUnderHome(const Environment &env, const QString &path);

} // namespace engine
