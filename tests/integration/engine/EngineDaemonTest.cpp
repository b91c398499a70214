// SPDX-License-Identifier: GPL-3.0-or-later
// The real engine daemon on the test's session bus, on a fixture home, driven as the front end drives it.
#include "support/RealEngine.h"
#include "support/TempHome.h"

#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The name the daemon claims on the bus. It serves both as the sign that the engine is up, in
// engineOnBus(), and as the address of the direct Terminate call.
const QString kBusName = QStringLiteral("Kalu-Software.KaluSweepAgent");
// The object that post() puts on a request by default. The recorder in SetUp() drops notifications
// with this object, so an answer carrying it would go unseen.
const QString kRequest = QStringLiteral("com.test.net");

// TAVI_SUITE_DIR has to be a string literal set by the build, because QStringLiteral cannot take a
// runtime value. The spaces in the path need no quoting, since QProcess gets program and arguments
// separately.
QString engineExecutable()
{
    return QStringLiteral(TAVI_SUITE_DIR) +
           QStringLiteral(
               "/Kalu TAVI.app/Contents/MacOS/Kalu Sweep Agent.app/Contents/MacOS/Kalu Sweep Agent");
}

// The payload of every request sent through post(). Several tests compare an answer's userInfo
// with this whole map, so one key more in the answer fails them just as a lost or changed one
// does.
QVariantMap fixedUserInfo()
{
    return {{"name", QString("John Doe")},
            {"phone", QString("22222222222")},
            {"address", QString("Dummy address")}};
}

