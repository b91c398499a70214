// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace platform::memory {

// Caps the allocator's arenas at `arenas`, before the program starts any thread. Each thread that
// allocates otherwise gets an arena of its own (Qt's bus and event threads among them), whose pages and
// free lists stay with the process for as long as it lives.
void limitArenas(int arenas);

} // namespace platform::memory
