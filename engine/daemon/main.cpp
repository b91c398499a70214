// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"
#include "Daemon.h"

#include "contract/Identifiers.h"
#include "platform/Application.h"
#include "platform/Scheduler.h"

#include <QCoreApplication>
#include <QDBusConnection>

namespace {

int runDaemon(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Observing before claiming the name: whoever sees the name can post requests at once.
    platform::DBusNotificationCenter center;
    Daemon daemon(engine::Environment::fromProcess(), center);
    platform::ApplicationIdentity identity(contract::engine.identifier);
    if (identity.claim() == platform::ApplicationIdentity::Claim::AlreadyRunning)
        return 0;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &daemon, &Daemon::shutDown);
    // The session's bus going away means the session ended: so does the service.
    platform::QtScheduler scheduler;
    if (center.isConnected()) {
        scheduler.every(2.0, [] {
            if (!QDBusConnection::sessionBus().isConnected())
                QCoreApplication::quit();
        });
    }
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    return argc > 1 ? runCommandLine(argc, argv) : runDaemon(argc, argv);
}
