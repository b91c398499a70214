// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Scheduler.h"

#include <QStringList>

// Removes the temporary files that atomic writes of these files left when their program was killed
// mid-write: now, and once more for any still too young to tell from a write under way, when they are old
// enough.
void removeLeftoverTemporaries(platform::Scheduler &scheduler, const QStringList &paths);

// A temporary file younger than this may belong to a write still under way.
inline constexpr int leftoverMinimumAge = 60; // seconds
