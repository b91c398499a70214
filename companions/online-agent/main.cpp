// SPDX-License-Identifier: GPL-3.0-or-later
// OnlineCommunication: owns its bus name, answers Terminate(), asks the online account for maintenance runs
// and reports their outcome.
#include "OnlineAgent.h"

#include "contract/Account.h"
#include "contract/Identifiers.h"
#include "platform/Application.h"
#include "platform/Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileSystemWatcher>
#include <QStandardPaths>
#include <QTimer>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    platform::ApplicationIdentity identity(contract::onlineAgent.identifier);
    if (identity.claim() == platform::ApplicationIdentity::Claim::AlreadyRunning)
        return 0;

    const QByteArray machineIdOverride = qgetenv(contract::account::machineIdFileVariable);
    const OnlineAgent::Paths paths{platform::files::dataDirectory(),
                                   QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                       QStringLiteral("/Kalu Software/") +
                                       QString(contract::account::configFile),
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