// Pumps the bus until done() holds or the bound runs out.
bool waitFor(const std::function<bool()> &done, int milliseconds = 20000)
{
    // The condition is tested before the deadline, so one that already holds succeeds at once, and
    // one that comes true during the last pump still counts.
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Callbacks that fill the fixture's lists run in here, on the test's own thread, so a
        // condition may read those lists without locking. Sleeping instead would leave the
        // condition unchanged.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Each test process gets a bus of its own, so daemons of tests running side by side never meet, and an
// engine left over by another test cannot answer in its place.
const auto *const privateBus = ::testing::AddGlobalTestEnvironment(new PrivateBusEnvironment);

// Asks the bus anew on each call. A missing connection gives a null interface and a failed query
// gives a default reply, so both read as "not there".
bool engineOnBus()
{
    const auto *bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(kBusName).value();
}

// Gives each test its own home, daemon process and record of answers. Tests prepare files in the
// home, send requests with post(), wait for answers, and then check the files, the store and the
// details. The bus is shared by the tests of one process, so a daemon has to be gone before the
// next test starts.
class EngineDaemon : public ::testing::Test
{
protected:
    // The observers are in place before the daemon starts, so no early answer is missed, and the
    // bus name is awaited before a test body runs, so no request is sent to nobody.
    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
        // A daemon still holding the name would answer in place of the one started below.
        ASSERT_FALSE(engineOnBus());
        QDir().mkpath(home.dataDirectory());
        for (const char *name : answerNames) {
            // The empty object lets answers with different objects through; one name can carry
            // several, such as the three group completions of "Plugin Notification".
            center.addObserver(this, "record", QString::fromLatin1(name), QString(),
                               [this](const platform::Notification &n) {
                                   // Requests and most of their answers share a name, so the
                                   // object alone tells them apart. Without this the test's own
                                   // posts would count as answers.
                                   if (n.object == kRequest)
                                       return;
                                   // Recorded in order of arrival, which the order checks rely on.
                                   answers << n;
                                   // What the front end finds the moment the answer arrives.
                                   const bool scan = n.object == QLatin1String("AllScanCompleted");
                                   // The file is read inside the callback because the worker may
                                   // rewrite it soon after. AllScanCompleted selects the scan
                                   // details; every other object, even a partial scan completion,
                                   // reads the clean details.
                                   QFile file(home.dataDirectory() +
                                              (scan ? "/scanDetails.json" : "/cleanDetails.json"));
                                   // A later answer with the same object replaces the earlier
                                   // bytes. A file that cannot be opened leaves an empty entry,
                                   // which later parses to an empty JSON object.
                                   detailsAtAnswer[n.object] =
                                       file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                               });
        }
        start(daemon);
        // A fatal assertion inside start() leaves only start(), not SetUp(), so a daemon that
        // failed to launch is also caught here, once the wait runs out.
        ASSERT_TRUE(waitFor(engineOnBus)) << "the engine did not claim its bus name";
    }

    // GoogleTest runs this even after a failed SetUp(), so each step has to cope with a daemon
    // that never started or has already ended.
    void TearDown() override
    {
        // The recorder holds a pointer to this fixture, so it has to go before the fixture does.
        center.removeObserver(this);
        // A polite end first, then a kill after ten seconds. waitForFinished() also returns false
        // for a process that is already gone, as after the Terminate test, and the kill then has
        // nothing to act on.
        daemon.terminate();
        if (!daemon.waitForFinished(10000))
            daemon.kill();
        daemon.waitForFinished(5000);
        // The process can end a moment before the bus drops its name, and the next SetUp() fails
        // if the name is still there.
        waitFor([] { return !engineOnBus(); }, 5000);
    }

    // Shared by the fixture's daemon and the second instance, so both see the same home. The
    // environment has to be set before the launch, as a running process does not pick up later
    // changes. The daemon's error output goes straight to the test log.
    void start(QProcess &process)
    {
        process.setProcessEnvironment(fixtureEnvironment(home));
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(engineExecutable(), {});
        ASSERT_TRUE(process.waitForStarted(5000));
    }

    // Sends a request with the fixed payload. Entries in "more" are added to it and replace fixed
    // ones with the same key.
    void post(const QString &name, const QString &object = kRequest, const QVariantMap &more = {})
    {
        QVariantMap info = fixedUserInfo();
        info.insert(more);
        center.post(name, object, info, true);
    }
    // Starts a new process on the same home: files survive, whatever the old process held in
    // memory does not. The recorded answers stay too, so a test that waits for the same answer
    // again has to clear them.
    void restart()
    {
        daemon.terminate();
        ASSERT_TRUE(daemon.waitForFinished(10000));
        // Without this wait, the old process's name could satisfy the check for the new one below.
        ASSERT_TRUE(waitFor([] { return !engineOnBus(); }, 5000));
        start(daemon);
        ASSERT_TRUE(waitFor(engineOnBus));
    }
    // Reads the file as it is now, unlike detailsAtAnswer, which keeps it as it was when an answer
    // came. A missing or malformed file gives an empty object, so lookups then yield defaults.
    QJsonObject details(const char *file) const
    {
        QFile f(home.dataDirectory() + "/" + file);
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    }
    // A trashed file, trashed so many days ago by its .trashinfo.
    void trashed(const QString &name, int daysAgo) const
    {
        // The trash keeps an item in two halves, the file itself and a .trashinfo of the same
        // name. The age is taken from DeletionDate, in local time without an offset, so the file's
        // own fresh timestamp does not matter. With daysAgo 10 the date lies ten days back.
        home.write(".local/share/Trash/files/" + name, "x");
        home.write(".local/share/Trash/info/" + name + ".trashinfo",
                   "[Trash Info]\nPath=/x\nDeletionDate=" +
                       QDateTime::currentDateTime().addDays(-daysAgo).toString(Qt::ISODate).toUtf8() + "\n");
    }

    // Position of the first matching answer, or -1. Tests index the list with the result directly,
    // so they first make sure that waitForAnswer() succeeded.
    int indexOf(const QString &name, const QString &object) const
    {
        for (int i = 0; i < answers.size(); ++i)
            if (answers[i].name == name && answers[i].object == object)
                return i;
        return -1;
    }
    // Shows an answer came exactly once or not at all. Call drain() first where a late extra
    // answer would matter.
    int countOf(const QString &name, const QString &object) const
    {
        int n = 0;
        for (const platform::Notification &a : answers)
            n += a.name == name && a.object == object;
        return n;
    }
    // Keeps arrival order and duplicates, so comparing it with a list checks the order and the
    // number of answers together.
    QStringList objectsOf(const QString &name) const
    {
        QStringList objects;
        for (const platform::Notification &a : answers)
            if (a.name == name)
                objects << a.object;
        return objects;
    }
    // An answer recorded earlier satisfies this at once. Before waiting for the same answer a
    // second time, clear the list, or the wait proves nothing.
    bool waitForAnswer(const QString &name, const QString &object)
    {
        return waitFor([&] { return indexOf(name, object) >= 0; });
    }
    // The worker handles requests one after the other: once a later request is answered, every earlier
    // request has had all its answers.
    void drain()
    {
        // Counted before posting, so an earlier Recent Places answer cannot end the wait. Each
        // drain adds one such answer to the record, which exact counts have to allow for.
        const int before = countOf("Recent Places Clean Notification", "RecPlacesCleanCompleted");
        post("Recent Places Clean Notification");
        ASSERT_TRUE(waitFor(
            [&] { return countOf("Recent Places Clean Notification", "RecPlacesCleanCompleted") > before; }));
        // One more pass picks up anything still queued on the test's side.
        QCoreApplication::processEvents();
    }

    // Writes a store with just the given keys, standing in for the front end's tick marks. A group
    // left out has no tick at all, which differs from an explicit "NO".
    void writeStore(const QList<QPair<QString, QString>> &keys)
    {
        platform::Dictionary store;
        for (const auto &[k, v] : keys)
            store.set(k, v);
        ASSERT_TRUE(platform::plist::writeAtomically(home.resultsStore(), store));
    }
    bool exists(const QString &rel) const { return QFileInfo::exists(home.absolute(rel)); }

    // The names the recorder listens to. An answer under a name not listed here is not recorded,
    // so waiting for it runs into the time limit.
    static constexpr const char *answerNames[] = {
        "Scan Notification",
        "All Scan Completed Notification",
        "Plugin Notification",
        "Junk Clean Notification",
        "Trash Clean Notification",
        "App Junk Clean Notification",
        "App Junk Clean Cancelled",
        "Internet CacheClean Notification",
        "Internet CookiesClean Notification",
        "Internet HistoryClean Notification",
        "Internet DownloadsClean Notification",
        "Recent Apps Clean Notification",
        "Recent Docs Clean Notification",
        "Recent Places Clean Notification",
        "Recent Server List Clean Notification",
    };

    // Members are destroyed in reverse order, so the home declared first outlives the daemon
    // process that works in it.
    TempHome home;
    platform::DBusNotificationCenter center;
    QProcess daemon;
    // Grows for the whole test, across restart() as well, until a test clears it.
    QList<platform::Notification> answers;
    // Clearing the answers does not clear this map; an old entry stays until an answer with the
    // same object comes.
    QMap<QString, QByteArray> detailsAtAnswer; // by the answer's object
};

} // namespace

