// SPDX-License-Identifier: GPL-3.0-or-later
// How far a clean is, as the window shows it: the engine's progress reports (a fake engine on the virtual
// clock) fill a bar under the control that started the clean, measured against the last scan's counts.
#include "widgets/CleanProgressView.h"
#include "widgets/ElidedLabel.h"
#include "window/Interface.h"
#include "logic/CleanProgress.h"
#include "support/FakeEngine.h"
#include "unit/app_clean/CleanTestSupport.h"

#include <QProgressBar>

using namespace cleantest;

namespace {

// Drives the progress bar of a clean with reports posted on the application's bus. Each report
// names the request it belongs to, the item being cleaned and how many are done; the view measures
// that against the counts of the last scan, so results have to be presented before a clean starts.
// One test lets the fake engine answer on the virtual clock, another posts reports by hand to
// control their order, and the last checks the counting on its own.
QVariantMap report(const char *request, const char *item, qint64 done)
{
    QVariantMap info = contract::fixedUserInfo();
    info.insert("request", request);
    info.insert("item", item);
    // The count travels as text, as the counts in the scan results do.
    info.insert("done", QString::number(done));
    return info;
}

FakeEngine::Answer progressAt(double delay, const char *request, const char *item, qint64 done)
{
    // The delay runs on the virtual clock, and nullopt means that the answer carries no results of
    // its own.
    return {"Clean Progress Notification", "CleanProgress", delay, std::nullopt, report(request, item, done)};
}

class CleanProgressViewTest : public CleanFixture
{
protected:
    CleanProgressView *view(const char *name) const
    {
        return findNamed<CleanProgressView>(*f.interface, name);
    }
    QString caption(CleanProgressView *view) const { return view->caption()->text(); }
    std::pair<int, int> bar(CleanProgressView *view) const
    {
        // Value and maximum are compared together, since a value means little without the scale it
        // is set against.
        return {view->bar()->value(), view->bar()->maximum()};
    }

    // Built on the base fixture's bus and scheduler, which exist by then because base members are
    // constructed first.
    FakeEngine engine{f.bus, f.scheduler};
};

} // namespace

TEST_F(CleanProgressViewTest, AJunkCleanShowsTheItemsDoneOfTheScansCount)
{
    present(results({{"Junk Files", "1.20 MB"}, {"Junk Files Count", "40"}}), {"junkFilesCheck"});
    const char *request = "Junk Clean Notification";
    // Delays count from the request. The advances below land just past them, at 0.31, 0.61, 0.91
    // and 1.21, so each step delivers one answer.
    engine.answer(request, {progressAt(0.3, request, "junk", 10),
                            progressAt(0.6, request, "junk", 25),
                            progressAt(0.9, request, "junk", 55), // more files than the scan counted
                            {"Junk Clean Notification", "JunkCleanCompleted", 1.2}});
    CleanProgressView *junk = view("junkCleanProgressView");
    // Opening the page starts nothing yet; the bar appears only once the clean itself is
    // requested.
    app().cleanJunkFiles(nullptr);
    EXPECT_TRUE(junk->isHidden());
    EXPECT_FALSE(app().junkCleaningtf->isHidden());

    app().performJunkFilesClean(nullptr);
    EXPECT_TRUE(junk->isVisible());
    EXPECT_TRUE(app().junkCleaningtf->isHidden()); // the bar's line takes the place of "Cleaning..."
    EXPECT_EQ(text(app().junkCleaningtf), "Cleaning...");
    EXPECT_EQ(bar(junk), std::make_pair(0, 40));
    EXPECT_EQ(caption(junk), "0 of 40 items · Junk Files");
    f.advance(0.31);
    EXPECT_EQ(bar(junk), std::make_pair(10, 40));
    EXPECT_EQ(caption(junk), "10 of 40 items · Junk Files");
    f.advance(0.3);
    EXPECT_EQ(caption(junk), "25 of 40 items · Junk Files");
    f.advance(0.3);
    EXPECT_EQ(caption(junk), "40 of 40 items · Junk Files");
    f.advance(0.3); // the answer
    // With the run finished the caption no longer names a category.
    EXPECT_EQ(caption(junk), "40 of 40 items");
    EXPECT_EQ(bar(junk), std::make_pair(40, 40));

    f.advance(3.1); // the page updates and closes
    EXPECT_FALSE(overlayShown());
    EXPECT_TRUE(junk->isHidden());
    EXPECT_FALSE(app().junkCleaningtf->isHidden());
    // A late report of that clean shows nothing.
    f.bus.post("Clean Progress Notification", "CleanProgress", report(request, "junk", 40), true);
    f.scheduler.runPending();
    EXPECT_TRUE(junk->isHidden());
}

