// SPDX-License-Identifier: GPL-3.0-or-later
#include "SizeText.h"

namespace platform::sizetext {

namespace {
// Formats a byte count, changing unit at the square and cube of the base that memory and drive
// pass in. 1,000,000 bytes read 976.56 KB for memory but 1.00 MB for drive; larger sizes stay in
// GB.
QString format(quint64 bytes, quint64 unit)
{
    if (bytes == 0)
        return QStringLiteral("0.00 KB");
    const float value = float(bytes);
    const float kilo = float(unit), mega = kilo * kilo, giga = mega * kilo;
    if (bytes < unit * unit)
        return QString::asprintf("%.2f KB", double(value / kilo));
    if (bytes < unit * unit * unit)
        return QString::asprintf("%.2f MB", double(value / mega));
    return QString::asprintf("%.2f GB", double(value / giga));
}
} // namespace

QString memory(quint64 bytes)
{
    return format(bytes, 1024);
}

QString drive(quint64 bytes)
{
    return format(bytes, 1000);
}

} // namespace platform::sizetext
