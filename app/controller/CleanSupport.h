// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The outlet and store operations the controller files share.

#include "Widgets.h"
#include "logic/ScanLogic.h"
#include "logic/StoredResults.h"

#include <QWidget>

namespace cleaning {

using logic::stockText;
using ui::isChecked;
using ui::setChecked;
using ui::setEnabled;
using ui::setHidden;

} // namespace cleaning
