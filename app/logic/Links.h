// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace logic {

// Whether an address from a link file leads to a page a user can visit: http or https, with a host that
// is neither reserved for examples and tests (example.com, .example, .test, .invalid, localhost) nor a
// social network that has closed. Controls of the other addresses are not shown.
bool isRealAddress(const QString &address);

} // namespace logic
