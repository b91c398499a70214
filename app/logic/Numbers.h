// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How the window shows the numbers it is given: one format for counts everywhere, the locale's. The
// results store keeps them as the engine writes them ("3242", "12.50 MB").

#include <QString>

namespace logic {

// 3242 as the locale writes it ("3,242" in English).
QString shownCount(qlonglong number);
// The number that picks a plural form for a count of any size (the forms follow the last digits).
int pluralCount(qint64 number);
// A count of the results store ("3242") or a size text ("12.50 MB", also in brackets) in the locale's
// format, its unit translated; any other text as it is.
QString shownData(const QString &data);

} // namespace logic
