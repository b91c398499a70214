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

} // namespace platform::bundle
