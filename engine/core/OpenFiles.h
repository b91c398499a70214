// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/core/Walker.h"

#include <mutex>
#include <vector>

namespace engine {

// The files that some process uses right now, sorted, for lookups: every file it has open (every readable
// /proc/<pid>/fd) and the program it was started from (/proc/<pid>/exe).
class OpenFiles
{
public:
    static OpenFiles snapshot(const char *procRoot = "/proc");
    bool contains(FileId id) const;
    size_t size() const { return ids_.size(); }

private:
    std::vector<FileId> ids_;
};

// A snapshot taken when it is first asked, from any thread: a walk that meets no candidate never reads /proc.
class LazyOpenFiles
{
public:
    bool contains(FileId id) const
    {
        std::call_once(taken_, [this] { files_ = OpenFiles::snapshot(); });
        return files_.contains(id);
    }

private:
    mutable std::once_flag taken_;
    mutable OpenFiles files_;
};

} // namespace engine
