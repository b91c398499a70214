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
    QString base, rel; // how it was opened: base as given, rel without following links
};

// The home trash and the trashes of the mounted volumes listed in env.mountsFile, each once.
QList<TrashFolder> findTrashFolders(const Environment &env);

struct TrashResult
{
    qint64 items = 0; // trashed items counted, or removed completely
    qint64 skipped = 0;
    QStringList skippedDetails;
    bool stopped = false;
};

// The items (entries of files/) of the trash folders.
TrashResult countTrash(const QList<TrashFolder> &folders);
// Removes every item with its .trashinfo and its directorysizes line; an item not removed completely keeps
// both.
TrashResult emptyTrash(const QList<TrashFolder> &folders, const WalkOptions &options);

// Mount points listed in a mounts file (fstab format, octal escapes), pseudo file systems left out.
QStringList mountPoints(const QString &mountsFile);

} // namespace engine