TEST_F(EngineDaemon, ScanWritesItsKeysKeepsTheFrontEndsAndAnswersInOrder)
{
    home.write(".cache/app/one", "1");
    home.write(".cache/app/two", "2");
    home.write(".local/share/Trash/files/old.txt", "x");
    // The first two keys belong to the front end and must survive the scan. The count of 77 is
    // stale and must give way to the 2 files written above.
    writeStore({{"OnOff", "YES"}, {"junkFilesCheck", "YES"}, {"Junk Files Count", "77"}});

    post("Scan Notification");
    ASSERT_TRUE(waitForAnswer("All Scan Completed Notification", "AllScanCompleted"));
    // Lets any surplus answer arrive, so that the exact comparison below can catch it.
    drain();

    const QStringList expected = {"SystemScanCompleted", "BrowserScanCompleted", "RecentsScanCompleted",
                                  "AllScanCompleted"};
    QStringList got;
    for (const platform::Notification &a : answers) {
        if (a.name == "Scan Notification" || a.name == "All Scan Completed Notification") {
            got << a.object;
            // Each scan answer returns the request's payload with nothing added, which also means
            // this scan reported no trouble saving.
            EXPECT_EQ(a.userInfo, fixedUserInfo());
        }
    }
    EXPECT_EQ(got, expected);

    const auto store = platform::plist::readDictionary(home.resultsStore());
    ASSERT_TRUE(store);
    EXPECT_EQ(store->string("OnOff"), "YES");
    EXPECT_EQ(store->string("junkFilesCheck"), "YES");
    // Two files lie under .cache, so the old 77 has been replaced rather than kept or added to.
    EXPECT_EQ(store->string("Junk Files Count"), "2");
    EXPECT_EQ(store->string("Trash Files Count"), "1");
    EXPECT_EQ(store->string("Caches Count"), "0");
    EXPECT_FALSE(store->string("Junk Files").isEmpty());
    EXPECT_TRUE(store->contains("Browser junks"));

    // The details were there when the scan was said to be done, and say what the store says.
    const QJsonObject details = QJsonDocument::fromJson(detailsAtAnswer.value("AllScanCompleted")).object();
    EXPECT_EQ(details.value("kind").toString(), "scan");
    EXPECT_EQ(details.value("junk").toObject().value("count").toInt(), 2);
    EXPECT_EQ(details.value("junk").toObject().value("locations").toArray().first().toObject().value("path"),
              home.absolute(".cache"));
    EXPECT_EQ(details.value("trash").toObject().value("count").toInt(), 1);
}

