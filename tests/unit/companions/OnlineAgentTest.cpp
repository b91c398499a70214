// SPDX-License-Identifier: GPL-3.0-or-later
#include "LogCapture.h"
#include "support/LocalHttpServer.h"
#include "support/TempHome.h"

#include "Identity.h"
#include "Leftovers.h"
#include "OnlineAgent.h"

#include "platform/PropertyList.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
const char *const kMachineId = "0123456789abcdef0123456789abcdef";
// HMAC-SHA256(key = the machine id, message = the application id), first 16 bytes as a version 4 UUID,
// computed independently.
const char *const kDeviceId = "c8e6e66c-0c0b-4c31-b2a9-e42d562759fb";

bool pumpUntil(const std::function<bool()> &done, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

struct Fixture
{
    TempHome home;
    platform::VirtualScheduler scheduler;
    LocalHttpServer server;
    QString data = home.mkdir(home.dataDirectory());
    QString config = home.configHome() + "/Kalu Software/OnlineCommunication.conf";
    QString machineId = home.write("machine-id", QByteArray(kMachineId) + "\n");
    OnlineAgent agent{scheduler, {data, config, machineId}};

    void setEndpoint(const QString &endpoint) const
    {
        home.write(config, "[Account]\nEndpoint=" + endpoint.toUtf8() + "\n");
    }
    std::optional<platform::Dictionary> transactional() const
    {
        return platform::plist::readDictionary(data + "/infoTransactional.plist");
    }
    void storeOutcome(const QString &ocs) const
    {
        auto d = transactional().value_or(platform::Dictionary());
        d.set("OCS", ocs);
        platform::plist::writeAtomically(data + "/infoTransactional.plist", d);
    }
    bool waitForRequests(int count)
    {
        return pumpUntil([&] { return server.requests().size() >= count; });
    }
    bool flagExists() const { return QFile::exists(data + "/doTaviOnOnline.dat"); }
    // Started against the local account, which answers the first consultation and then a report; the
    // window has just stored an outcome.
    void startWithAnOutcome(const QString &ocs)
    {
        setEndpoint(server.baseUrl());
        server.setAnswers({{200, R"({"run": false})"}, {204, {}}});
        agent.start();
        ASSERT_TRUE(waitForRequests(1));
        storeOutcome(ocs);
    }
};
} // namespace

TEST(OnlineIdentity, FilesAreCreatedOnceAndNeverReplaced)
{
    TempHome home;
    const QString data = home.mkdir(home.dataDirectory());
    const QString machine = home.write("machine-id", QByteArray(kMachineId) + "\n");
    const identity::Identifiers first = identity::ensureFiles(data, machine);
    EXPECT_EQ(first.did, kDeviceId);
    EXPECT_EQ(QUuid::fromString(first.uid).version(), QUuid::Random);
    const auto transactional = platform::plist::readDictionary(data + "/infoTransactional.plist");
    ASSERT_TRUE(transactional);
    EXPECT_EQ(transactional->string("SOI"), "5");

    // Kept for good: a second start, and a changed interval, stay as they are.
    platform::Dictionary chosen;
    chosen.set("SOI", "30");
    platform::plist::writeAtomically(data + "/infoTransactional.plist", chosen);
    const identity::Identifiers second = identity::ensureFiles(data, machine);
    EXPECT_EQ(second.uid, first.uid);
    EXPECT_EQ(second.did, first.did);
    EXPECT_EQ(platform::plist::readDictionary(data + "/infoTransactional.plist")->string("SOI"), "30");

    // A readable master file with other keys keeps them; only a missing identifier is added.
    platform::Dictionary master;
    master.set("UID", "kept");
    master.set("Other", "x");
    platform::plist::writeAtomically(data + "/infoMaster.plist", master);
    const identity::Identifiers third = identity::ensureFiles(data, machine);
    EXPECT_EQ(third.uid, "kept");
    EXPECT_EQ(third.did, kDeviceId);
    EXPECT_EQ(platform::plist::readDictionary(data + "/infoMaster.plist")->keys(),
              (QStringList{"UID", "Other", "DID"}));

    // No machine id: a random device id, kept. A damaged file is set aside, not lost.
    TempHome other;
    const QString data2 = other.mkdir(other.dataDirectory());
    other.write(data2 + "/infoMaster.plist", "not a property list");
    const identity::Identifiers random = identity::ensureFiles(data2, other.root() + "/missing");
    EXPECT_NE(random.did, kDeviceId);
    EXPECT_FALSE(random.did.isEmpty());
    EXPECT_EQ(identity::ensureFiles(data2, other.root() + "/missing").did, random.did);
    QFile aside(data2 + "/infoMaster.plist.unreadable");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), "not a property list");
}

