// SPDX-License-Identifier: GPL-3.0-or-later
// A long clean by the real engine on the test's own session bus: its progress reports come while it runs,
// no more often than four a second, count up to what the clean removed and stop before its answer.
#include "support/RealEngine.h"
#include "support/TempHome.h"

#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

const auto *const privateBus = ::testing::AddGlobalTestEnvironment(new PrivateBusEnvironment);

const QVariantMap kUserInfo{
    {"name", QString("John Doe")}, {"phone", QString("22222222222")}, {"address", QString("Dummy address")}};

} // namespace

TEST(EngineProgress, ALongCleanTellsHowFarItIsWhileItRuns)
{
    TempHome home;
    QDir().mkpath(home.dataDirectory());
    // Enough empty files that the clean takes longer than a few reports.
    constexpr int folders = 150, perFolder = 1000;
    for (int d = 0; d < folders; ++d) {
        const QByteArray folder = QFile::encodeName(home.mkdir(QStringLiteral(".cache/app/%1").arg(d)));
        for (int i = 0; i < perFolder; ++i) {
            const QByteArray file = folder + '/' + QByteArray::number(i);
            const int fd = ::open(file.constData(), O_CREAT | O_WRONLY, 0600);
            ASSERT_GE(fd, 0);
            ::close(fd);
        }
    }
    RealEngine engine(home, QStringLiteral(TAVI_SUITE_DIR));
    ASSERT_TRUE(engine.waitUntilOnBus(20000));

    platform::DBusNotificationCenter bus;
    struct Heard
    {
        QString name, object, request, item;
        qint64 done = -1;
        qint64 at = 0; // milliseconds after the request
    };
    QList<Heard> heard;
    QElapsedTimer clock;
    const auto record = [&](const platform::Notification &n) {
        heard.append({n.name, n.object, n.userInfo.value("request").toString(),
                      n.userInfo.value("item").toString(),
                      n.userInfo.contains("done") ? n.userInfo.value("done").toString().toLongLong() : -1,
                      clock.elapsed()});
    };
    int marker = 0;
    bus.addObserver(&marker, "progress", "Clean Progress Notification", "CleanProgress", record);
    bus.addObserver(&marker, "junk", "Junk Clean Notification", "JunkCleanCompleted", record);
    clock.start();
    bus.post("Junk Clean Notification", "com.test.net", kUserInfo, true);
    ASSERT_TRUE(pumpUntil(
        nullptr, [&] { return !heard.isEmpty() && heard.last().object == "JunkCleanCompleted"; }, 120000));
    QCoreApplication::processEvents();
    bus.removeObserver(&marker);

    ASSERT_GE(heard.size(), 2) << "no progress before the answer";
    EXPECT_EQ(heard.last().object, "JunkCleanCompleted"); // the answer comes last
    qint64 last = -1;                                     // the first report comes as the item starts
    for (int i = 0; i + 1 < heard.size(); ++i) {
        const Heard &h = heard[i];
        EXPECT_EQ(h.object, "CleanProgress");
        EXPECT_EQ(h.request, "Junk Clean Notification");
        EXPECT_EQ(h.item, "junk");
        EXPECT_GT(h.done, last); // only what changed, counting up
        EXPECT_LE(h.done, qint64(folders) * perFolder);
        last = h.done;
    }
    // The engine's clock allows one report a quarter second: never more than the clean's time allows.
    const qint64 took = heard.last().at;
    EXPECT_LE(heard.size() - 1, took / 250 + 1) << "took " << took << " ms";
    EXPECT_FALSE(QFileInfo::exists(home.cacheHome() + "/app/0/0"));
}
