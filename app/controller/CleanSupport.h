#pragma once

// The outlet operations the cleaning and fix-issues controllers use.

#include "Widgets.h"
#include "logic/ScanLogic.h"

#include <QWidget>

namespace cleaning {

using ui::isChecked;
using ui::selectPage;
using ui::setChecked;
using ui::setEnabled;
using ui::setHidden;

// A result field with nothing to clean: exactly "0" or "skipped".
inline bool hasNothingToDo(const QWidget *resultField)
{
    return logic::hasNothingToDo(ui::text(resultField));
}

} // namespace cleaning
