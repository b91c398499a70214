// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/LocalHttpServer.h"
#include "support/TempHome.h"

#include "Identity.h"
#include "OnlineAgent.h"

#include "platform/PropertyList.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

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
    f.setEndpoint(f.server.baseUrl());
    f.server.setAnswers({{200, R"({"run": false})"}, {204, {}}});
    f.agent.start();
    ASSERT_TRUE(f.waitForRequests(1));
    f.storeOutcome("2");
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
