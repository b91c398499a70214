// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/core/Walker.h"

#include <vector>

namespace engine {

// The files that some process has open right now (every readable /proc/<pid>/fd), sorted, for lookups.
class OpenFiles
{
public:
    static OpenFiles snapshot(const char *procRoot = "/proc");
    bool contains(FileId id) const;
    size_t size() const { return ids_.size(); }

private:
    std::vector<FileId> ids_;
};

} // namespace engine
