// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The files the window shares with the online agent.
namespace agentfiles {

// "infoTransactional.plist": read, set one key, write back; nothing when the file is missing.
bool storeTransactionalValue(const QString &key, const QString &value);
// The address in "CloudLoginURL.dat", as the file holds it.
QString cloudLoginBase();

} // namespace agentfiles
