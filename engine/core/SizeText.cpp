#include "engine/core/SizeText.h"

namespace engine {

QString getFormattedStringForDriveSize(quint64 bytes)
{
    if (bytes == 0)
        return QStringLiteral("0.00 KB");
    // Single precision on purpose: the front end's own texts are computed the same way.
    const float value = float(bytes);
    if (bytes < 1000000ULL)
        return QString::asprintf("%.2f KB", double(value / 1000.0f));
    if (bytes < 1000000000ULL)
        return QString::asprintf("%.2f MB", double(value / 1000000.0f));
    return QString::asprintf("%.2f GB", double(value / 1000000000.0f));
}

} // namespace engine