// A scan whose results cannot be written still answers, and says so in its completion, so that the front
// end does not show the store's old figures as new; a scan that is written says nothing of the kind.
TEST_F(EngineDaemon, AScanWhoseResultsCannotBeSavedSaysWhyInItsCompletion)
{
    post("Scan Notification");
    ASSERT_TRUE(waitForAnswer("All Scan Completed Notification", "AllScanCompleted"));
    // The ordinary case first: without it, an engine that reported the trouble every time would
    // pass the rest.
    EXPECT_FALSE(answers[indexOf("All Scan Completed Notification", "AllScanCompleted")].userInfo.contains(
        "resultsNotSaved"));

    // No folder can hold the store: a file stands where the data directory belongs.
    answers.clear();
    // The folder has to go first, since a plain file cannot take the path of an existing folder.
    ASSERT_TRUE(QDir(home.dataDirectory()).removeRecursively());
    home.write(home.dataDirectory(), "not a folder");
    post("Scan Notification");
    ASSERT_TRUE(waitForAnswer("All Scan Completed Notification", "AllScanCompleted"));
    const QVariantMap info = answers[indexOf("All Scan Completed Notification", "AllScanCompleted")].userInfo;
    EXPECT_FALSE(info.value("resultsNotSaved").toString().isEmpty()) << "the completion says why";
    // Compared key by key, because this completion holds the extra reason besides the returned
    // payload.
    for (const auto &[key, value] : fixedUserInfo().toStdMap())
        EXPECT_EQ(info.value(key), value) << key.toStdString();
}

TEST_F(EngineDaemon, ZeroByteStoreGetsTheEnginesKeys)
{
    // The file exists but holds no property list. The scan has to treat it as a store without keys
    // instead of giving up on it.
    home.write(home.resultsStore(), {});
    post("Scan Notification");
    ASSERT_TRUE(waitForAnswer("All Scan Completed Notification", "AllScanCompleted"));
    const auto store = platform::plist::readDictionary(home.resultsStore());
    ASSERT_TRUE(store);
    // With nothing to find, the figures are written as explicit zeros rather than left out.
    EXPECT_EQ(store->string("Junk Files"), "0.00 KB");
    EXPECT_EQ(store->string("System History Count"), "0");
}

TEST_F(EngineDaemon, FixIssuesCleansOnlyTheTickedGroupsAndAnswersEachGroupOnceInOrder)
{
    home.write(".cache/app/junk.bin", "x");
    home.write(".local/share/Trash/files/kept.txt", "x");
    home.write(".config/Code/Cache/appjunk.bin", "x");
    home.write(".mozilla/firefox/p.default/prefs.js", "x");
    home.write(".cache/mozilla/firefox/p.default/cache2/entries/E", "x");
    // Junk and app junk are ticked and the rest refused. Each group has a file of its own above
    // except the history, so both what goes and what stays can be seen.
    writeStore({{"junkFilesCheck", "YES"},
                {"TrashFilesCheck", "NO"},
                {"SystemHistoryCheck", "NO"},
                {"InternetIssuesCheck", "NO"},
                {"AppsJunkCheck", "YES"}});

    post("Plugin Notification");
    ASSERT_TRUE(waitForAnswer("Plugin Notification", "RecentsCleanCompleted"));
    drain();

    // Three answers come although the browser and history groups were refused: an unticked group
    // is still answered, so the front end is not left waiting.
    EXPECT_EQ(objectsOf("Plugin Notification"),
              (QStringList{"SystemCleanCompleted", "BrowserCleanCompleted", "RecentsCleanCompleted"}));
    EXPECT_FALSE(exists(".cache/app/junk.bin"));
    EXPECT_FALSE(exists(".config/Code/Cache/appjunk.bin"));
    // The cache folder itself stays; what goes is its content.
    EXPECT_TRUE(exists(".config/Code/Cache"));
    EXPECT_TRUE(exists(".local/share/Trash/files/kept.txt"));
    // This file also lies under .cache, which the ticked junk group cleans, yet it stays because
    // the browser group was refused.
    EXPECT_TRUE(exists(".cache/mozilla/firefox/p.default/cache2/entries/E"));

    // Each group's answer finds the run so far (the worker may be a group further by the time it is read),
    // the last one the whole run.
    const QJsonObject first = QJsonDocument::fromJson(detailsAtAnswer.value("SystemCleanCompleted")).object();
    EXPECT_EQ(first.value("kind").toString(), "clean");
    EXPECT_EQ(first.value("junk").toObject().value("removed").toInt(), 1);
    const QJsonObject last = QJsonDocument::fromJson(detailsAtAnswer.value("RecentsCleanCompleted")).object();
    EXPECT_EQ(last.value("junk").toObject().value("removed").toInt(), 1);
    EXPECT_EQ(last.value("appjunk").toObject().value("removed").toInt(), 1);
    EXPECT_GT(last.value("appjunk").toObject().value("freedBytes").toDouble(), 0);
    // A group that was not ticked has no entry at all, rather than one with a zero.
    EXPECT_FALSE(last.contains("trash"));
}

