// SPDX-License-Identifier: GPL-3.0-or-later
// OnlineCommunication: owns its bus name, answers Terminate(), asks the online account for maintenance runs
// and reports their outcome. It lives as long as the session's bus.
#include "OnlineAgent.h"

#include "contract/Account.h"
#include "contract/Identifiers.h"
#include "platform/Application.h"
#include "platform/Files.h"
#include "platform/ProcessMemory.h"

#include <QCoreApplication>
#include <QStandardPaths>

int main(int argc, char **argv)
{
    // Its only other thread is Qt's bus thread, which allocates little: one arena for both.
    platform::memory::limitArenas(1);
    QCoreApplication app(argc, argv);
    platform::ApplicationIdentity identity(contract::onlineAgent.identifier);
    if (const auto status = identity.startInSession())
        return *status;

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
    return app.exec();
}
