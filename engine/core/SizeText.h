#pragma once

#include <QString>
#include <QtGlobal>

namespace engine {

// Disk-space size text in decimal units: "0.00 KB" for nothing, else two decimals with KB, MB or GB.
QString getFormattedStringForDriveSize(quint64 bytes);

} // namespace engine
