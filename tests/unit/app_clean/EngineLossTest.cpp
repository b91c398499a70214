// SPDX-License-Identifier: GPL-3.0-or-later
// Every clean reaches an engine: one is started when nobody holds its name and hears the request once it is
// up; one that goes away while its answer is awaited ends the wait with a word, and the controls work again.
#include "CleanTestSupport.h"

#include "platform/Alert.h"

#include <functional>

using namespace cleantest;

namespace {

const QString kEngine = QStringLiteral("Kalu-Software.KaluSweepAgent");

struct Flow
{
    friend void PrintTo(const Flow &flow, std::ostream *os) { *os << flow.name; }
    const char *name;
    const char *said;    // how the message names it
    const char *request; // the request that goes to the engine
    std::function<void(AppDelegate &)> start;
    std::function<bool(AppDelegate &)> waiting; // its control is locked (or the run open)
};

const Flow kFlows[] = {
    {"junk", "the junk files clean", "Junk Clean Notification",
     [](AppDelegate &a) {
         a.cleanJunkFiles(nullptr);
         a.junkCleanButton->click();
     },
     [](AppDelegate &a) { return !a.junkCleanButton->isEnabled(); }},
    {"trash", "the trash clean", "Trash Clean Notification",
     [](AppDelegate &a) {
         a.cleanTrashFiles(nullptr);
         a.trashCleanButton->click();
     },
     [](AppDelegate &a) { return !a.trashCleanButton->isEnabled(); }},
    {"application junk", "the application junk clean", "App Junk Clean Notification",
     [](AppDelegate &a) {
         a.cleanAppJunkFiles(nullptr);
         a.cancelappjunkcleantf->click();
     },
     [](AppDelegate &a) {
         return a.session.appJunkCleanCancels != 0 || ui::text(a.cancelappjunkcleantf) == "Cancel";
     }},
    {"internet", "the internet issues clean", "Internet CacheClean Notification",
     [](AppDelegate &a) {
         a.cleanInternetIssuesFiles(nullptr);
         a.internetIssuesCleanButton->click();
     },
     [](AppDelegate &a) { return !a.internetIssuesCleanButton->isEnabled(); }},
    {"history", "the system history clean", "Recent Docs Clean Notification",
     [](AppDelegate &a) {
         a.cleanSystemHistoryFiles(nullptr);
         a.performSystemHistoryClean(nullptr);
     },
     [](AppDelegate &) { return false; }}, // its page closes as the requests go out
    {"fix issues", "Fix Issues", "Plugin Notification", [](AppDelegate &a) { a.doTAVIMaintenance(nullptr); },
     [](AppDelegate &a) { return a.session.fixIssuesAwaited > 0 || a.testView->isVisible(); }},
};

platform::Dictionary somethingEverywhere()
{
    return results({{"Junk Files", "2.50 MB"},
                    {"Junk Files Count", "10"},
                    {"Internet Issues Count", "7"},
                    {"Caches Count", "7"},
                    {"System History Count", "2"},
                    {"RecDocs Count", "2"},
                    {"Trash Files Count", "4"},
                    {"Application Junks Count", "6"}});
}

class EngineLoss : public CleanFixture, public ::testing::WithParamInterface<Flow>
{
protected:
    void SetUp() override
    {
        present(somethingEverywhere(), {"junkFilesCheck", "TrashFilesCheck", "AppsJunkCheck"});
    }
    int requests() const { return int(posted().count(QString::fromLatin1(GetParam().request))); }
    int engineLaunches() const
    {
        return int(
            std::count_if(f.workspace.launches.begin(), f.workspace.launches.end(),
                          [this](const auto &l) { return l.bundlePath == f.app->PrivacyCleanerPath; }));
    }
};

} // namespace

// The engine goes away with the request unanswered: the wait ends at once with a message that the clean did
// not finish, and the control cleans again, through an engine started anew.
TEST_P(EngineLoss, AnEngineThatGoesAwayEndsTheWaitAndTheNextCleanStartsAnother)
{
    const Flow &flow = GetParam();
    flow.start(app());
    ASSERT_EQ(requests(), 1);
    EXPECT_TRUE(f.alert.shown.isEmpty());
    f.advance(5.0);
    ASSERT_TRUE(f.alert.shown.isEmpty()) << "the engine is still there: the clean goes on";

    f.workspace.running.removeAll(kEngine);
    f.advance(1.0);
    ASSERT_EQ(f.alert.shown.size(), 1);
    EXPECT_EQ(f.alert.shown.first().title, "Clean Not Finished");
    EXPECT_TRUE(f.alert.shown.first().message.contains(QString::fromLatin1(flow.said)))
        << f.alert.shown.first().message.toStdString();
    EXPECT_FALSE(flow.waiting(app())) << "the control is usable again";
    f.advance(10.0);
    EXPECT_EQ(f.alert.shown.size(), 1) << "said once";

    // Again: nobody holds the engine's name, so one is started; the request goes out once it is up.
    clearPosts();
    f.workspace.launches.clear();
    flow.start(app());
    EXPECT_EQ(requests(), 0) << "a request nobody hears waits for the engine";
    EXPECT_EQ(engineLaunches(), 1);
    f.advance(1.0);
    f.workspace.running << kEngine;
    f.advance(0.3);
    EXPECT_EQ(requests(), 1);
    f.advance(5.0);
    EXPECT_EQ(requests(), 1) << "said once";
}

