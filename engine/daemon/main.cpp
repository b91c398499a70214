// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"
#include "Daemon.h"

#include "contract/Identifiers.h"
#include "platform/Application.h"
#include "platform/ProcessMemory.h"

#include <QCoreApplication>

namespace {

int runDaemon(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Observing before claiming the name: whoever sees the name can post requests at once.
    platform::DBusNotificationCenter center;
    Daemon daemon(engine::Environment::fromProcess(), center);
    // Without a session there is nobody to serve: it says so and ends, as it does when the bus goes away.
    platform::ApplicationIdentity identity(contract::engine.identifier);
    if (const auto status = identity.startInSession())
        return *status;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &daemon, &Daemon::shutDown);
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    // The walk's helper threads allocate in bulk during a scan: two arenas keep them from waiting on one
    // lock without giving each thread (and the bus thread) an arena that stays for the daemon's life.
    platform::memory::limitArenas(2);
    return argc > 1 ? runCommandLine(argc, argv) : runDaemon(argc, argv);
}
