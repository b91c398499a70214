// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/PropertyList.h"

#include <QString>

#include <optional>

namespace logic {

// A text of the results store as last read; null when the store or the key is missing.
inline QString stockText(const std::optional<platform::Dictionary> &stock, const QString &key)
{
    return stock ? stock->string(key) : QString();
}

} // namespace logic
