// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the real front end on a fresh home under the test's session bus and watches it from outside.
#include "support/RealEngine.h"
#include "support/TempHome.h"

#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

namespace {
const QString kSuite = QStringLiteral(TAVI_SUITE_DIR);

template <typename Pred> bool pumpUntil(Pred done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

bool owned(const QString &name)
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value();
}

void terminate(const QString &name)
{
    QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(name, "/com/KaluTAVI/Application",
                                                                      "com.KaluTAVI.Application",
                                                                      "Terminate"),
                                       QDBus::Block, 2000);
}

const QStringList kPrograms{"Kalu-Software.KaluTAVI", "Kalu-Software.KaluSweepAgent",
                            "Kalu-Software.OnlineCommunication", "Kalu-Software.KaluTAVIScheduleHelper"};
} // namespace

class Startup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!privateBus.isUp() || !QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus (run under dbus-run-session)";
    }
    void TearDown() override
    {
        for (const QString &name : kPrograms) {
            if (QDBusConnection::sessionBus().isConnected() && owned(name))
                terminate(name);
        }
        pumpUntil([] { return std::none_of(kPrograms.begin(), kPrograms.end(), owned); }, 5000);
        if (frontEnd.state() != QProcess::NotRunning) {
            frontEnd.kill();
            frontEnd.waitForFinished(2000);
        }
    }
    // A bus of this test's own, so that no program another test left running can answer.
    PrivateSessionBus privateBus;
    TempHome home;
    QProcess frontEnd;
};

TEST_F(Startup, FreshHomeGetsItsStoreEngineAgentAndAScanRequest)
{
    platform::DBusNotificationCenter bus;
    QList<platform::Notification> requests;
    int observer = 0;
    bus.addObserver(&observer, "scan", "Scan Notification", "com.test.net",
                    [&](const platform::Notification &n) { requests << n; });
    pumpUntil([] { return false; }, 100);

    // The engine the front end starts looks only at stand-ins for the system folders.
    QProcessEnvironment env = fixtureEnvironment(home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    frontEnd.setProcessEnvironment(env);
    frontEnd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    frontEnd.start(kSuite + "/Kalu TAVI.app/Contents/MacOS/Kalu TAVI", QStringList());
    ASSERT_TRUE(frontEnd.waitForStarted(5000));

    ASSERT_TRUE(pumpUntil([&] { return !requests.isEmpty(); }, 20000)) << "no scan request";
    // The request follows the start of the scan by one second.
    EXPECT_GE(clock.elapsed(), 900);
    const QVariantMap info = requests.first().userInfo;
    EXPECT_EQ(info,
              (QVariantMap{{"name", "John Doe"}, {"phone", "22222222222"}, {"address", "Dummy address"}}));

    EXPECT_TRUE(QFileInfo(home.dataDirectory()).isDir());
    EXPECT_TRUE(QFileInfo::exists(home.resultsStore()));
    EXPECT_TRUE(pumpUntil([] { return owned("Kalu-Software.KaluTAVI"); }, 5000));
    EXPECT_TRUE(pumpUntil([] { return owned("Kalu-Software.KaluSweepAgent"); }, 10000))
        << "engine not running";
    EXPECT_TRUE(pumpUntil([] { return owned("Kalu-Software.OnlineCommunication"); }, 10000))
        << "agent not running";

    const auto agent = platform::plist::readDictionary(
        home.home() + "/.local/LaunchAgents/com.KaluTAVI.kaluTAVIOnlineCommunication.plist");
    ASSERT_TRUE(agent);
    EXPECT_EQ(agent->keys(), (QStringList{"Label", "ProgramArguments", "RunAtLoad"}));
    EXPECT_EQ(agent->string("Label"), "com.KaluTAVI.kaluTAVIOnlineCommunication");
    const QString program = agent->value("ProgramArguments").toList().value(0).toString();
    EXPECT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();

    // A second start leaves the running instance alone and exits at once.
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(kSuite + "/Kalu TAVI.app/Contents/MacOS/Kalu TAVI", QStringList());
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(frontEnd.state(), QProcess::Running);
}

// Every end of the window says why on standard error, and a reader of it that goes away (a closed terminal,
// a pipe whose other end ended) no longer ends the window without a word.
TEST_F(Startup, EveryEndSaysWhyAndALostReaderEndsNothing)
{
    home.write(home.resultsStore()); // a later launch: no scan of its own
    QProcessEnvironment env = fixtureEnvironment(home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const QString program = kSuite + "/Kalu TAVI.app/Contents/MacOS/Kalu TAVI";
    const auto startLogged = [&](QProcess &p) {
        p.setProcessEnvironment(env);
        p.start(program, QStringList());
        return p.waitForStarted(5000) &&
               pumpUntil([&] { return p.waitForReadyRead(10), owned("Kalu-Software.KaluTAVI"); }, 10000);
    };

    // Its reader gone (a pipe whose other end ended at once), the window goes on, and ends as asked.
    frontEnd.setProcessEnvironment(env);
    frontEnd.start(QStringLiteral("bash"),
                   {QStringLiteral("-c"), QStringLiteral("set -o pipefail; \"$0\" 2>&1 | true"), program});
    ASSERT_TRUE(frontEnd.waitForStarted(5000));
    ASSERT_TRUE(pumpUntil([] { return owned("Kalu-Software.KaluTAVI"); }, 10000));
    pumpUntil([] { return false; }, 500);
    terminate("Kalu-Software.KaluTAVI");
    ASSERT_TRUE(frontEnd.waitForFinished(10000));
    EXPECT_EQ(frontEnd.exitCode(), 0) << "128 + 13 is SIGPIPE";

    // A signal: logged with who sent it.
    QProcess window;
    window.setProcessChannelMode(QProcess::MergedChannels);
    ASSERT_TRUE(startLogged(window));
    ::kill(pid_t(window.processId()), SIGTERM);
    ASSERT_TRUE(window.waitForFinished(10000));
    const QString log = QString::fromLocal8Bit(window.readAll());
    EXPECT_EQ(window.exitCode(), 0);
    EXPECT_TRUE(log.contains("Kalu TAVI started")) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Kalu TAVI ends with status 0: signal %1 (TERM) from process %2")
                                 .arg(SIGTERM)
                                 .arg(QCoreApplication::applicationPid())))
        << log.toStdString();
}

// Without a session bus the window reaches no engine: it does not start (it would scan for ever), and says
// so on standard error and in a message box.
TEST(StartupWithoutABus, SaysSoAndDoesNotStart)
{
    TempHome home;
    QProcessEnvironment env = fixtureEnvironment(home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.root() + "/no-bus-here");
    env.remove("DISPLAY");
    QProcess window;
    window.setProcessEnvironment(env);
    window.setProcessChannelMode(QProcess::MergedChannels);
    window.start(kSuite + "/Kalu TAVI.app/Contents/MacOS/Kalu TAVI", QStringList());
    ASSERT_TRUE(window.waitForStarted(5000));
    QByteArray log;
    QDeadlineTimer deadline(15000);
    while (!log.contains("no session bus") && !deadline.hasExpired() && window.state() == QProcess::Running) {
        window.waitForReadyRead(100);
        log += window.readAll();
    }
    EXPECT_TRUE(log.contains("Kalu TAVI: no session bus.")) << log.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home.resultsStore())) << "nothing was started";
    // The message box waits for the user; a signal ends it as a click would.
    ::kill(pid_t(window.processId()), SIGTERM);
    ASSERT_TRUE(window.waitForFinished(10000));
    EXPECT_EQ(window.exitCode(), 1);
}
