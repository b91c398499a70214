// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace platform::launchagents {

// Key of the autostart entries that stand for launch agents.
extern const char *const kLaunchAgentKey;

// The parent of the application-support folder + "/LaunchAgents" (default ~/.local/LaunchAgents).
QString folder();
QString plistPath(const QString &label);
// Writes label.plist with exactly Label, ProgramArguments (one element) and RunAtLoad = true, and the
// matching autostart entry $XDG_CONFIG_HOME/autostart/<label>.desktop that starts the program at login.
bool write(const QString &label, const QString &programPath);
// Removes label.plist and its autostart entry, and the agents' folder when nothing else is left in it.
// Returns the files removed.
QStringList remove(const QString &label);

} // namespace platform::launchagents
