// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Application.h"
#include "contract/Identifiers.h"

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
