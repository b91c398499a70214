// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Kalu Sweep Agent with options: --preview [--json] [--verbose], --clean ITEM..., --help, --version.
// Returns the exit status: 0 done, 1 something was skipped, 2 usage error.
int runCommandLine(int argc, char **argv);
