// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatusLogic.h"

namespace logic {

// Turns raw page, byte and interval values into the percentages and texts a status display needs,
// keeping no state between calls. The memory figures share one clamped page count, from which both
// the byte amounts and the percentage are derived. The interval lookups convert between text and
// box index over a single fixed list.
int memoryUsedPercent(quint64 availablePages, quint64 totalPages)
{
    if (totalPages == 0)
        return 0;
    // With 1 of 3 pages available, 33.3 truncates to 33 and the result is 67; a truncated 0 gives
    // 99, so 100 is never reported.
    const int availablePercent = int(100.0 * double(availablePages) / double(totalPages));
    return availablePercent == 0 ? 99 : 100 - availablePercent;
}

MemoryFigures memoryFigures(const platform::MemoryStatistics &stats)
{
    MemoryFigures figures;
    const quint64 total = stats.totalPages();
    // Clamped so that the unsigned total - available below cannot wrap.
    const quint64 available = qMin(stats.availablePages, total);
    figures.availableFraction = total ? float(double(available) / double(total)) : 0.f;
    figures.availableBytes = available * stats.pageSize;
    figures.usedBytes = quint64(float(double(total - available) * double(stats.pageSize)));
    figures.usedPercent = memoryUsedPercent(available, total);
    return figures;
}

QString memoryWarningText(int usedPercent)
{
    return QString::number(usedPercent);
}

QString driveUsedPercentText(quint64 freeBytes, quint64 totalBytes)
{
    if (totalBytes == 0)
        return QStringLiteral("00");
    const long double fraction = static_cast<long double>(freeBytes) / static_cast<long double>(totalBytes);
    // 935 free of 1000 leaves 6.5, truncated to 6 and padded to "06".
    const int used = int(100.0L - 100.0L * fraction);
    return used <= 9 ? QStringLiteral("0") + QString::number(used) : QString::number(used);
}

const QStringList &cloudIntervals()
{
    static const QStringList values{QStringLiteral("5"),  QStringLiteral("10"), QStringLiteral("15"),
                                    QStringLiteral("20"), QStringLiteral("25"), QStringLiteral("30"),
                                    QStringLiteral("60")};
    return values;
}

int cloudIntervalIndex(const QString &soi)
{
    const int index = int(cloudIntervals().indexOf(soi));
    // indexOf gives -1 for an unlisted text, which becomes item 0, "5".
    return index < 0 ? 0 : index;
}

QString cloudInterval(int index)
{
    return index >= 0 && index < cloudIntervals().size() ? cloudIntervals().at(index)
                                                         : cloudIntervals().first();
}

} // namespace logic