TEST_F(CleanProgressViewTest, AOneClickRunMovesThroughTheTickedCategoriesInTheEnginesOrder)
{
    present(results({{"Junk Files", "1.20 MB"},
                     {"Junk Files Count", "40"},
                     {"Trash Files Count", "3"},
                     {"Internet Issues Count", "5"},
                     {"Caches Count", "5"},
                     {"Application Junks Count", "7"}}),
            {"junkFilesCheck", "TrashFilesCheck", "InternetIssuesCheck"});
    CleanProgressView *oneClick = view("doTaviProgressView");
    app().doTAVIMaintenance(nullptr);
    ASSERT_TRUE(oneClick->isVisible());
    // Junk 40, trash 3, and the internet items (cache 5): application junk is not ticked.
    EXPECT_EQ(caption(oneClick), "0 of 48 items · Junk Files");

    // Posting only queues the report; runPending delivers it, so the caption can be checked
    // straight afterwards.
    const auto tell = [this](const char *request, const char *item, qint64 done) {
        f.bus.post("Clean Progress Notification", "CleanProgress", report(request, item, done), true);
        f.scheduler.runPending();
    };
    tell("Plugin Notification", "junk", 20);
    EXPECT_EQ(caption(oneClick), "20 of 48 items · Junk Files");
    tell("Plugin Notification", "trash", 1);
    // A report for a later item counts the earlier ones as complete: all 40 junk files plus 1 from
    // the trash, although junk last reported 20.
    EXPECT_EQ(caption(oneClick), "41 of 48 items · Trash Files"); // the junk is done
    tell("Junk Clean Notification", "junk", 2);                   // another clean's report
    tell("Plugin Notification", "junk", 30);                      // an item already behind the run
    EXPECT_EQ(caption(oneClick), "41 of 48 items · Trash Files");
    tell("Plugin Notification", "cache", 2);
    // 40 junk and 3 trash are behind the run, plus 2 of the 5 cache files: 45.
    EXPECT_EQ(caption(oneClick), "45 of 48 items · Internet Issues");
    EXPECT_EQ(bar(oneClick), std::make_pair(45, 48));

    complete("Plugin Notification", "SystemCleanCompleted");
    complete("Plugin Notification", "BrowserCleanCompleted");
    // Completion fills the bar to 48 even though the cache last reported 2 of 5.
    EXPECT_EQ(caption(oneClick), "48 of 48 items");
    f.advance(1.1);
    EXPECT_TRUE(oneClick->isHidden());
}

TEST(CleanProgressRun, CountsAndCaptions)
{
    using logic::progress::Run;
    Run one({"Trash Clean Notification"}, {{"trash", "Trash Files", 1}});
    EXPECT_EQ(one.caption(), "0 of 1 item · Trash Files");
    one.report("trash", 4); // a trashed folder's files outnumber its one item
    // Done never exceeds the scan's count for the item, so 4 reported against 1 gives 1.
    EXPECT_EQ(one.done(), 1);
    Run none({"Internet CookiesClean Notification"}, {{"cookies", "Internet Issues", 0}});
    // Without a count there is nothing to divide by, so the caption is the heading alone.
    EXPECT_EQ(none.caption(), "Internet Issues"); // nothing counted to measure against
    Run big({"Plugin Notification"}, {{"junk", "Junk Files", 5000000000LL}});
    big.report("junk", 2500000000LL);
    EXPECT_EQ(big.caption(), "2,500,000,000 of 5,000,000,000 items · Junk Files");
    CleanProgressView view;
    view.show(big);
    // QProgressBar works in int, which 5,000,000,000 does not fit, so a large run is shown in 1000
    // steps: half done is 500. The caption keeps the real numbers.
    EXPECT_EQ(view.bar()->maximum(), 1000);
    EXPECT_EQ(view.bar()->value(), 500);
    EXPECT_EQ(logic::progress::countKey("recentservers"), "RecServerList Count");
    EXPECT_TRUE(logic::progress::countKey("nothing").isEmpty());
}
