// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Application.h"
#include "contract/Identifiers.h"
#include "platform/Workspace.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

#include "support/TempHome.h"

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

// A bundle's program, even one named by a relative path, starts in its own folder and session with every
// signal at its default and none blocked, whatever the starter ignores, and is collected once it ends: it
// never stays a zombie.
TEST(SessionWorkspace, StartsABundleDetachedAndCollectsItWhenItEnds)
{
    const TempHome home;
    const QString bundle = home.mkdir(QStringLiteral("Probe.app"));
    const QString folder = home.mkdir(QStringLiteral("Probe.app/Contents/MacOS"));
    const QString program = home.write(QStringLiteral("Probe.app/Contents/MacOS/Probe"),
                                       "#!/bin/sh\n"
                                       "set -- $(sed 's/^.*) //' /proc/$$/stat)\n"
                                       "{ echo \"$$ $4 $(pwd -P)\"\n"
                                       // Read by the shell itself: a shell blocks every signal for a moment
                                       // while it forks, which a child reading its status could catch.
                                       "  while read -r key value; do\n"
                                       "    case $key in SigIgn:|SigBlk:) echo \"$key $value\" ;; esac\n"
                                       "  done < /proc/$$/status; } > started.tmp\n"
                                       "mv started.tmp started\n");
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The starter ignores SIGPIPE and blocks SIGUSR1, as programs do; neither reaches the started one.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    sigset_t usr1, before;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &usr1, &before);

    // Named from the folder it is in: the program is found all the same once the child is in its own.
    const QString workingFolder = QDir::currentPath();
    QDir::setCurrent(QFileInfo(bundle).absolutePath());
    platform::SessionWorkspace workspace;
    const bool started = workspace.launchApplicationAtPath(QStringLiteral("Probe.app"), 0);
    QDir::setCurrent(workingFolder);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    std::signal(SIGPIPE, previous);
    ASSERT_TRUE(started);

    QFile report(folder + QStringLiteral("/started"));
    QDeadlineTimer deadline(10000);
    while (!report.exists() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly)) << "the program did not run";
    const QStringList lines =
        QString::fromLatin1(report.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    const QStringList first = lines[0].split(QLatin1Char(' '));
    ASSERT_EQ(first.size(), 3);
    const QString pid = first[0];
    EXPECT_EQ(first[1], pid) << "a session of its own: it leads it";
    EXPECT_EQ(first[2], QFileInfo(folder).canonicalFilePath());
    // The masks by name; the C library's own two signals (32 and 33) are its business, not the program's.
    QHash<QString, quint64> masks;
    for (const QString &line : lines.mid(1)) {
        const QStringList parts = line.simplified().split(QLatin1Char(' '));
        masks.insert(parts.value(0), parts.value(1).toULongLong(nullptr, 16) & ~quint64(0x180000000));
    }
    EXPECT_EQ(masks.value(QStringLiteral("SigIgn:"), 1), 0u) << "signals left ignored";
    EXPECT_EQ(masks.value(QStringLiteral("SigBlk:"), 1), 0u) << "signals left blocked";

    // Ended and collected: its entry leaves /proc (a zombie's stays until its parent collects it).
    const QString entry = QStringLiteral("/proc/") + pid;
    while (QFileInfo::exists(entry) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(QFileInfo::exists(entry)) << "the ended program stayed a zombie";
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
