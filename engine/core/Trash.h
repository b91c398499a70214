// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/core/Environment.h"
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

struct TrashResult
{
    qint64 items = 0; // trashed items counted, or removed completely
    qint64 bytes = 0; // allocated bytes of the files in those items
    qint64 skipped = 0;
    QStringList skippedDetails;
    bool stopped = false;
    bool kept = false; // its files folder is kept (or lies in a kept folder): left whole
};

// The items (entries of files/) of the trash folders that an emptying with these options removes: an item
// the user keeps (options.kept), or one that holds a kept entry or a protected folder (options.exclude),
// stays whole with its .trashinfo, since a part of it could no longer be restored. One that holds a
// protected folder is reported.
TrashResult countTrash(const QList<TrashFolder> &folders, const WalkOptions &options);
// Removes every item that countTrash counts, with its .trashinfo and its directorysizes line; an item not
// removed completely keeps both. Leftover .trashinfo files without an item (a run killed half-way, two
// cleans at once) go too, once they are older than a minute (a file being trashed gets its info first);
// they are not items and are not counted. now: the moment their age is measured from (0: the clock).
TrashResult emptyTrash(const QList<TrashFolder> &folders, const WalkOptions &options, qint64 now = 0);

// Mount points listed in a mounts file (fstab format, octal escapes), pseudo file systems left out.
QStringList mountPoints(const QString &mountsFile);

} // namespace engine