TEST(OnlineAgent, AsksWithEncodedIdentifiersAndLeavesTheFlagOnlyWhenAsked)
{
    Fixture f;
    platform::Dictionary master;
    master.set("UID", "a b&c=d+é/?");
    master.set("DID", "dev#1");
    platform::plist::writeAtomically(f.data + "/infoMaster.plist", master);
    f.setEndpoint(f.server.baseUrl() + "/account/");
    f.server.setAnswers({{200, R"({"run": false})"}, {200, R"({"run": true})"}});
    f.agent.start();
    ASSERT_TRUE(f.waitForRequests(1));
    EXPECT_EQ(f.server.requests()[0].method, "GET");
    EXPECT_EQ(f.server.requests()[0].target,
              "/account/v1/maintenance?uid=a%20b%26c%3Dd%2B%C3%A9%2F%3F&did=dev%231");
    ASSERT_TRUE(pumpUntil([&] { return !f.agent.isConsulting(); }));
    EXPECT_FALSE(f.flagExists());
    EXPECT_EQ(f.agent.nextConsultDelay(), 300) << "every SOI minutes";

    // The interval is read afresh each time.
    platform::Dictionary soi;
    soi.set("SOI", "10");
    platform::plist::writeAtomically(f.data + "/infoTransactional.plist", soi);
    f.scheduler.advance(300);
    ASSERT_TRUE(f.waitForRequests(2));
    ASSERT_TRUE(pumpUntil([&] { return !f.agent.isConsulting(); }));
    EXPECT_TRUE(f.flagExists());
    EXPECT_EQ(f.agent.nextConsultDelay(), 600);
}

TEST(OnlineAgent, ReportsTheOutcomeOnceAndRemovesIt)
{
    Fixture f;
    f.startWithAnOutcome("2");
    f.scheduler.advance(OnlineAgent::outcomeInterval);
    ASSERT_TRUE(f.waitForRequests(2));
    const LocalHttpServer::Request report = f.server.requests()[1];
    EXPECT_EQ(report.method, "POST");
    EXPECT_EQ(report.target, "/v1/report");
    const QJsonObject body = QJsonDocument::fromJson(report.body).object();
    EXPECT_EQ(body.value("uid").toString(), f.agent.identifiers().uid);
    EXPECT_EQ(body.value("did").toString(), kDeviceId);
    EXPECT_EQ(body.value("ocs").toString(), "2");
    ASSERT_TRUE(pumpUntil([&] { return !f.transactional()->contains("OCS"); }));
    EXPECT_EQ(f.transactional()->string("SOI"), "5");
    f.scheduler.advance(3 * OnlineAgent::outcomeInterval);
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(f.server.requests().size(), 2) << "reported once";
}

