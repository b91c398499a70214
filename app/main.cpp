// SPDX-License-Identifier: GPL-3.0-or-later
#include "Program.h"

#include "platform/ProcessMemory.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    // Answered before any display or bus is touched, so they work from a plain terminal.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Kalu TAVI " TAVI_VERSION "\n");
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("Usage: kalu-tavi [--version | --help]\n"
                        "\n"
                        "Starts the Kalu TAVI window and its status-bar item, or brings the running window\n"
                        "to the front. Qt's own options (-platform, -style, ...) are accepted as well.\n"
                        "\n"
                        "  --help     print this text\n"
                        "  --version  print the version\n");
            return 0;
        }
    }
    // The bus and event threads allocate little: they share the main thread's arena.
    platform::memory::limitArenas(1);
    return runProgram(argc, argv);
}
