// SPDX-License-Identifier: GPL-3.0-or-later
// What the requests carry beside the fixed user info: an automatic run says so and gives the trash's age
// rule; every clean names the scan the pages show.
#include "CleanTestSupport.h"

#include <QSpinBox>

#include <functional>

using namespace cleantest;

namespace {

constexpr const char *kStarted = "1767603600.250000000";

// The fixed user info and these keys.
QVariantMap userInfo(const QVariantMap &keys)
{
    QVariantMap info{{"name", "John Doe"}, {"phone", "22222222222"}, {"address", "Dummy address"}};
    info.insert(keys);
    return info;
}

// A scan's details as the engine writes them: when it began and, for an automatic one, its age rule.
QByteArray scanDetails(int olderThanDays)
{
    QByteArray json =
        QByteArray("{\"kind\": \"scan\", \"time\": \"2026-01-05T09:00:00Z\", \"scanStarted\": \"") +
        kStarted + "\", \"automatic\": " + (olderThanDays > 0 ? "true" : "false");
    if (olderThanDays > 0)
        json += ", \"olderThanDays\": " + QByteArray::number(olderThanDays);
    return json + ", \"trash\": {\"count\": 3}}";
}

class RequestKeys : public CleanFixture
{
protected:
    platform::Dictionary trashToEmpty() { return results({{"Trash Files Count", "3"}}); }
    // The user info of the last post of that name.
    QVariantMap lastSent(const QString &name) const
    {
        const auto &posts = f.bus.posts();
        for (auto it = posts.crbegin(); it != posts.crend(); ++it)
            if (it->notification.name == name)
                return it->notification.userInfo;
        ADD_FAILURE() << "no " << name.toStdString();
        return {};
    }
    void writeScanDetails(int olderThanDays)
    {
        f.home.write(f.home.dataDirectory() + "/scanDetails.json", scanDetails(olderThanDays));
    }
    QSpinBox *ageRule() { return findNamed<QSpinBox>(*f.interface, "trashOlderThanDaysSpinBox"); }
};

struct AutomaticOrNot
{
    const char *name;
    std::function<void(AppDelegate &)> start;
    bool automatic;
};

void PrintTo(const AutomaticOrNot &run, std::ostream *os)
{
    *os << run.name;
}

class RequestKeysOfARun : public RequestKeys, public ::testing::WithParamInterface<AutomaticOrNot>
{
};

} // namespace

// The scan and the fix-issues run of an automatic run carry "automatic" and the age rule set under One
// Click; a run the user starts carries neither (the whole trash, at normal priority). Each clean names the
// scan it follows.
TEST_P(RequestKeysOfARun, ScanAndCleanSayWhoseRunItIs)
{
    const AutomaticOrNot run = GetParam();
    present(trashToEmpty(), {"TrashFilesCheck"});
    ageRule()->setValue(10);
    run.start(app());
    f.advance(1.0);
    const QVariantMap automatic{{"automatic", "YES"}, {"olderThanDays", "10"}};
    EXPECT_EQ(lastSent("Scan Notification"), userInfo(run.automatic ? automatic : QVariantMap()));

    writeScanDetails(run.automatic ? 10 : 0);
    complete("All Scan Completed Notification", "AllScanCompleted");
    f.advance(4.0);
    if (!run.automatic)
        app().doTAVIMaintenance(nullptr);
    QVariantMap keys = run.automatic ? automatic : QVariantMap();
    keys.insert("scanStarted", kStarted);
    EXPECT_EQ(lastSent("Plugin Notification"), userInfo(keys));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RequestKeysOfARun,
    ::testing::Values(AutomaticOrNot{"scheduled",
                                     [](AppDelegate &a) {
                                         a.session.popUpAuto = true;
                                         a.test();
                                     },
                                     true},
                      AutomaticOrNot{"online",
                                     [](AppDelegate &a) {
                                         a.session.doTAVIOnCloud = true;
                                         a.test();
                                     },
                                     true},
                      AutomaticOrNot{"the user's", [](AppDelegate &a) { a.oneClickMaintenance(nullptr); },
                                     false}),
    [](const auto &info) { return std::string(info.param.automatic ? info.param.name : "user"); });

// A clean the user starts from the pages follows the scan they show: nothing newer than its start goes, and
// after an automatic run's scan the trash loses no more than that scan counted.
struct PageClean
{
    int scannedWithAgeRule;
    void (AppDelegate::*clean)(QObject *);
    const char *request;
    QVariantMap keys;
};

void PrintTo(const PageClean &c, std::ostream *os)
{
    *os << c.request << " after a scan with age rule " << c.scannedWithAgeRule;
}

class RequestKeysOfAPageClean : public RequestKeys, public ::testing::WithParamInterface<PageClean>
{
};

TEST_P(RequestKeysOfAPageClean, NamesTheScanThePagesShow)
{
    const PageClean c = GetParam();
    writeScanDetails(c.scannedWithAgeRule);
    present(results({{"Trash Files Count", "3"}, {"Junk Files", "1.00 MB"}, {"Junk Files Count", "2"}}));
    ageRule()->setValue(30); // the automatic runs' rule; no clean of the user's takes it
    (app().*c.clean)(nullptr);
    EXPECT_EQ(lastSent(c.request), userInfo(c.keys));
}

INSTANTIATE_TEST_SUITE_P(Cleans, RequestKeysOfAPageClean,
                         ::testing::Values(PageClean{0,
                                                     &AppDelegate::performTrashFilesClean,
                                                     "Trash Clean Notification",
                                                     {{"scanStarted", kStarted}}},
                                           PageClean{7,
                                                     &AppDelegate::performTrashFilesClean,
                                                     "Trash Clean Notification",
                                                     {{"scanStarted", kStarted}, {"olderThanDays", "7"}}},
                                           PageClean{7,
                                                     &AppDelegate::performJunkFilesClean,
                                                     "Junk Clean Notification",
                                                     {{"scanStarted", kStarted}}}));

// Without details of the scan shown, a clean names none: the engine follows its own last scan.
TEST_F(RequestKeys, WithoutTheScansDetailsACleanNamesNoScan)
{
    present(trashToEmpty());
    app().performTrashFilesClean(nullptr);
    EXPECT_EQ(lastSent("Trash Clean Notification"), userInfo({}));
}

// A request that waits for the engine to start goes out with the keys it had when it was made, though the
// automatic run's flags have moved on by then.
TEST_F(RequestKeys, ARequestSentOnceTheEngineIsUpKeepsItsKeys)
{
    writeScanDetails(0);
    present(trashToEmpty(), {"TrashFilesCheck"});
    f.workspace.running.clear();
    app().session.popUpAuto = true;
    app().session.applySender = true;
    app().fixIssues();
    app().session.applySender = false;
    EXPECT_FALSE(posted().contains("Plugin Notification"));
    f.workspace.running << QStringLiteral("Kalu-Software.KaluSweepAgent");
    f.advance(0.5);
    EXPECT_EQ(lastSent("Plugin Notification"),
              userInfo({{"automatic", "YES"}, {"olderThanDays", "7"}, {"scanStarted", kStarted}}));
}