TEST(OnlineAgent, BacksOffOnErrorsUpToTheInterval)
{
    Fixture f;
    f.setEndpoint(f.server.baseUrl());
    LocalHttpServer::Answer error{500, "{}"}, dropped{0, {}, true}, notJson{200, "run"};
    const LocalHttpServer::Answer failures[] = {error, dropped, notJson, error, error};
    const double expected[] = {30, 60, 120, 240, 300};
    f.server.setAnswers({failures[0]});
    f.agent.start();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(pumpUntil([&] { return f.agent.consultFailures() == i + 1 && !f.agent.isConsulting(); }));
        EXPECT_EQ(f.agent.nextConsultDelay(), expected[i]);
        EXPECT_FALSE(f.flagExists());
        f.server.setAnswers({i + 1 < 5 ? failures[i + 1] : LocalHttpServer::Answer{200, R"({"run": true})"}});
        f.scheduler.advance(expected[i]);
    }
    ASSERT_TRUE(pumpUntil([&] { return f.flagExists(); }));
    EXPECT_EQ(f.agent.consultFailures(), 0);
    const int asked = int(f.server.requests().size());

    // A report that fails is kept and tried again.
    f.server.setAnswers({error, {200, {}}});
    f.storeOutcome("3");
    f.agent.checkOutcome();
    ASSERT_TRUE(pumpUntil([&] { return f.agent.reportFailures() == 1; }));
    EXPECT_EQ(f.transactional()->string("OCS"), "3");
    EXPECT_EQ(f.agent.nextReportDelay(), 30);
    f.scheduler.advance(30);
    ASSERT_TRUE(pumpUntil([&] { return !f.transactional()->contains("OCS"); }));
    EXPECT_EQ(f.server.requests().size(), asked + 2);
    EXPECT_EQ(f.server.requests().last().target, "/v1/report");
}

TEST(OnlineAgent, StaysIdleWithoutAUsableEndpoint)
{
    Fixture f;
    f.agent.start();
    f.storeOutcome("2");
    f.scheduler.advance(3600);
    pumpUntil([] { return false; }, 100);
    EXPECT_TRUE(f.server.requests().isEmpty());
    EXPECT_EQ(f.transactional()->string("OCS"), "2") << "kept until an account is set";
    EXPECT_TRUE(QFile::exists(f.data + "/infoMaster.plist"));

    f.setEndpoint("http://example.com"); // plain http off this machine is refused
    f.scheduler.advance(3600);
    pumpUntil([] { return false; }, 100);
    EXPECT_TRUE(f.server.requests().isEmpty());

    struct Case
    {
        const char *text;
        const char *url; // empty: refused
    };
    for (const Case c :
         {Case{"https://account.example/base/", "https://account.example/base"},
          Case{"http://127.0.0.1:8080", "http://127.0.0.1:8080"}, Case{"http://[::1]/x", "http://[::1]/x"},
          Case{"http://localhost", "http://localhost"}, Case{"http://10.0.0.1", ""},
          Case{"ftp://account.example", ""}, Case{"https://user:secret@account.example", ""},
          Case{"https://a.example/?q=1", ""}, Case{"", ""}, Case{"not an address", ""}}) {
        SCOPED_TRACE(c.text);
        const auto url = OnlineAgent::endpointFrom(c.text);
        EXPECT_EQ(url ? url->toString() : QString(), QString::fromLatin1(c.url));
    }
}

