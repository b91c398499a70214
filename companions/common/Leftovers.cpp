// SPDX-License-Identifier: GPL-3.0-or-later
#include "Leftovers.h"

#include "platform/PropertyList.h"

#include <QDebug>
#include <QFileInfo>

namespace {
// Sweeps the temporaries of the given paths at once and reports whether some were too young to
// remove; that result decides whether the scheduler runs a second, final sweep.
bool sweep(const QStringList &paths)
{
    bool young = false;
    for (const QString &path : paths) {
        const auto done = platform::plist::removeStaleTemporaries(path, leftoverMinimumAge);
        if (done.removed > 0)
            qInfo().noquote() << QStringLiteral(
                                     "Removed %1 temporary file(s) left by an interrupted write of %2")
                                     .arg(done.removed)
                                     .arg(QFileInfo(path).fileName());
        young = young || done.young > 0;
    }
    return young;
}
} // namespace

void removeLeftoverTemporaries(platform::Scheduler &scheduler, const QStringList &paths)
{
    // One second past the limit: a temporary created just before the first sweep is about 61 s old
    // at the second.
    if (sweep(paths))
        scheduler.after(leftoverMinimumAge + 1, [paths] { sweep(paths); });
}
