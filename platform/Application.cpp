// SPDX-License-Identifier: GPL-3.0-or-later
#include "Application.h"

#include "contract/Identifiers.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <cstdio>

namespace platform {

// Holds one well-known name on the session bus for this process and answers calls on an object
// exported beside it. claim() takes the name; startInSession() turns its result into an exit
// status, or into nothing when the program should go on, and subscribes busDisconnected() to the
// loss of the bus. owned_ becomes true only through a successful claim and decides whether the
// destructor releases anything. From another process, activateRunning() calls the holder's
// Activate() over the bus.
const char *const ApplicationIdentity::objectPath = contract::bus::applicationPath.latin1();
const char *const ApplicationIdentity::interfaceName = contract::bus::applicationInterface.latin1();

ApplicationIdentity::ApplicationIdentity(QString busName, QObject *parent)
    : QObject(parent), busName_(std::move(busName))
{
}

ApplicationIdentity::~ApplicationIdentity()
{
    if (owned_) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(QString::fromLatin1(objectPath));
        bus.unregisterService(busName_);
    }
}

ApplicationIdentity::Claim ApplicationIdentity::claim()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return Claim::NoBus;
    // The object is exported before the name is requested, so whoever sees the name appear finds
    // the object already in place. Only scriptable slots are exported, which keeps
    // busDisconnected() off the bus.
    bus.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportScriptableSlots);
    const auto reply = bus.interface()->registerService(busName_, QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    // A failed request counts as AlreadyRunning too. The export is undone here because the
    // destructor does so only when owned_ is set.
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        bus.unregisterObject(QString::fromLatin1(objectPath));
        return Claim::AlreadyRunning;
    }
    owned_ = true;
    return Claim::Owned;
}

std::optional<int> ApplicationIdentity::startInSession()
{
    const QByteArray program = QCoreApplication::applicationName().toLocal8Bit();
    switch (claim()) {
    case Claim::AlreadyRunning:
        return 0;
    case Claim::NoBus:
        std::fprintf(stderr, "%s: no session bus (DBUS_SESSION_BUS_ADDRESS): not started\n",
                     program.constData());
        return 1;
    case Claim::Owned:
        break;
    }
    // libdbus tells every connection that it lost its bus with this local signal.
    QDBusConnection::sessionBus().connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                                          QStringLiteral("org.freedesktop.DBus.Local"),
                                          QStringLiteral("Disconnected"), this, SLOT(busDisconnected()));
    return std::nullopt;
}

void ApplicationIdentity::busDisconnected()
{
    std::fprintf(stderr, "%s: the session bus went away: ending\n",
                 QCoreApplication::applicationName().toLocal8Bit().constData());
    owned_ = false; // nothing left to give back
    QCoreApplication::exit(1);
}

bool ApplicationIdentity::activateRunning(const QString &busName)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    const QDBusMessage reply = bus.call(
        QDBusMessage::createMethodCall(busName, QString::fromLatin1(objectPath),
                                       QString::fromLatin1(interfaceName), QStringLiteral("Activate")),
        QDBus::Block, 3000);
    // An error reply, or no reply within the 3000 ms, gives false.
    return reply.type() == QDBusMessage::ReplyMessage;
}

void ApplicationIdentity::Terminate()
{
    // message() and connection() are meaningful only during a call from the bus; a direct call
    // leaves terminateCaller_ as it was.
    if (calledFromDBus()) {
        const QString sender = message().service();
        const auto pid = connection().interface()->servicePid(sender);
        // Sender ":1.42" with process 1234 is kept as ":1.42 (process 1234)"; without a process id
        // the bus name stands alone.
        terminateCaller_ =
            pid.isValid() ? QStringLiteral("%1 (process %2)").arg(sender).arg(pid.value()) : sender;
    }
    if (onTerminate)
        onTerminate();
    else
        QCoreApplication::quit();
}

void ApplicationIdentity::Activate()
{
    if (onActivate)
        onActivate();
}

} // namespace platform
