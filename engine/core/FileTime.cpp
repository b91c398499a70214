// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/FileTime.h"

#include <ctime>

namespace engine {

namespace {

FileTime read(clockid_t clock)
{
    struct timespec ts;
    clock_gettime(clock, &ts);
    return {ts.tv_sec, ts.tv_nsec};
}

} // namespace

QString FileTime::text() const
{
    return QStringLiteral("%1.%2").arg(sec).arg(nsec, 9, 10, QLatin1Char('0'));
}

std::optional<FileTime> FileTime::fromText(const QString &text)
{
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? text : text.left(dot);
    const QString fraction = dot < 0 ? QString() : text.mid(dot + 1);
    bool ok = false;
    FileTime time;
    time.sec = whole.toLongLong(&ok);
    if (!ok || time.sec < 0 || whole.startsWith(QLatin1Char('+')) || fraction.size() > 9)
        return std::nullopt;
    for (const QChar c : fraction)
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
    if (!fraction.isEmpty())
        time.nsec = fraction.leftJustified(9, QLatin1Char('0')).toLongLong();
    return time;
}

FileTime fileClockNow()
{
    const FileTime start = read(CLOCK_REALTIME_COARSE);
    const FileTime precise = read(CLOCK_REALTIME);
    // Ticks come every few milliseconds; a bound keeps a stalled clock from holding the scan. Past it, the
    // coarse clock's reading at the call errs on the safe side: changes just before the call count as later.
    for (int i = 0; i < 400; ++i) {
        const FileTime coarse = read(CLOCK_REALTIME_COARSE);
        if (coarse > precise)
            return coarse;
        const struct timespec step = {0, 100000};
        nanosleep(&step, nullptr);
    }
    return start;
}

} // namespace engine
