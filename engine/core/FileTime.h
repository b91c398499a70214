// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <sys/stat.h>

#include <compare>
#include <optional>

namespace engine {

// A moment as the kernel stamps changes of files: seconds and nanoseconds since the epoch.
struct FileTime
{
    qint64 sec = 0;
    qint64 nsec = 0;

    auto operator<=>(const FileTime &) const = default;

    static FileTime changeOf(const struct stat &st) { return {st.st_ctim.tv_sec, st.st_ctim.tv_nsec}; }
    static FileTime modificationOf(const struct stat &st) { return {st.st_mtim.tv_sec, st.st_mtim.tv_nsec}; }
    // Microseconds since the epoch, rounded down: how the browsers stamp their rows.
    qint64 micros() const { return sec * 1000000 + nsec / 1000; }

    // "1766283245.123456789": exact, for the details files and the requests that carry it back.
    QString text() const;
    static std::optional<FileTime> fromText(const QString &text);
};

// The moment a scan begins, on the kernel's clock for file changes. That clock is the coarse one, a tick
// behind the precise clock, so a change made right after a precise "now" can be stamped before it; this
// waits (a tick or two, a few milliseconds) until the coarse clock has passed the precise moment of the
// call. Every change made before the call is stamped earlier than the result, every change made after
// the call returns at or after it.
FileTime fileClockNow();

} // namespace engine
