// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/RealEngine.h"

#include "platform/Scheduler.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QProcessEnvironment>

#include <csignal>

// Runs the engine as a child process on a session bus of the test's own and waits for what it
// does. The bus comes first: its address has to be in the environment before this process opens
// its session connection, which Qt then keeps, and before the engine starts, since a child copies
// the environment at that moment. RealEngine then starts the program with the fixture's folders,
// watches for its bus name and asks it to quit over the same bus. pumpUntil is the wait loop
// underneath.
PrivateSessionBus::PrivateSessionBus()
{
    daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted(5000))
        return;
    // Output may arrive in pieces, so this waits for a whole line in 100 ms slices. If none comes
    // within 5 s, an empty address leaves isUp() false.
    QDeadlineTimer deadline(5000);
    while (!daemon_.canReadLine() && !deadline.hasExpired())
        daemon_.waitForReadyRead(100);
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    if (!address_.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
}

PrivateSessionBus::~PrivateSessionBus()
{
    daemon_.kill();
    daemon_.waitForFinished(2000);
}

QString RealEngine::executable(const QString &suiteFolder)
{
    return suiteFolder +
           QStringLiteral(
               "/Kalu TAVI.app/Contents/MacOS/Kalu Sweep Agent.app/Contents/MacOS/Kalu Sweep Agent");
}

bool RealEngine::isOnBus()
{
    // interface() is null when there is no bus connection.
    const auto *bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(QString::fromLatin1(busName)).value();
}

QProcessEnvironment fixtureEnvironment(const TempHome &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KALU_SWEEP_TMP"), home.tmp());
    env.insert(QStringLiteral("KALU_SWEEP_VAR_TMP"), home.varTmp());
    env.insert(QStringLiteral("KALU_SWEEP_VAR_CRASH"), home.varCrash());
    env.insert(QStringLiteral("KALU_SWEEP_MOUNTS"), QString());
    return env;
}

RealEngine::RealEngine(const TempHome &home, const QString &suiteFolder)
{
    process_.setProcessEnvironment(fixtureEnvironment(home));
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(executable(suiteFolder), {});
}

RealEngine::~RealEngine()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(QString::fromLatin1(busName), contract::bus::applicationPath,
                                       contract::bus::applicationInterface, QStringLiteral("Terminate")));
    // A refused or unanswered Terminate is not checked; the process gets 5 s to leave and is then
    // killed.
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(2000);
    }
}

void RealEngine::signal(int signalNumber)
{
    // The id is 0 when nothing runs, and kill(0, ...) would signal the test's own process group.
    if (process_.processId() > 0)
        ::kill(pid_t(process_.processId()), signalNumber);
    // Waiting here lets QProcess notice the death, so isRunning() is already false on return.
    if (signalNumber == SIGKILL)
        process_.waitForFinished(5000);
}

bool RealEngine::waitUntilOnBus(int milliseconds)
{
    if (!process_.waitForStarted(5000))
        return false;
    return pumpUntil(nullptr, &RealEngine::isOnBus, milliseconds);
}

bool pumpUntil(platform::VirtualScheduler *clock, const std::function<bool()> &done, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // bound of 0.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (clock)
            clock->advance(0.05);
    }
    return true;
}
