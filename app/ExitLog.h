// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

// Every way the window ends says why in its log (standard error, which the session keeps).
namespace exitlog {

// First thing in the program, before Qt writes its first line: a reader that went away (SIGPIPE) no longer
// ends the program; a crash is logged before the default action (a core dump) runs; and an exit() from
// anywhere logs the last reason given.
void install();
// Once the application object exists: SIGTERM, SIGINT and SIGHUP end the program in order through quit,
// logged with the signal and who sent it.
void endOnTerminationSignals(std::function<void()> quit);
// Logs that the program started.
void started();
// The reason of the exit that follows, logged when it happens.
void setReason(const QString &reason);
// Logs the end of the event loop with its status.
void ended(int status);

} // namespace exitlog
