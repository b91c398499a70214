// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/core/Environment.h"
#include "engine/core/FileTime.h"
#include "engine/core/Walker.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace engine {

// One trash folder: the home trash or a volume's ($topdir/.Trash/$uid or $topdir/.Trash-$uid).
struct TrashFolder
{
    QString path;
    FileId id;
    RootPath root; // how it is opened again: never through a link below its base
    RootRules rules;
};

// The home trash and the trashes of the mounted volumes listed in env.mountsFile, each once. A trash that
// exists but may not be emptied (a link, a bind mount, another user's) is left out and listed in *refused
// as "path: reason".
QList<TrashFolder> findTrashFolders(const Environment &env, QStringList *refused = nullptr);

// Which items a count or an emptying takes, beside what the options keep.
struct TrashRules
{
    // > 0: only items trashed more than this many days ago (their .trashinfo DeletionDate, local time); an
    // item without a readable date stays. 0: every item.
    int olderThanDays = 0;
    // A clean that follows a scan: an item trashed at or after this moment stays (its DeletionDate, its
    // .trashinfo's or its own change time that late, or anything in it changed since).
    std::optional<FileTime> newerThan;
    // The moment ages are measured from (0: the clock): the age rule, and leftover .trashinfo files.
    qint64 now = 0;
};

struct TrashResult
{
    qint64 items = 0; // trashed items counted, or removed completely
    qint64 bytes = 0; // allocated bytes of the files in those items
    qint64 skipped = 0;
    QStringList skippedDetails;
    bool stopped = false;
    bool kept = false; // its files folder is kept (or lies in a kept folder): left whole
    // Items left whole by the rules: trashed less than olderThanDays days ago, without a readable date,
    // trashed (or changed) after the scan.
    qint64 recent = 0, undated = 0, newer = 0;
};

// The items (entries of files/) of the trash folders that an emptying with these options removes: an item
// the user keeps (options.kept), or one that holds a kept entry or a protected folder (options.exclude),
// stays whole with its .trashinfo, since a part of it could no longer be restored. One that holds a
// protected folder is reported.
// Items the rules leave are counted in recent, undated or newer instead.
TrashResult countTrash(const QList<TrashFolder> &folders, const WalkOptions &options,
                       const TrashRules &rules = {});
// Removes every item that countTrash counts, with its .trashinfo and its directorysizes line; an item not
// removed completely keeps both. Leftover .trashinfo files without an item (a run killed half-way, two
// cleans at once) go too, once they are older than a minute (a file being trashed gets its info first);
// they are not items and are not counted.
TrashResult emptyTrash(const QList<TrashFolder> &folders, const WalkOptions &options,
                       const TrashRules &rules = {});

// Mount points listed in a mounts file (fstab format, octal escapes), pseudo file systems left out.
QStringList mountPoints(const QString &mountsFile);

} // namespace engine
