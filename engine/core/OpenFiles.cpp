// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/OpenFiles.h"

#include "engine/core/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace engine {

namespace {

// Gathers the device and inode of regular files that processes run from or hold open, by walking a
// tree laid out like /proc, and answers lookups in that list. The snapshot is sorted with the
// order defined here and searched with the same one, so both uses must change together.
bool lessThan(const FileId &a, const FileId &b)
{
    return a.dev != b.dev ? a.dev < b.dev : a.ino < b.ino;
}

bool isNumber(const char *s)
{
    if (!*s)
        return false;
    for (; *s; ++s)
        if (!std::isdigit(static_cast<unsigned char>(*s)))
            return false;
    return true;
}

} // namespace

OpenFiles OpenFiles::snapshot(const char *procRoot)
{
    OpenFiles open;
    const UniqueFd proc(::open(procRoot, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!proc)
        return open;
    // The listing takes over the descriptor it is given, so it gets a duplicate; proc itself stays
    // open for the relative lookups of exe and fd in the loop.
    UniqueFd listed(fcntl(proc.get(), F_DUPFD_CLOEXEC, 0));
    DIR *processes = listed ? fdopendir(listed.get()) : nullptr;
    if (processes)
        listed.release(); // closed with the listing
    while (processes) {
        const dirent *p = readdir(processes);
        if (!p)
            break;
        if (!isNumber(p->d_name))
            continue;
        struct stat program;
        char exePath[300];
        snprintf(exePath, sizeof exePath, "%s/exe", p->d_name);
        // With flags 0 the exe link is followed to the program file. A failure here only leaves
        // the program out; the process's open files are still tried.
        if (fstatat(proc.get(), exePath, &program, 0) == 0 && S_ISREG(program.st_mode))
            open.ids_.push_back({program.st_dev, program.st_ino});
        char fdPath[300];
        snprintf(fdPath, sizeof fdPath, "%s/fd", p->d_name);
        UniqueFd fds(openat(proc.get(), fdPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fds)
            continue; // another user's process, or gone
        DIR *list = fdopendir(fds.get());
        if (!list)
            continue;
        const int listFd = fds.release(); // closed with the listing
        while (const dirent *f = readdir(list)) {
            if (!isNumber(f->d_name))
                continue;
            struct stat st;
            // The fd entries are links to the open files: follow them to the file itself.
            if (fstatat(listFd, f->d_name, &st, 0) == 0 && S_ISREG(st.st_mode))
                open.ids_.push_back({st.st_dev, st.st_ino});
        }
        closedir(list);
    }
    if (processes)
        closedir(processes);
    std::sort(open.ids_.begin(), open.ids_.end(), lessThan);
    // std::unique drops only neighbouring duplicates, so the sort must come first. A file used by
    // several processes then counts once in size().
    open.ids_.erase(std::unique(open.ids_.begin(), open.ids_.end()), open.ids_.end());
    return open;
}

bool OpenFiles::contains(FileId id) const
{
    return std::binary_search(ids_.begin(), ids_.end(), id, lessThan);
}

} // namespace engine
