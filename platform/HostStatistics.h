// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace platform {

struct MemoryStatistics
{
    quint64 freePages = 0, activePages = 0, inactivePages = 0, wiredPages = 0;
    // What programs can still have without swapping (MemAvailable): free memory and the caches the kernel
    // gives back. Memory in use is the rest.
    quint64 availablePages = 0;
    quint64 pageSize = 4096;
    quint64 totalPages() const { return freePages + activePages + inactivePages + wiredPages; }
};

struct VolumeStatistics
{
    quint64 freeBytes = 0, totalBytes = 0;
};

namespace host {
// From /proc/meminfo (or the given file): free = MemFree, active, inactive, wired = the rest of MemTotal;
// available = MemAvailable (before Linux 3.14: MemFree + Buffers + Cached).
std::optional<MemoryStatistics> memory(const QString &meminfoPath = QStringLiteral("/proc/meminfo"));
// statvfs of the folder: free for the user and total.
std::optional<VolumeStatistics> volume(const QString &path = QStringLiteral("/"));
} // namespace host

} // namespace platform
