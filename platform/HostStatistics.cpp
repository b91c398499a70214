// SPDX-License-Identifier: GPL-3.0-or-later
#include "HostStatistics.h"

#include <QFile>
#include <QHash>

#include <cstdio>

#include <sys/statvfs.h>
#include <unistd.h>

namespace platform::host {

// Takes snapshots of memory use and disk space from the system. memory turns the text of a meminfo
// file into a table of kilobyte counts and then into pages, while volume asks statvfs about one
// path. Both return no value when their source cannot be read, and memory also when MemTotal or
// MemFree is absent.
std::optional<MemoryStatistics> memory(const QString &meminfoPath)
{
    QFile file(meminfoPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QHash<QByteArray, quint64> kb;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QList<QByteArray> words = line.mid(colon + 1).simplified().split(' ');
        // The first word is the number: "MemFree:    2048 kB" is stored as 2048. A value that is
        // no number becomes 0.
        kb.insert(line.left(colon), words.value(0).toULongLong());
    }
    if (!kb.contains("MemTotal") || !kb.contains("MemFree"))
        return std::nullopt;
    MemoryStatistics stats;
    const long page = sysconf(_SC_PAGESIZE);
    if (page <= 0)
        std::fputs("getting page size", stderr); // the usual size stands in
    stats.pageSize = page > 0 ? quint64(page) : 4096;
    // With 4096-byte pages, 2048 kB become 2048 * 1024 / 4096 = 512 pages.
    const auto pages = [&](quint64 k) { return k * 1024 / stats.pageSize; };
    const quint64 total = pages(kb.value("MemTotal"));
    stats.freePages = pages(kb.value("MemFree"));
    stats.activePages = pages(kb.value("Active"));
    stats.inactivePages = pages(kb.value("Inactive"));
    const quint64 accounted = stats.freePages + stats.activePages + stats.inactivePages;
    // The counts are unsigned, so without this test a sum above the total would wrap to a huge
    // number.
    stats.wiredPages = total > accounted ? total - accounted : 0;
    const quint64 available = kb.contains("MemAvailable")
                                  ? kb.value("MemAvailable")
                                  : kb.value("MemFree") + kb.value("Buffers") + kb.value("Cached");
    stats.availablePages = qMin(pages(available), total);
    return stats;
}

std::optional<VolumeStatistics> volume(const QString &path)
{
    struct statvfs st;
    if (::statvfs(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    // statvfs counts both in units of f_frsize. f_bavail leaves out the blocks reserved for
    // privileged users, so free can be less than what is unused.
    return VolumeStatistics{quint64(st.f_bavail) * st.f_frsize, quint64(st.f_blocks) * st.f_frsize};
}

} // namespace platform::host
