// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/Widgets.h"

#include <QAbstractButton>
#include <QLabel>

namespace cleaning {

// An item count reading "0" or "Cleaned" has nothing left: its box is cleared (and a "Cleaned" count
// goes back to "0"). Returns whether the item still has something to clean.
inline bool itemHasSomethingToClean(QLabel *countField, QAbstractButton *checkButton)
{
    const QString t = ui::text(countField);
    if (t == QLatin1String("0") || t == QLatin1String("Cleaned")) {
        ui::setChecked(checkButton, false);
        if (t == QLatin1String("Cleaned"))
            ui::setText(countField, QStringLiteral("0"));
        return false;
    }
    return true;
}

// Item rule of the internet issues page and of the main system history items.
inline void applyItemRule(QLabel *countField, QAbstractButton *checkButton)
{
    const bool something = itemHasSomethingToClean(countField, checkButton);
    if (something)
        ui::setChecked(checkButton, true);
    ui::setEnabled(checkButton, something);
}

} // namespace cleaning
