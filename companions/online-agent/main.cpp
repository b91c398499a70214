// OnlineCommunication: owns its bus name, answers Terminate(), asks the online account for maintenance runs
// and reports their outcome.
#include "OnlineAgent.h"

#include "platform/Application.h"
#include "platform/AutomationNames.h"
#include "platform/Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileSystemWatcher>
#include <QStandardPaths>
#include <QTimer>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    platform::ApplicationIdentity identity(QString::fromLatin1(platform::automation::onlineAgentIdentifier));
    if (identity.claim() == platform::ApplicationIdentity::Claim::AlreadyRunning)
        return 0;

    const QByteArray machineIdOverride = qgetenv(platform::automation::machineIdFileVariable);
    const OnlineAgent::Paths paths{platform::files::dataDirectory(),
                                   QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                       QStringLiteral("/Kalu Software/") +
                                       QString::fromLatin1(platform::automation::accountConfigFile),
                                   machineIdOverride.isEmpty() ? QStringLiteral("/etc/machine-id")
                                                               : QString::fromLocal8Bit(machineIdOverride)};

    platform::QtScheduler scheduler;
    OnlineAgent agent(scheduler, paths);
    agent.start();

    // An outcome the window stores is reported at once rather than at the next look.
    QTimer settle;
    settle.setSingleShot(true);
    settle.setInterval(200);
    QObject::connect(&settle, &QTimer::timeout, &agent, &OnlineAgent::checkOutcome);
    QFileSystemWatcher watcher;
    watcher.addPath(paths.dataDirectory);
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &settle, qOverload<>(&QTimer::start));
    return app.exec();
}
