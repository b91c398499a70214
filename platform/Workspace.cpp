// SPDX-License-Identifier: GPL-3.0-or-later
#include "Workspace.h"

#include "Bundle.h"

#include "contract/Identifiers.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDebug>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace platform {

bool SessionWorkspace::launchApplicationAtPath(const QString &bundlePath, int options)
{
    Q_UNUSED(options) // every program here raises its own window when it has one
    const QString id = bundle::identifier(bundlePath);
    if (!id.isEmpty() && isRunning(id))
        return false; // the running instance is left alone
    const QString program = bundle::executablePath(bundlePath);
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable())
        return false; // a missing bundle launches nothing, silently
    return QProcess::startDetached(program, {}, info.absolutePath());
}

QStringList SessionWorkspace::runningApplicationIdentifiers() const
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return {};
    QStringList names;
    const QStringList all = bus.interface()->registeredServiceNames().value();
    for (const QString &name : all) {
        if (!name.startsWith(QLatin1Char(':')) && name != QLatin1String("org.freedesktop.DBus"))
            names << name;
    }
    return names;
}

void SessionWorkspace::terminateApplication(const QString &identifier)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    bus.call(QDBusMessage::createMethodCall(identifier, contract::bus::applicationPath,
                                            contract::bus::applicationInterface, QStringLiteral("Terminate")),
             QDBus::NoBlock);
}

bool SessionWorkspace::openUrl(const QUrl &url)
{
    if (!url.isValid())
        return false;
    // The address is one argument of the opener, never shell text.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

bool SessionWorkspace::launchApplication(const QString &name)
{
    const QString onPath = QStandardPaths::findExecutable(name);
    if (!onPath.isEmpty())
        return QProcess::startDetached(onPath, {});
    const auto application = DesktopApplications().find(name + QStringLiteral(".desktop"));
    return application && launchDesktopApplication(*application);
}

bool SessionWorkspace::launchDesktopApplication(const DesktopApplication &application)
{
    if (application.program.isEmpty())
        return false;
    return QProcess::startDetached(application.program, application.arguments, application.workingDirectory);
}

bool RecordingWorkspace::launchApplicationAtPath(const QString &bundlePath, int options)
{
    launches << Launch{bundlePath, options};
    const QString id = bundle::identifier(bundlePath);
    if (!id.isEmpty() && running.contains(id))
        return false;
    if (launchedBundlesRun && !id.isEmpty())
        running << id;
    return true;
}

} // namespace platform