// A keep-list the engine cannot use: the one-click run removes nothing, still answers every group in order,
// and the details the front end reads at each answer say why.
TEST_F(EngineDaemon, AKeepListThatCannotBeUsedStopsTheRunAndEveryAnswerSaysWhy)
{
    home.write(".cache/app/junk.bin", "x");
    home.write(".config/Code/Cache/appjunk.bin", "x");
    QDir().mkpath(home.configHome() + "/Kalu Software");
    // Opening a FIFO for reading normally blocks until someone writes, so an engine that simply
    // opened the list would hang here and no answer would come.
    ASSERT_EQ(mkfifo(QFile::encodeName(home.configHome() + "/Kalu Software/keep-list").constData(), 0600), 0);
    writeStore({{"junkFilesCheck", "YES"}, {"AppsJunkCheck", "YES"}});

    post("Plugin Notification");
    ASSERT_TRUE(waitForAnswer("Plugin Notification", "RecentsCleanCompleted"));
    drain();
    EXPECT_EQ(objectsOf("Plugin Notification"),
              (QStringList{"SystemCleanCompleted", "BrowserCleanCompleted", "RecentsCleanCompleted"}));
    EXPECT_TRUE(exists(".cache/app/junk.bin"));
    EXPECT_TRUE(exists(".config/Code/Cache/appjunk.bin"));
    for (const char *answer : {"SystemCleanCompleted", "RecentsCleanCompleted"}) {
        SCOPED_TRACE(answer);
        const QJsonObject details = QJsonDocument::fromJson(detailsAtAnswer.value(answer)).object();
        // The text names what stands in the file's place, so the front end can show the reason.
        EXPECT_EQ(details.value("keepList").toObject().value("unusable").toString(),
                  "is a FIFO, not a regular file");
        // A missing number reads as 0 too; the two files still being there is what proves that
        // nothing was removed.
        EXPECT_EQ(details.value("junk").toObject().value("removed").toInt(), 0);
    }
}

TEST_F(EngineDaemon, FixIssuesWithoutASelectionCleansNothingAndStillAnswers)
{
    home.write(".cache/app/junk.bin", "x");
    // An empty store holds no tick marks, and a missing mark must not count as consent to clean.
    home.write(home.resultsStore(), {});
    post("Plugin Notification");
    ASSERT_TRUE(waitForAnswer("Plugin Notification", "RecentsCleanCompleted"));
    EXPECT_EQ(countOf("Plugin Notification", "SystemCleanCompleted"), 1);
    EXPECT_EQ(countOf("Plugin Notification", "BrowserCleanCompleted"), 1);
    EXPECT_TRUE(exists(".cache/app/junk.bin"));
}

TEST_F(EngineDaemon, CancelStopsTheRunAndTheCompletionsStillCome)
{
    // Spreads the files over 20 folders of 1000 each (file 45 goes to folder 5), enough work for
    // the cancel to arrive while the junk is still being removed.
    for (int i = 0; i < 20000; ++i)
        home.write(QString(".cache/bulk/%1/f%2").arg(i % 20).arg(i), "x");
    home.write(".local/share/Trash/files/kept.txt", "x");
    writeStore({{"junkFilesCheck", "YES"}, {"TrashFilesCheck", "YES"}, {"AppsJunkCheck", "YES"}});

    post("Plugin Notification");
    // Sent straight after the request, without waiting for an answer. It has to take effect during
    // the run, not queue behind it.
    post("Do TAVI Cancel Notification", "DoTAVIFixingCancelled");
    ASSERT_TRUE(waitForAnswer("Plugin Notification", "RecentsCleanCompleted"));
    drain();
    EXPECT_EQ(objectsOf("Plugin Notification"),
              (QStringList{"SystemCleanCompleted", "BrowserCleanCompleted", "RecentsCleanCompleted"}));
    EXPECT_TRUE(exists(".local/share/Trash/files/kept.txt")); // the run stopped within the junk
}

