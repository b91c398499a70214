// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/core/Walker.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace engine {

// What the keep-list keeps, as one run sees it: the paths as listed, and by device and inode what each
// path is now, through every link: the entry itself (a kept link stays a link) and what it really names.
// A kept folder keeps everything below it.
class KeptPaths
{
public:
    KeptPaths() = default;
    explicit KeptPaths(const QStringList &paths);

    const QStringList &paths() const { return paths_; }
    const FileIdSet &ids() const { return ids_; }
    bool isEmpty() const { return paths_.isEmpty(); }
    bool contains(FileId id) const { return !ids_.empty() && ids_.count(id); }

    // Whether path, as written, is a kept path or lies below one.
    bool coversText(const QString &path) const;
    // Whether the folder open at fd, or a folder above it, is kept.
    bool coversFolder(int fd) const;
    // Whether path is kept: by its text, by what it is and what it names, or by a folder above either.
    bool covers(const QString &path) const;

private:
    QStringList paths_;
    QSet<QString> pathSet_;
    FileIdSet ids_;
};

} // namespace engine
