// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Builds the real services, the windows and the controller, and runs the application.
int runProgram(int argc, char **argv);