TEST_F(EngineDaemon, AppJunkCleanStopsOnCancelFile)
{
    home.write(".config/Code/logs/main.log", "x");
    // The file's presence is the signal; it needs no content. It is there before the request, so
    // the clean has to stop before removing anything.
    home.write(home.dataDirectory() + "/Cancel.txt", {});
    post("App Junk Clean Notification");
    ASSERT_TRUE(waitForAnswer("App Junk Clean Cancelled", "AppJunkCleanCancelled"));
    drain();
    // A cancelled clean answers under the cancel name in place of its completion, not in addition
    // to it.
    EXPECT_EQ(countOf("App Junk Clean Notification", "AppJunkCleanCompleted"), 0);
    EXPECT_TRUE(exists(".config/Code/logs/main.log"));

    // The file stops every app junk clean while it lies there, so it has to be removed for the
    // next request to go through.
    QFile::remove(home.dataDirectory() + "/Cancel.txt");
    post("App Junk Clean Notification");
    ASSERT_TRUE(waitForAnswer("App Junk Clean Notification", "AppJunkCleanCompleted"));
    EXPECT_FALSE(exists(".config/Code/logs/main.log"));
    EXPECT_EQ(countOf("App Junk Clean Cancelled", "AppJunkCleanCancelled"), 1);
}

TEST_F(EngineDaemon, SkippedScanPostsNothingMoreAndWritesNothing)
{
    // Enough files to keep the scan busy until the skip arrives.
    for (int i = 0; i < 20000; ++i)
        home.write(QString(".cache/bulk/%1/f%2").arg(i % 20).arg(i), "x");
    home.write(home.resultsStore(), {});
    post("Scan Notification");
    post("Scan Skipped Notification", "ScanSkipped");
    // That something did not come can be checked only after a later request has been answered.
    drain();
    EXPECT_EQ(countOf("All Scan Completed Notification", "AllScanCompleted"), 0);
    // The store was emptied before the scan, so a size of 0 shows that the skipped scan saved
    // nothing.
    EXPECT_EQ(QFileInfo(home.resultsStore()).size(), 0);

    // The next scan is not affected by the earlier skip.
    post("Scan Notification");
    ASSERT_TRUE(waitForAnswer("All Scan Completed Notification", "AllScanCompleted"));
}

TEST_F(EngineDaemon, EverySingleItemRequestGetsItsCompletionOnce)
{
    home.write(".cache/app/junk.bin", "x");
    home.write(".local/share/Trash/files/t.txt", "x");
    const QList<QPair<QString, QString>> requests = {
        {"Junk Clean Notification", "JunkCleanCompleted"},
        {"Trash Clean Notification", "TrashCleanCompleted"},
        {"Internet CacheClean Notification", "CacheCleanCompleted"},
        {"Internet CookiesClean Notification", "CookiesCleanCompleted"},
        {"Internet HistoryClean Notification", "HistoryCleanCompleted"},
        {"Internet DownloadsClean Notification", "DownloadsCleanCompleted"},
        {"Recent Apps Clean Notification", "RecAppsCleanCompleted"},
        {"Recent Docs Clean Notification", "RecDocsCleanCompleted"},
        {"Recent Places Clean Notification", "RecPlacesCleanCompleted"},
        {"Recent Server List Clean Notification", "RecServerListCleanCompleted"},
        {"App Junk Clean Notification", "AppJunkCleanCompleted"},
    };
    // Sent in one go without waiting, so the requests pile up and none may be lost or answered
    // twice.
    for (const auto &[name, completion] : requests)
        post(name);
    // The same name with another object is not a request.
    post("Junk Clean Notification", "SomethingElse");
    for (const auto &[name, completion] : requests) {
        ASSERT_TRUE(waitForAnswer(name, completion)) << name.toStdString();
    }
    drain();
    for (const auto &[name, completion] : requests) {
        // Recent Places counts twice: once for the request in the list and once for the one sent
        // by drain().
        const int expected = name == "Recent Places Clean Notification" ? 2 : 1;
        EXPECT_EQ(countOf(name, completion), expected) << name.toStdString();
    }
    for (const platform::Notification &a : answers)
        EXPECT_EQ(a.userInfo, fixedUserInfo());
    EXPECT_FALSE(exists(".cache/app/junk.bin"));
    EXPECT_FALSE(exists(".local/share/Trash/files/t.txt"));
}

TEST_F(EngineDaemon, SecondInstanceLeavesTheRunningOneAlone)
{
    QProcess second;
    // Same home and same bus as the running daemon, so the two compete for one name.
    start(second);
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    // Finding the name taken is not an error: the second process ends by itself with code 0.
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(daemon.state(), QProcess::Running);
    EXPECT_TRUE(engineOnBus());
}

