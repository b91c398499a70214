// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

namespace platform::sizetext {

// "0.00 KB" for nothing, otherwise two decimals with KB, MB or GB, computed in single precision as the
// texts have always been. Memory sizes use powers of 1024, disk space powers of 1000.
QString memory(quint64 bytes);
QString drive(quint64 bytes);

} // namespace platform::sizetext
