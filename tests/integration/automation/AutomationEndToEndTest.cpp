// SPDX-License-Identifier: GPL-3.0-or-later
// Both automatic paths end to end on a real session bus: the real window, the real online agent and the real
// schedule helper on a fixture home, with a stand-in engine in this process and the account service on
// 127.0.0.1.
#include "support/FakeEngine.h"
#include "support/LocalHttpServer.h"
#include "support/RealEngine.h"
#include "support/TempHome.h"

#include "platform/Application.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "platform/Scheduler.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

namespace {
const QString kSuite = QStringLiteral(TAVI_SUITE_DIR);
const QString kMacOS = kSuite + "/Kalu TAVI.app/Contents/MacOS";
// The names TearDown asks to quit. The engine's name is not among them, since this process owns it
// itself.
const QStringList kPrograms{"Kalu-Software.KaluTAVI", "Kalu-Software.OnlineCommunication",
                            "Kalu-Software.KaluTAVIScheduleHelper"};

// Asks the bus daemon afresh at each call, so it can serve as a condition to poll. It needs a
// connected bus, which TearDown checks before its first call.
bool owned(const QString &name)
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value();
}

// A store as the engine leaves it after an earlier scan, with the one-click selection ticked.
platform::Dictionary earlierStore()
{
    platform::Dictionary d;
    // The comparison goes through std::string to compare text rather than pointers: OnOff becomes
    // NO and the other seven YES.
    for (const char *key : {"junkFilesCheck", "InternetIssuesCheck", "SystemHistoryCheck", "TrashFilesCheck",
                            "AppsJunkCheck", "binaryFilesCheck", "extensionFilesCheck", "OnOff"})
        d.set(key, key == std::string("OnOff") ? "NO" : "YES");
    return d;
}

// What the stand-in engine finds: some junk, nothing else.
platform::Dictionary scanResults()
{
    platform::Dictionary d;
    // The counts are text, like the size. A non-zero junk count gives the run something to clean
    // after its scan.
    d.set("Junk Files", "2.00 KB");
    d.set("Junk Files Count", "2");
    for (const char *key :
         {"Internet Issues Count", "System History Count", "Trash Files Count", "Application Junks Count",
          "Caches Count", "Cookies Count", "InternetHistory Count", "DownloadsHistory Count", "RecApps Count",
          "RecDocs Count", "RecPlaces Count", "RecServerList Count"})
        d.set(key, "0");
    return d;
}
} // namespace

// Each test gets a new fixture, and so its own bus, home and engine. Members are destroyed in
// reverse order: the processes go first and the bus last.
class AutomationEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP leaves SetUp and the test body is not run, but TearDown still is, which is
        // why that checks the connection again.
        if (!privateBus.isUp() || !QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
        ASSERT_EQ(engineName.claim(), platform::ApplicationIdentity::Claim::Owned);
        engine.answerLikeTheEngine(scanResults(), 0.2);
        data = home.mkdir(home.dataDirectory());
        platform::plist::writeAtomically(home.resultsStore(), earlierStore());
        env = fixtureEnvironment(home);
        // The offscreen platform lets the real window run without a display server.
        env.insert("QT_QPA_PLATFORM", "offscreen");
    }
    void TearDown() override
    {
        // The programs the window and the helper started are not this process's children: ask them to quit
        // and, should one not, end it by the id the bus knows it by.
        if (!QDBusConnection::sessionBus().isConnected())
            return;
        for (const QString &name : kPrograms) {
            if (!owned(name))
                continue;
            // Waits at most two seconds for each reply, so a program that hangs cannot hold up the
            // teardown. The reply is ignored: whether the name is still owned decides below.
            QDBusConnection::sessionBus().call(
                QDBusMessage::createMethodCall(name, "/com/KaluTAVI/Application", "com.KaluTAVI.Application",
                                               "Terminate"),
                QDBus::Block, 2000);
        }
        // The result is not checked here, because the next loop reports by name each program that
        // still holds its name.
        pumpUntil(
            nullptr, [] { return std::none_of(kPrograms.begin(), kPrograms.end(), owned); }, 10000);
        for (const QString &name : kPrograms) {
            const uint pid =
                owned(name) ? QDBusConnection::sessionBus().interface()->servicePid(name).value() : 0;
            // An unowned name gives 0, which kill() would take as this process's own group, and 1
            // is the init process; neither may be signalled.
            if (pid > 1) {
                ADD_FAILURE() << name.toStdString() << " did not quit when asked";
                ::kill(pid_t(pid), SIGKILL);
            }
        }
        // Catches a direct child that holds no bus name, which the loops above cannot find.
        for (QProcess *p : {&window, &helper}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(2000);
            }
        }
    }
    // Returns once the program has been executed, which does not yet mean that it is on the bus;
    // the tests poll for what they need.
    void start(QProcess &process, const QString &program)
    {
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(program, QStringList());
        ASSERT_TRUE(process.waitForStarted(5000));
    }
    // Reads from disk at each call, so a poll sees what another process has written since.
    std::optional<platform::Dictionary> read(const QString &name) const
    {
        return platform::plist::readDictionary(data + "/" + name);
    }

    PrivateSessionBus privateBus; // first: everything below talks on this bus
    TempHome home;
    platform::ApplicationIdentity engineName{"Kalu-Software.KaluSweepAgent"};
    // The engine below is built from these two, so they must stay declared above it.
    platform::DBusNotificationCenter bus;
    platform::QtScheduler clock;
    FakeEngine engine{bus, clock, home.resultsStore()};
    QString data;
    QProcessEnvironment env;
    QProcess window, helper;
};

