// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "platform/HostStatistics.h"

namespace logic {

// Used share of memory in percent from available and total pages: 100 - the available percent,
// truncated; 99 when less than one percent is available.
int memoryUsedPercent(quint64 availablePages, quint64 totalPages);

// The figures of the memory page: memory in use is what is not available (the page cache the kernel
// gives back on demand is not in use).
struct MemoryFigures
{
    float availableFraction = 0; // the chart's green share
    quint64 availableBytes = 0, usedBytes = 0;
    int usedPercent = 0;
};
MemoryFigures memoryFigures(const platform::MemoryStatistics &stats);
// What the warning box shows for it: the measured share itself. (Raising every figure below 76 to "75"
// would tell the user their memory is three quarters full when it is not.)
QString memoryWarningText(int usedPercent);
// Used share of a volume as two digits at least ("07", "75", "100").
QString driveUsedPercentText(quint64 freeBytes, quint64 totalBytes);

// The choices of the account poll interval ("SOI", in minutes), in the order of its box.
const QStringList &cloudIntervals();
// The box item of an interval; the first for an unknown one.
int cloudIntervalIndex(const QString &soi);
// The interval of a box item; the first for none.
QString cloudInterval(int index);

} // namespace logic
