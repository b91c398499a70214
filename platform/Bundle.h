// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace platform::bundle {

// The bundle that holds the running executable: two levels above Contents/MacOS.
QString mainBundlePath();
// Overrides mainBundlePath() (tests that run outside the suite tree).
void setMainBundlePathForTesting(const QString &path);
QString infoPlistPath(const QString &bundlePath);
// CFBundleIdentifier of a bundle; empty when unreadable.
QString identifier(const QString &bundlePath);
// Full path of the executable named by CFBundleExecutable (default: the bundle name without .app).
QString executablePath(const QString &bundlePath);
// What lives beside a bundle's executable, by name: the suite's companions and tools ("Kalu Sweep Agent.app")
// and its link files ("URL.dat") are in the main bundle's <bundle>/Contents/MacOS.
QString innerPath(const QString &name, const QString &bundlePath = mainBundlePath());

} // namespace platform::bundle