TEST_F(AutomationEndToEnd, AnAccountThatAsksGetsARunAndItsReport)
{
    LocalHttpServer account;
    ASSERT_TRUE(account.isListening());
    account.setAnswers({{200, R"({"run": true})"}, {200, R"({"run": false})"}});
    // Written before the window starts, because the window starts the agent that is to use this
    // endpoint.
    home.write(home.configHome() + "/Kalu Software/OnlineCommunication.conf",
               "[Account]\nEndpoint=" + account.baseUrl().toUtf8() + "\n");

    // The window starts the online agent itself.
    start(window, kMacOS + "/Kalu TAVI");
    // Gives the first report received so far, or nothing. A body that is not JSON gives an empty
    // object, so a value only means that a report came; its fields are checked afterwards.
    const auto reportOf = [&]() -> std::optional<QJsonObject> {
        for (const auto &r : account.requests()) {
            if (r.method == "POST" && r.target == "/v1/report")
                return QJsonDocument::fromJson(r.body).object();
        }
        return std::nullopt;
    };
    ASSERT_TRUE(pumpUntil(
        nullptr, [&] { return reportOf().has_value(); }, 90000))
        << "no report; scans requested: " << engine.requestCount("Scan Notification");
    EXPECT_EQ(engine.requestCount("Scan Notification"), 1);
    EXPECT_EQ(engine.requestCount("Plugin Notification"), 1) << "the run cleaned what was found";
    const QJsonObject report = *reportOf();
    EXPECT_EQ(report.value("ocs").toString(), "2");
    const auto master = read("infoMaster.plist");
    ASSERT_TRUE(master);
    EXPECT_EQ(report.value("uid").toString(), master->string("UID"));
    EXPECT_EQ(report.value("did").toString(), master->string("DID"));
    // The file may change a little after the report arrives, so this polls. A missing file does
    // not count as cleared: it must exist and lack OCS.
    EXPECT_TRUE(pumpUntil(
        nullptr,
        [&] { return read("infoTransactional.plist") && !read("infoTransactional.plist")->contains("OCS"); },
        10000));
    EXPECT_EQ(read("infoTransactional.plist")->string("SOI"), "5");
    EXPECT_FALSE(QFile::exists(data + "/doTaviOnOnline.dat"));
}

TEST_F(AutomationEndToEnd, ARunOnceScheduleStartsTheWindowWhichRunsAndClearsTheMark)
{
    // With the window already running, the wait for its name below would succeed without the
    // helper having done anything.
    ASSERT_FALSE(owned("Kalu-Software.KaluTAVI"));
    platform::Dictionary schedule;
    schedule.set("ScheduleType", "RunOnce");
    // A few seconds ahead, so that the time is still to come while the helper starts.
    schedule.set("DPValue", QDateTime::currentDateTimeUtc().addSecs(5));
    platform::plist::writeAtomically(data + "/shedule.plist", schedule);

    start(helper, kMacOS + "/Kalu TAVI Schedule Helper.app/Contents/MacOS/Kalu TAVI Schedule Helper");
    ASSERT_TRUE(pumpUntil(
        nullptr, [] { return owned("Kalu-Software.KaluTAVI"); }, 30000))
        << "the helper did not start the window";
    ASSERT_TRUE(pumpUntil(
        nullptr, [&] { return engine.requestCount("Plugin Notification") > 0; }, 60000))
        << "no run; scans requested: " << engine.requestCount("Scan Notification");
    EXPECT_EQ(engine.requestCount("Scan Notification"), 1);
    // Read right after the clean request is seen, without polling, so the mark must be gone by
    // then.
    const auto store = read("plist.plist");
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->contains("FROM KTSH")) << "the mark counts once";
    EXPECT_EQ(store->string("LaunchType"), "NotFromHelper");
    EXPECT_FALSE(QFile::exists(data + "/autoSchedule.dat"));
    EXPECT_TRUE(read("scheduleHelperLastRun.plist").has_value());
}
