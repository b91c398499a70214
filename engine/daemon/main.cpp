#include "CommandLine.h"
#include "Daemon.h"

#include "platform/Application.h"

#include <QCoreApplication>

namespace {

int runDaemon(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    platform::ApplicationIdentity identity(QStringLiteral("Kalu-Software.KaluSweepAgent"));
    if (identity.claim() == platform::ApplicationIdentity::Claim::AlreadyRunning)
        return 0;
    platform::DBusNotificationCenter center;
    Daemon daemon(engine::Environment::fromProcess(), center);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &daemon, &Daemon::shutDown);
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    return argc > 1 ? runCommandLine(argc, argv) : runDaemon(argc, argv);
}