TEST(OnlineAgent, AnAnswerIsHeldToItsLimitWhateverTheServiceSends)
{
    using Stream = LocalHttpServer::Stream;
    const QByteArray run = R"({"run": true})";
    const QByteArray atTheLimit = run + QByteArray(OnlineAgent::maximumAnswer - run.size(), ' ');
    struct Case
    {
        const char *what;
        LocalHttpServer::Answer answer;
        bool accepted;
    };
    const Case cases[] = {
        {"an endless chunked answer", {200, {}, false, Stream::EndlessChunks}, false},
        {"an answer of a declared gigabyte", {200, {}, false, Stream::Huge}, false},
        {"a whole answer of a megabyte", {200, QByteArray(1 << 20, ' ') + run}, false},
        {"one byte past the limit", {200, atTheLimit + ' '}, false},
        {"exactly the limit", {200, atTheLimit}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.setEndpoint(f.server.baseUrl());
        f.server.setAnswers({c.answer});
        f.agent.start();
        ASSERT_TRUE(pumpUntil([&] { return f.server.requests().size() == 1 && !f.agent.isConsulting(); }));
        EXPECT_EQ(f.flagExists(), c.accepted);
        // The agent's own accounting: never much more than the limit, Qt's buffer included.
        EXPECT_LE(f.agent.peakAnswerBytes(), OnlineAgent::maximumAnswer + 2 * OnlineAgent::readBuffer);
        if (c.accepted)
            continue;
        EXPECT_EQ(f.agent.lastFailure(), "answer larger than 64 KB");
        EXPECT_EQ(f.agent.nextConsultDelay(), OnlineAgent::firstRetry) << "the usual back-off";
        if (c.answer.stream != Stream::Whole) {
            EXPECT_TRUE(pumpUntil([&] { return f.server.closedStreams() == 1; })) << "the stream was cut";
        }
    }
}

TEST(OnlineAgent, ARequestEndsWithinItsTimeOutWhateverTheServiceDoes)
{
    Fixture f;
    f.setEndpoint(f.server.baseUrl());
    const QByteArray dripped = R"({"run": true})" + QByteArray(4000, ' ');
    f.server.setAnswers({{200, dripped, false, LocalHttpServer::Stream::Drip}, {200, R"({"run": true})"}});
    LogCapture log;
    f.agent.start();
    ASSERT_TRUE(pumpUntil([&] { return f.server.streamedBytes() > 3; })) << "headers, then a byte at a time";
    f.scheduler.advance(OnlineAgent::requestTimeout - 0.1);
    pumpUntil([] { return false; }, 100);
    EXPECT_TRUE(f.agent.isConsulting());
    f.scheduler.advance(0.1);
    ASSERT_TRUE(pumpUntil([&] { return !f.agent.isConsulting(); }));
    EXPECT_EQ(f.agent.lastFailure(), "no whole answer within 15 s");
    EXPECT_EQ(log.with("Online account not reached: no whole answer within 15 s").size(), 1)
        << log.all().toStdString();
    EXPECT_FALSE(f.flagExists());
    EXPECT_EQ(f.agent.nextConsultDelay(), OnlineAgent::firstRetry);
    f.scheduler.advance(OnlineAgent::firstRetry);
    ASSERT_TRUE(pumpUntil([&] { return f.flagExists(); })) << "asked again after the back-off";

    // Time-outs that fall before the requests got under way, and their next tries made meanwhile: each
    // request ends once, and the tries get their answers.
    Fixture g;
    g.setEndpoint(g.server.baseUrl());
    g.server.setAnswers({{200, R"({"run": true})"}});
    g.storeOutcome("2");
    g.agent.start();
    g.scheduler.advance(OnlineAgent::requestTimeout);
    g.scheduler.advance(OnlineAgent::firstRetry);
    ASSERT_TRUE(pumpUntil(
        [&] { return g.flagExists() && !g.agent.isConsulting() && !g.transactional()->contains("OCS"); }));
    pumpUntil([] { return false; }, 200);
    EXPECT_EQ(g.agent.consultFailures(), 0);
    EXPECT_EQ(g.agent.reportFailures(), 0);
}

TEST(OnlineAgent, AnAnswerMustBeAnObjectWithABooleanRunGivenOnce)
{
    struct Case
    {
        const char *answer;
        std::optional<bool> run;
    };
    for (const Case c :
         {Case{R"({"run": true})", true}, Case{R"({"run": false, "note": "a \"run\" here"})", false},
          Case{R"({"list": [{"x": 1}, {"x": 2}], "run": true})", true},
          Case{R"({"run": false, "run": true})", std::nullopt},
          Case{R"({"run": true, "\u0072un": false})", std::nullopt},
          Case{R"({"nested": {"x": 1, "x": 2}, "run": true})", std::nullopt},
          Case{R"({"run": "true"})", std::nullopt}, Case{R"([true])", std::nullopt},
          Case{R"({"run": true)", std::nullopt}}) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(OnlineAgent::runFrom(c.answer), c.run);
    }
}

