// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The outlet and store operations the controller files share.

#include "Widgets.h"
#include "logic/ScanLogic.h"
#include "platform/PropertyList.h"

#include <QWidget>

#include <optional>

namespace cleaning {

using ui::isChecked;
using ui::setChecked;
using ui::setEnabled;
using ui::setHidden;

// A result field with nothing to clean: exactly "0" or "skipped".
inline bool hasNothingToDo(const QWidget *resultField)
{
    return logic::hasNothingToDo(ui::text(resultField));
}

// A text of the results store as last read (savedStock); null when the store or the key is missing.
inline QString stockText(const std::optional<platform::Dictionary> &stock, const QString &key)
{
    return stock ? stock->string(key) : QString();
}

} // namespace cleaning
