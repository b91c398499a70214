// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Application.h"
#include "contract/Identifiers.h"
#include "platform/Workspace.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <unistd.h>

// The interface is given to moc as a literal; callers reach it through the shared names.
TEST(ApplicationIdentity, AnswersTerminateOnTheSharedPathAndInterface)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        GTEST_SKIP() << "no session bus";
    platform::ApplicationIdentity identity(
        QStringLiteral("Kalu-Software.Tests.Identity.p%1").arg(::getpid()));
    int terminated = 0;
    identity.onTerminate = [&terminated] { ++terminated; };
    ASSERT_EQ(identity.claim(), platform::ApplicationIdentity::Claim::Owned);

    bus.asyncCall(QDBusMessage::createMethodCall(identity.busName(), contract::bus::applicationPath,
                                                 contract::bus::applicationInterface,
                                                 QStringLiteral("Terminate")));
    QDeadlineTimer deadline(3000);
    while (terminated == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(terminated, 1);
}

// A watch on an application hears its name gain and lose its owner from the bus, and nothing once dropped.
TEST(SessionWorkspace, AWatchHearsTheApplicationStartAndEnd)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        GTEST_SKIP() << "no session bus";
    const QString name = QStringLiteral("Kalu-Software.Tests.Watched.p%1").arg(::getpid());
    QList<bool> heard;
    platform::SessionWorkspace workspace;
    auto watch = workspace.watchApplication(name, [&heard](bool running) { heard << running; });
    const auto pumpUntilHeard = [&heard](qsizetype count) {
        QDeadlineTimer deadline(3000);
        while (heard.size() < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };

    ASSERT_TRUE(bus.registerService(name));
    pumpUntilHeard(1);
    ASSERT_TRUE(bus.unregisterService(name));
    pumpUntilHeard(2);
    EXPECT_EQ(heard, (QList<bool>{true, false}));

    watch.reset();
    ASSERT_TRUE(bus.registerService(name));
    pumpUntilHeard(3);
    bus.unregisterService(name);
    EXPECT_EQ(heard.size(), 2) << "a dropped watch hears nothing";
}

// The tests' workspace tells its watchers what the bus would: a change of the watched name only, once.
TEST(RecordingWorkspace, AWatchHearsWhatTheTestChanges)
{
    platform::RecordingWorkspace workspace;
    QList<bool> heard;
    auto watch =
        workspace.watchApplication(QStringLiteral("a"), [&heard](bool running) { heard << running; });
    workspace.running << QStringLiteral("b");
    workspace.running << QStringLiteral("a");
    workspace.running << QStringLiteral("a");
    workspace.running.removeAll(QStringLiteral("b"));
    workspace.running.clear();
    workspace.running = QStringList{QStringLiteral("a")};
    EXPECT_EQ(heard, (QList<bool>{true, false, true}));
    watch.reset();
    workspace.running.clear();
    EXPECT_EQ(heard.size(), 3);
}