namespace {
// Makes every change of infoTransactional.plist fail, for root as for anyone: its lock file is a folder.
struct UnwritableTransactional
{
    explicit UnwritableTransactional(const QString &data) : lock(data + "/infoTransactional.plist.lock")
    {
        QFile::remove(lock);
        EXPECT_TRUE(QDir().mkpath(lock));
    }
    void lift() const { QDir().rmdir(lock); }
    QString lock;
};

QJsonObject reportBody(const LocalHttpServer::Request &r)
{
    return QJsonDocument::fromJson(r.body).object();
}

qsizetype reports(const LocalHttpServer &server)
{
    return std::count_if(server.requests().begin(), server.requests().end(),
                         [](const LocalHttpServer::Request &r) { return r.method == "POST"; });
}
} // namespace

TEST(OnlineAgent, AnOutcomeThatCannotBeRemovedIsReportedOnce)
{
    Fixture f;
    f.startWithAnOutcome("2");
    const UnwritableTransactional unwritable(f.data);
    LogCapture log;
    f.scheduler.advance(OnlineAgent::outcomeInterval);
    ASSERT_TRUE(f.waitForRequests(2));
    ASSERT_TRUE(pumpUntil([&] { return f.agent.isRemovingReportedOutcome(); }));
    // Every look, and every wake of the watch, finds the outcome still there: it is not sent again.
    for (int i = 0; i < 60; ++i) {
        f.agent.checkOutcome();
        f.scheduler.advance(OnlineAgent::outcomeInterval);
    }
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(reports(f.server), 1);
    EXPECT_EQ(log.with("reported to the online account").size(), 1);
    EXPECT_EQ(log.with("Removing the reported outcome").size(), 1)
        << "once per cause: " << log.all().toStdString();
    EXPECT_EQ(f.transactional()->string("OCS"), "2");

    unwritable.lift();
    f.scheduler.advance(RetryingWrite::longestRetry);
    EXPECT_FALSE(f.transactional()->contains("OCS"));
    EXPECT_EQ(log.with("Removing the reported outcome").size(), 2) << "and its end, once";
    EXPECT_EQ(reports(f.server), 1);
}

TEST(OnlineAgent, AReportSentAgainAfterARestartCarriesTheSameIdentifier)
{
    Fixture f;
    f.setEndpoint(f.server.baseUrl());
    f.server.setAnswers(
        {{200, R"({"run": false})"}, {204, {}}, {200, R"({"run": false})"}, {204, {}}, {204, {}}});
    f.storeOutcome("2");
    const UnwritableTransactional unwritable(f.data);
    const OnlineAgent::Paths paths{f.data, f.config, f.machineId};
    {
        // Acknowledged, then stopped before the outcome could be removed.
        OnlineAgent first(f.scheduler, paths);
        first.start();
        ASSERT_TRUE(f.waitForRequests(2));
        ASSERT_TRUE(pumpUntil([&] { return first.isRemovingReportedOutcome(); }));
    }
    unwritable.lift();
    OnlineAgent second(f.scheduler, paths);
    second.start();
    ASSERT_TRUE(f.waitForRequests(4));
    ASSERT_TRUE(pumpUntil([&] { return !f.transactional()->contains("OCS"); }));
    const QJsonObject before = reportBody(f.server.requests()[1]), again = reportBody(f.server.requests()[3]);
    EXPECT_EQ(again, before) << "the same report, the same identifier";
    EXPECT_EQ(QUuid::fromString(before.value("rid").toString()).isNull(), false);
    EXPECT_EQ(before.value("ocs").toString(), "2");
    EXPECT_EQ(before.value("uid").toString(), second.identifiers().uid);

    // The next run's outcome is another report.
    f.storeOutcome("2");
    second.checkOutcome();
    ASSERT_TRUE(f.waitForRequests(5));
    EXPECT_NE(reportBody(f.server.requests()[4]).value("rid"), before.value("rid"));
}

