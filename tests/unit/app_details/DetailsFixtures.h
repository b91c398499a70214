// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace detailstest {

// A scan as the engine reports it, for the home /home/ann.
inline QByteArray scanFixture(const QString &home = QStringLiteral("/home/ann"))
{
    // One arg call replaces every %1, so all the home's paths move together. The two junk
    // locations add up to their section's totals, 200 + 14 = 214 files. The cache count of
    // 9000000000 does not fit in 32 bits, and there is no trash section, which lets a test see an
    // empty list.
    return QStringLiteral(R"({"kind": "scan", "time": "2026-12-21T02:00:00Z", "future": [1, 2],
  "junk": {"count": 214, "bytes": 17600000,
           "locations": [{"path": "%1/.cache/thumbnails", "count": 200, "bytes": 17000000},
                         {"path": "/var/tmp/x", "count": 14, "bytes": 600000}],
           "skipped": [{"path": "%1/.cache/locked", "reason": "permission denied"}], "skippedCount": 3},
  "cache": {"count": 9000000000, "bytes": 5000000000,
            "locations": [{"path": "%1/.cache/mozilla/firefox/x.default-release", "count": 0, "bytes": 0,
                           "note": "in use: Firefox is running"},
                          {"path": "%1/.cache/chromium/Default", "count": 9000000000, "bytes": 5000000000}]},
  "cookies": {"count": 3},
  "keepList": {"paths": ["%1/.cache/keep"], "refused": [{"line": 3, "text": "x", "reason": "not an absolute path"}]}
})")
        .arg(home)
        .toUtf8();
}

// A clean of junk and trash.
inline QByteArray cleanFixture(qint64 junkRemoved = 2000, qint64 junkFreed = 163000000)
{
    // Each placeholder stands twice, so what was found equals what was removed. The defaults and
    // the fixed trash figures add up to 163800000 bytes and 2412 items.
    return QStringLiteral(R"({"kind": "clean", "time": "2026-12-21T02:05:00Z",
  "junk": {"count": %1, "bytes": %2, "removed": %1, "freedBytes": %2},
  "trash": {"count": 412, "bytes": 800000, "removed": 412, "freedBytes": 800000}})")
        .arg(junkRemoved)
        .arg(junkFreed)
        .toUtf8();
}

} // namespace detailstest