TEST_F(EngineDaemon, TerminateOverTheBusEndsTheDaemon)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kBusName, "/com/KaluTAVI/Application",
                                                       "com.KaluTAVI.Application", "Terminate");
    // Sent without waiting for a reply, since the process may be gone before it could give one.
    QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
    // Pumping events is also what lets QProcess notice that its child has ended.
    ASSERT_TRUE(waitFor([&] { return daemon.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(daemon.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(daemon.exitCode(), 0);
    EXPECT_TRUE(waitFor([] { return !engineOnBus(); }, 5000));
}

// A clean follows the scan the user saw: what arrived after that scan began stays, also after the engine
// restarted, when the request says which scan that was; a clean that follows no scan takes everything.
TEST_F(EngineDaemon, ACleanLeavesWhatArrivedAfterTheScanItFollows)
{
    home.write(".cache/app/old", "x");
    post("Scan Notification");
    ASSERT_TRUE(waitForAnswer("All Scan Completed Notification", "AllScanCompleted"));
    // Kept as the text the engine wrote, so that it can be handed back unchanged in a later
    // request.
    const QString started = details("scanDetails.json").value("scanStarted").toString();
    ASSERT_FALSE(started.isEmpty());
    // Written after the scan was answered, so the user has not seen it among the results.
    home.write(".cache/app/arrived", "x");

    // Names no scan, yet the running engine follows the one it has just made.
    post("Junk Clean Notification");
    ASSERT_TRUE(waitForAnswer("Junk Clean Notification", "JunkCleanCompleted"));
    EXPECT_FALSE(exists(".cache/app/old"));
    EXPECT_TRUE(exists(".cache/app/arrived"));
    const QJsonObject cleaned = details("cleanDetails.json");
    EXPECT_EQ(cleaned.value("scanStarted").toString(), started);
    EXPECT_EQ(cleaned.value("junk")["removed"].toInt(), 1);
    // One file is removed and one kept, and the details give the reason and the number of those
    // kept.
    EXPECT_EQ(cleaned.value("junk")["kept"].toArray(),
              QJsonArray({QJsonObject{{"reason", "newerThanScan"}, {"count", 1}}}));

    restart();
    answers.clear();
    // The new process has made no scan of its own, so the start time in the request is what
    // protects the newer file.
    post("Junk Clean Notification", kRequest, {{"scanStarted", started}});
    ASSERT_TRUE(waitForAnswer("Junk Clean Notification", "JunkCleanCompleted"));
    EXPECT_TRUE(exists(".cache/app/arrived"));
    EXPECT_EQ(details("cleanDetails.json").value("scanStarted").toString(), started);

    answers.clear();
    // No scan in this process and none named in the request: the time given with the previous
    // request does not carry over, so the file goes.
    post("Junk Clean Notification");
    ASSERT_TRUE(waitForAnswer("Junk Clean Notification", "JunkCleanCompleted"));
    EXPECT_FALSE(exists(".cache/app/arrived"));
    EXPECT_FALSE(details("cleanDetails.json").contains("scanStarted"));
}

// An automatic run counts and empties only the trash items trashed long enough ago, and says what it kept; a
// run the user starts empties the whole trash.
TEST_F(EngineDaemon, AnAutomaticRunLeavesFreshTrashAndSaysWhatItKept)
{
    // Ages of 10, 0 and 3 days against a limit of 7: the first is old enough to go, the other two
    // stay.
    trashed("ten days.txt", 10);
    trashed("today.txt", 0);
    trashed("three days.txt", 3);
    home.write(".cache/app/junk.bin", "x");
    writeStore({{"junkFilesCheck", "YES"}, {"TrashFilesCheck", "YES"}});
    // The options travel as text, while the details give them back as a boolean and a number.
    const QVariantMap automatic{{"automatic", "YES"}, {"olderThanDays", "7"}};

    post("Scan Notification", kRequest, automatic);
    ASSERT_TRUE(waitForAnswer("All Scan Completed Notification", "AllScanCompleted"));
    const auto store = platform::plist::readDictionary(home.resultsStore());
    ASSERT_TRUE(store);
    // The scan applies the age limit as well, so the count shown matches the 1 item the clean will
    // remove, not the 3 in the trash.
    EXPECT_EQ(store->string("Trash Files Count"), "1");
    const QJsonObject scanned = details("scanDetails.json");
    EXPECT_TRUE(scanned.value("automatic").toBool());
    EXPECT_EQ(scanned.value("olderThanDays").toInt(), 7);
    // Used for the scan and the clean alike: both have to report the same 2 items and the limit
    // that kept them.
    const QJsonArray fresh{QJsonObject{{"reason", "trashedRecently"}, {"count", 2}, {"days", 7}}};
    EXPECT_EQ(scanned.value("trash")["kept"].toArray(), fresh);

    post("Plugin Notification", kRequest, automatic);
    ASSERT_TRUE(waitForAnswer("Plugin Notification", "RecentsCleanCompleted"));
    EXPECT_FALSE(exists(".local/share/Trash/files/ten days.txt"));
    EXPECT_FALSE(exists(".cache/app/junk.bin"));
    for (const char *name : {"today.txt", "three days.txt"}) {
        EXPECT_TRUE(exists(QStringLiteral(".local/share/Trash/files/") + name)) << name;
        // A kept item needs its .trashinfo as well; without it the place to restore to and the
        // date of deletion would be lost.
        EXPECT_TRUE(exists(QStringLiteral(".local/share/Trash/info/") + name + ".trashinfo")) << name;
    }
    const QJsonObject cleaned = details("cleanDetails.json");
    EXPECT_TRUE(cleaned.value("automatic").toBool());
    EXPECT_EQ(cleaned.value("olderThanDays").toInt(), 7);
    EXPECT_EQ(cleaned.value("trash")["removed"].toInt(), 1);
    EXPECT_EQ(cleaned.value("trash")["kept"].toArray(), fresh);
    EXPECT_EQ(cleaned.value("trash")["keptCount"].toInt(), 2);

    // The user empties the trash: all of it, whatever the last automatic run kept ("0" is the same).
    post("Trash Clean Notification", kRequest, {{"olderThanDays", "0"}});
    ASSERT_TRUE(waitForAnswer("Trash Clean Notification", "TrashCleanCompleted"));
    // The 2 items kept by the automatic run are gone too, so its limit did not stay in force.
    EXPECT_TRUE(QDir(home.absolute(".local/share/Trash/files")).isEmpty());
    EXPECT_FALSE(details("cleanDetails.json").value("automatic").toBool());
}

namespace {

// One kind of bad store: a label and the function that puts it in place. A plain function pointer
// is enough, as the lambdas below capture nothing.
struct HostileStore
{
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char *name;
    void (*make)(const TempHome &home);
};

// GoogleTest finds this through the type's namespace and prints the label; otherwise it would dump
// the raw bytes of the two pointers.
void PrintTo(const HostileStore &c, std::ostream *os)
{
    *os << c.name;
}

// The same fixture with a store to choose; set-up and tear-down are unchanged.
class EngineDaemonStore : public EngineDaemon, public ::testing::WithParamInterface<HostileStore>
{
};

} // namespace

// A store that is not what it claims neither blocks, exhausts nor crashes the service: every request gets
// its answers, the next request is served, and the scan leaves a regular store with its keys.
TEST_P(EngineDaemonStore, EveryRequestIsStillAnswered)
{
    // Runs after SetUp(), so the daemon is already up and meets the bad store while handling a
    // request, not at its start.
    GetParam().make(home);
    // The clean comes first, so that it has to read the bad store before the scan puts a regular
    // one in its place.
    post("Plugin Notification");
    post("Scan Notification");
    ASSERT_TRUE(waitForAnswer("Plugin Notification", "RecentsCleanCompleted"));
    ASSERT_TRUE(waitForAnswer("All Scan Completed Notification", "AllScanCompleted"));
    drain();
    EXPECT_EQ(objectsOf("Plugin Notification"),
              (QStringList{"SystemCleanCompleted", "BrowserCleanCompleted", "RecentsCleanCompleted"}));
    EXPECT_EQ(daemon.state(), QProcess::Running);

    const auto store = platform::plist::readDictionary(home.resultsStore());
    ASSERT_TRUE(store);
    // No junk was put in the home, so 0 is the right figure and shows that the scan wrote its
    // keys.
    EXPECT_EQ(store->string("Junk Files Count"), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Stores, EngineDaemonStore,
    ::testing::Values(
        HostileStore{"Fifo",
                     [](const TempHome &home) {
                         // Reading would wait for a writer that does not come.
                         ASSERT_EQ(mkfifo(QFile::encodeName(home.resultsStore()).constData(), 0600), 0);
                     }},
        HostileStore{"LinkToDevZero",
                     [](const TempHome &home) {
                         // The link leads to a source without an end, so reading until the end of
                         // the file would not stop and would use up memory.
                         ASSERT_EQ(symlink("/dev/zero", QFile::encodeName(home.resultsStore()).constData()),
                                   0);
                     }},
        HostileStore{
            "NestedThirtyThousandDeep",
            [](const TempHome &home) {
                // The tags are balanced, so the depth is the difficulty: 30000 dictionaries inside
                // the outer one. A reader that calls itself for each level could run out of stack.
                home.write(home.resultsStore(),
                           "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict><key>junkFilesCheck</key>" +
                               QByteArray("<dict><key>k</key>").repeated(30000) +
                               QByteArray("</dict>").repeated(30000) + "</dict></plist>\n");
            }}),
    [](const auto &info) { return std::string(info.param.name); });
