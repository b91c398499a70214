// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProcessMemory.h"

#include <malloc.h>

namespace platform::memory {

// Passes a positive cap to mallopt; zero or less changes nothing.
void limitArenas(int arenas)
{
    if (arenas > 0)
        mallopt(M_ARENA_MAX, arenas);
}

} // namespace platform::memory