TEST(OnlineAgent, FilesBeyondTheirCapsAreRefusedWithAMessage)
{
    Fixture f;
    // A comment line makes an otherwise good settings file too large to be read.
    f.home.write(f.config, "[Account]\nEndpoint=" + f.server.baseUrl().toUtf8() + "\n#" +
                               QByteArray(OnlineAgent::maximumSettingsFile, 'x') + "\n");
    platform::Dictionary padded;
    padded.set("SOI", "5");
    padded.set("OCS", "2");
    padded.set("Padding", QString(platform::plist::maxSmallFileSize, 'x'));
    LogCapture log;
    f.agent.start();
    // One grown too large while the agent runs (at its start it would be set aside, as below).
    platform::plist::writeAtomically(f.data + "/infoTransactional.plist", padded);
    f.scheduler.advance(3600);
    pumpUntil([] { return false; }, 100);
    EXPECT_TRUE(f.server.requests().isEmpty());
    EXPECT_EQ(log.with("OnlineCommunication.conf is not read: larger than 64 KB").size(), 1)
        << log.all().toStdString();
    EXPECT_EQ(log.with("Not reading infoTransactional.plist: larger than 64 KB").size(), 1);

    // Identity files that are not what the agent writes never hold it up: a huge one is set aside, a FIFO
    // is left alone.
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "a huge file");
        TempHome home;
        const QString data = home.mkdir(home.dataDirectory());
        const QString master = data + "/infoMaster.plist";
        if (fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(master).constData(), 0600), 0);
        else
            platform::plist::writeAtomically(master, padded);
        std::promise<identity::Identifiers> made;
        auto done = made.get_future();
        std::thread([&made, data, &home] {
            made.set_value(identity::ensureFiles(data, home.root() + "/none"));
        }).detach();
        if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ::close(::open(QFile::encodeName(master).constData(), O_WRONLY | O_NONBLOCK));
            done.wait();
            ADD_FAILURE() << "the identity files blocked";
            continue;
        }
        const identity::Identifiers ids = done.get();
        EXPECT_EQ(ids.uid.isEmpty(), fifo);
        EXPECT_EQ(QFileInfo::exists(master + ".unreadable"), !fifo);
    }
}

TEST(OnlineAgent, TemporaryFilesOfAnInterruptedWriteGoAtTheNextStart)
{
    Fixture f;
    const auto leftover = [&](const QString &name, qint64 age) {
        const QString path = f.home.write(f.data + "/" + name, "<?xml");
        const timespec times[2] = {{time(nullptr) - age, 0}, {time(nullptr) - age, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
        return path;
    };
    const QString master = leftover(".infoMaster.plist.kalu-Ab12Cd", 3600);
    const QString transactional = leftover(".infoTransactional.plist.kalu-x9Y8z7", 3600);
    const QString young = leftover(".infoTransactional.plist.kalu-Young1", 0);
    const QString others = leftover(".plist.plist.kalu-Ab12Cd", 3600); // another program's to clear
    f.agent.start();
    EXPECT_FALSE(QFileInfo::exists(master));
    EXPECT_FALSE(QFileInfo::exists(transactional));
    EXPECT_TRUE(QFileInfo::exists(young)) << "may be a write under way";
    EXPECT_TRUE(QFileInfo::exists(others));
    leftover(".infoTransactional.plist.kalu-Young1", 3600);
    f.scheduler.advance(leftoverMinimumAge + 1);
    EXPECT_FALSE(QFileInfo::exists(young)) << "looked at again once old enough";
}
