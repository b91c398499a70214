// SPDX-License-Identifier: GPL-3.0-or-later
// The background programs live as long as the session's bus: started without one they say so and end, and
// they end when it goes away. The engine's command line needs no bus.
#include "support/RealEngine.h"
#include "support/TempHome.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

namespace {
// Checks how the suite's programs behave without a session bus and when they lose one. The first
// test points them at a socket that does not exist and expects exit code 1 with a message, while
// the engine's command-line options still succeed. The second starts a bus daemon of its own,
// waits until each background program owns its name there, kills the daemon and expects exit code
// 1 with a different message. Both work through the same list of programs.
const QString kSuite = QStringLiteral(TAVI_SUITE_DIR);
const QString kMacOS = kSuite + "/Kalu TAVI.app/Contents/MacOS";

struct Program
{
    const char *busName;
    QString executable;
};

// Builds the list in the same order at each call; the second test relies on that to match a
// running process to its name by index.
QList<Program> backgroundPrograms()
{
    return {{"Kalu-Software.OnlineCommunication",
             kMacOS + "/OnlineCommunication.app/Contents/MacOS/OnlineCommunication"},
            {"Kalu-Software.KaluTAVIScheduleHelper",
             kMacOS + "/Kalu TAVI Schedule Helper.app/Contents/MacOS/Kalu TAVI Schedule Helper"},
            {"Kalu-Software.KaluSweepAgent", RealEngine::executable(kSuite)}};
}

// Runs a program to its end on the given environment; its exit code and standard error.
std::pair<int, QString> runToEnd(const QString &program, const QStringList &arguments,
                                 const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    // A program still running after 20 seconds is killed and reported as -1 with a text in place
    // of its errors, so the caller's check of the exit code fails with the reason shown.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return {-1, QStringLiteral("did not end")};
    }
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
}
} // namespace

TEST(SessionBus, WithoutABusTheBackgroundProgramsSaySoAndEnd)
{
    TempHome home;
    QProcessEnvironment env = fixtureEnvironment(home);
    // No socket exists at this path in the fixture home, so connecting fails instead of reaching
    // the bus of whoever runs the tests.
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.root() + "/no-bus-here");
    env.remove("DISPLAY"); // nothing to start a bus from either
    for (const Program &p : backgroundPrograms()) {
        SCOPED_TRACE(p.busName);
        const auto [code, errors] = runToEnd(p.executable, {}, env);
        EXPECT_EQ(code, 1);
        EXPECT_TRUE(errors.contains("no session bus")) << errors.toStdString();
    }
    // The engine's command line works without one.
    for (const QStringList &arguments : {QStringList{"--version"}, {"--help"}, {"--preview"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const auto [code, errors] = runToEnd(RealEngine::executable(kSuite), arguments, env);
        EXPECT_EQ(code, 0) << errors.toStdString();
    }
}

TEST(SessionBus, TheBackgroundProgramsEndWhenTheBusGoes)
{
    TempHome home;
    QProcess daemon;
    // With --nofork the daemon stays this QProcess's own child, so that killing it takes the bus
    // away. It prints its address on standard output, descriptor 1.
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(daemon.waitForStarted(5000));
    QDeadlineTimer deadline(5000);
    // Waits for a whole line, so that half an address is never used, in steps of 100 ms up to 5
    // seconds in all.
    while (!daemon.canReadLine() && !deadline.hasExpired())
        daemon.waitForReadyRead(100);
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());

    QProcessEnvironment env = fixtureEnvironment(home);
    env.insert("DBUS_SESSION_BUS_ADDRESS", address);
    // Held by pointer, since a QProcess can be neither copied nor moved when the vector grows.
    std::vector<std::unique_ptr<QProcess>> running;
    for (const Program &p : backgroundPrograms()) {
        running.push_back(std::make_unique<QProcess>());
        running.back()->setProcessEnvironment(env);
        running.back()->start(p.executable, QStringList());
        ASSERT_TRUE(running.back()->waitForStarted(5000));
    }
    {
        // A separate connection to the daemon started above. The block ends its use before
        // disconnectFromBus drops it by name.
        QDBusConnection probe = QDBusConnection::connectToBus(address, "probe");
        const auto allOnTheBus = [&] {
            for (const Program &p : backgroundPrograms()) {
                if (!probe.interface()->isServiceRegistered(p.busName).value())
                    return false;
            }
            return true;
        };
        // The names must be owned before the daemon dies: a program still starting would find no
        // bus at all and not be tested for losing one.
        EXPECT_TRUE(pumpUntil(nullptr, allOnTheBus, 20000));
    }
    QDBusConnection::disconnectFromBus("probe");

    daemon.kill();
    daemon.waitForFinished(5000);
    for (size_t i = 0; i < running.size(); ++i) {
        SCOPED_TRACE(backgroundPrograms()[int(i)].busName);
        QProcess &p = *running[i];
        // A program that outlives its bus is recorded and killed, and the loop goes on, so one
        // failure does not hide the others.
        if (!p.waitForFinished(20000)) {
            ADD_FAILURE() << "still running after its bus went away";
            p.kill();
            p.waitForFinished();
            continue;
        }
        EXPECT_EQ(p.exitCode(), 1);
        const QString errors = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_TRUE(errors.contains("the session bus went away")) << errors.toStdString();
    }
}