INSTANTIATE_TEST_SUITE_P(Cleans, EngineLoss, ::testing::ValuesIn(kFlows));

// An automatic run whose engine goes away says so in its pop-up; nobody may be there for an alert.
TEST_F(CleanFixture, AnAutomaticRunWhoseEngineGoesAwayReportsInItsPopUp)
{
    present(results({{"Trash Files Count", "4"}}), {"TrashFilesCheck"});
    app().session.popUpAuto = true;
    app().fixIssues();
    f.workspace.running.clear();
    f.advance(1.0);
    EXPECT_TRUE(f.alert.shown.isEmpty());
    EXPECT_TRUE(app().popUpAutoScheduleCompleted->isVisible());
    EXPECT_EQ(text(app().tottalIssuesFixAuto), "Issues Not Fixed");
    EXPECT_FALSE(app().session.popUpAuto);
    EXPECT_EQ(app().session.fixIssuesAwaited, 0);
}

// A start control whose answer never comes is released by a new scan, and by closing its page.
TEST_F(CleanFixture, ANewScanOrClosingThePageReleasesALockedControl)
{
    present(results({{"Junk Files", "2.50 MB"}, {"Trash Files Count", "4"}}));
    app().cleanJunkFiles(nullptr);
    app().junkCleanButton->click();
    ASSERT_FALSE(app().junkCleanButton->isEnabled());
    app().scanIssues();
    EXPECT_TRUE(app().junkCleanButton->isEnabled());
    EXPECT_EQ(text(app().junkCleanButton), "Clean");

    f.advance(30);
    app().cleanTrashFiles(nullptr);
    app().trashCleanButton->click();
    ASSERT_FALSE(app().trashCleanButton->isEnabled());
    app().closeTab(nullptr);
    EXPECT_TRUE(app().trashCleanButton->isEnabled());
}

// An engine that never comes up: after a minute the clean says it did not run, and its control works.
TEST_F(CleanFixture, ACleanWhoseEngineNeverStartsSaysSo)
{
    present(results({{"Junk Files", "2.50 MB"}}));
    f.workspace.running.clear();
    app().cleanJunkFiles(nullptr);
    app().junkCleanButton->click();
    f.advance(59.0);
    EXPECT_TRUE(f.alert.shown.isEmpty());
    EXPECT_FALSE(app().junkCleanButton->isEnabled());
    f.advance(2.0);
    ASSERT_EQ(f.alert.shown.size(), 1);
    EXPECT_TRUE(f.alert.shown.first().message.contains("could not be started"));
    EXPECT_TRUE(app().junkCleanButton->isEnabled());
    EXPECT_FALSE(posted().contains("Junk Clean Notification")) << "nobody to hear it";
}

// A scan whose engine goes away ends on the home page, which says so.
TEST_F(CleanFixture, AScanWhoseEngineGoesAwayEndsOnTheHomePage)
{
    present(results({{"Junk Files", "2.50 MB"}}));
    app().scanIssues();
    f.advance(3.0);
    ASSERT_EQ(app().tabview->currentIndex(), 0);
    f.workspace.running.clear();
    f.advance(1.0);
    EXPECT_EQ(app().tabview->currentIndex(), 1);
    EXPECT_EQ(text(app().scanTF), "The scan did not finish: the engine stopped. Scan again.");
    EXPECT_TRUE(app().settingsButton->isEnabled());
    EXPECT_TRUE(f.alert.shown.isEmpty()) << "the home page says it";
}

// The engine's name is heard from the bus, not polled: a request nobody heard goes out as the engine takes
// its name, and its loss ends the wait, with no time passing in between.
TEST_F(CleanFixture, TheEnginesComingAndGoingIsHeardAtOnce)
{
    present(results({{"Junk Files", "2.50 MB"}}));
    f.workspace.running.clear();
    app().cleanJunkFiles(nullptr);
    app().junkCleanButton->click();
    ASSERT_FALSE(posted().contains("Junk Clean Notification"));

    f.workspace.running << kEngine;
    f.scheduler.runPending();
    EXPECT_EQ(posted().count("Junk Clean Notification"), 1);
    EXPECT_TRUE(f.alert.shown.isEmpty());

    f.workspace.running.clear();
    f.scheduler.runPending();
    ASSERT_EQ(f.alert.shown.size(), 1);
    EXPECT_EQ(f.alert.shown.first().title, "Clean Not Finished");
    EXPECT_TRUE(app().junkCleanButton->isEnabled());
}
