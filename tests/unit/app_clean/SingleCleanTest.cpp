// SPDX-License-Identifier: GPL-3.0-or-later
#include "CleanTestSupport.h"

using namespace cleantest;

namespace {

// The junk files and trash flows differ only in their outlets and notifications.
struct Flow
{
    const char *name;
    // The key under which present() is given this category's result, with "7" in the tests below.
    const char *resultKey;
    // Pointers to members, so one test body can drive either page; they need a controller to be
    // called on, as open() and perform() do.
    void (AppDelegate::*open)(QObject *);
    void (AppDelegate::*perform)(QObject *);
    const char *request;
    // The object of the answer; complete() takes it together with the request's name.
    const char *completion;
    // The home page's label. Its text decides whether the page opens at all, and it reads "0" once
    // the clean is done.
    QLabel *AppDelegate::*result;
    QLabel *AppDelegate::*pageCount; // shows "Cleaned" at the end
    QLabel *AppDelegate::*progress;
    QLabel *AppDelegate::*working;
    QLabel *AppDelegate::*cancelLabel;
    QAbstractButton *AppDelegate::*start;
    QLabel *AppDelegate::*image;
    // Shown on the home page when the category has been cleaned.
    QLabel *AppDelegate::*tick;
    QFrame *AppDelegate::*box;
    // The page's index in cleantabview.
    int page;
};

// The values follow the declaration order of Flow. Many neighbouring members have the same QLabel
// type, so two swapped entries would still compile and only show up as failing checks.
const Flow junk{"Junk",
                "Junk Files",
                &AppDelegate::cleanJunkFiles,
                &AppDelegate::performJunkFilesClean,
                "Junk Clean Notification",
                "JunkCleanCompleted",
                &AppDelegate::JunkFilestf,
                &AppDelegate::junkfilescounttf,
                &AppDelegate::junkCleanProgresstf,
                &AppDelegate::junkCleaningtf,
                &AppDelegate::canceljunkcleantf,
                &AppDelegate::junkCleanButton,
                &AppDelegate::junkCleanImageView,
                &AppDelegate::junkFilesImage,
                &AppDelegate::erJunkBox,
                1};
const Flow trash{"Trash",
                 "Trash Files Count",
                 &AppDelegate::cleanTrashFiles,
                 &AppDelegate::performTrashFilesClean,
                 "Trash Clean Notification",
                 "TrashCleanCompleted",
                 &AppDelegate::TrashFilestf,
                 &AppDelegate::trashfiles2counttf,
                 &AppDelegate::trashCleanProgresstf,
                 &AppDelegate::trashCleaningtf,
                 &AppDelegate::canceltrashcleantf,
                 &AppDelegate::trashCleanButton,
                 &AppDelegate::trashCleanImageView,
                 &AppDelegate::trashFilesImage,
                 &AppDelegate::erTrashBox,
                 4};

void PrintTo(const Flow &flow, std::ostream *os)
{
    *os << flow.name;
}

class JunkAndTrash : public CleanFixture, public ::testing::WithParamInterface<Flow>
{
protected:
    const Flow &flow() const { return GetParam(); }
    // T is deduced from the member pointer, so labels, buttons and frames come back with their own
    // type and need no cast.
    template <typename T> T *outlet(T *AppDelegate::*member) { return app().*member; }
    void open() { (app().*flow().open)(nullptr); }
    void perform() { (app().*flow().perform)(nullptr); }
};

} // namespace

TEST_P(JunkAndTrash, NothingToCleanKeepsThePageClosed)
{
    present(results({{flow().resultKey, "7"}}));
    for (const char *nothing : {"skipped", "0"}) {
        ui::setText(outlet(flow().result), QString::fromLatin1(nothing));
        // Page 2 belongs to neither flow (junk is 1, trash is 4), so an index still at 2 shows
        // that open() did not switch pages.
        app().cleantabview->setCurrentIndex(2);
        open();
        EXPECT_FALSE(overlayShown()) << nothing;
        EXPECT_EQ(app().cleantabview->currentIndex(), 2) << nothing;
    }
}

TEST_P(JunkAndTrash, CleanShowsCleanedAfterTwoSecondsAndClosesOneSecondLater)
{
    present(results({{flow().resultKey, "7"}}));
    open();
    ASSERT_TRUE(overlayShown());
    EXPECT_EQ(app().cleantabview->currentIndex(), flow().page);

    perform();
    EXPECT_EQ(text(outlet(flow().progress)), "Please Wait...");
    EXPECT_EQ(text(outlet(flow().working)), "Cleaning...");
    EXPECT_EQ(text(outlet(flow().cancelLabel)), "Cancel");
    EXPECT_EQ(ui::imageName(outlet(flow().image)), "Animation.gif");
    EXPECT_TRUE(ui::animates(outlet(flow().image)));
    // An assertion rather than an expectation, because first() below needs a post to exist.
    ASSERT_EQ(f.bus.posts().size(), 1);
    const auto &request = f.bus.posts().first();
    EXPECT_EQ(request.notification.name, flow().request);
    EXPECT_EQ(request.notification.object, "com.test.net");
    EXPECT_TRUE(request.deliverImmediately);
    EXPECT_EQ(request.notification.userInfo,
              (QVariantMap{{"name", "John Doe"}, {"phone", "22222222222"}, {"address", "Dummy address"}}));

    complete(flow().request, flow().completion);
    // The clock stops just short of the two-second mark: at 1.9 the page must not yet read
    // "Cleaned", and the further 0.1 brings the update. The last step of 1.0 closes the overlay at
    // three seconds.
    f.advance(1.9);
    EXPECT_NE(text(outlet(flow().pageCount)), "Cleaned");
    f.advance(0.1);
    EXPECT_EQ(text(outlet(flow().pageCount)), "Cleaned");
    EXPECT_EQ(color(outlet(flow().pageCount)), ui::cleanGreen());
    EXPECT_EQ(text(outlet(flow().progress)), "Cleaned");
    EXPECT_FALSE(ui::animates(outlet(flow().image)));
    EXPECT_EQ(text(outlet(flow().result)), "0");
    EXPECT_FALSE(outlet(flow().tick)->isHidden());
    EXPECT_TRUE(outlet(flow().box)->isHidden());
    // The finished page stays in view for one more second, so the user can read the result.
    EXPECT_TRUE(overlayShown());
    f.advance(1.0);
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(text(outlet(flow().cancelLabel)), "Clean");
    EXPECT_EQ(text(outlet(flow().progress)), "Clean Now");
}

TEST_P(JunkAndTrash, ASecondCleansCompletionIsHandledOnce)
{
    present(results({{flow().resultKey, "7"}}));
    perform();
    complete(flow().request, flow().completion);
    // Well past the two seconds to the update and the one more to closing, so nothing of the first
    // clean is still running.
    f.advance(5);
    // The first clean left "0" here, which would keep the page closed; a new count lets the second
    // round begin.
    ui::setText(outlet(flow().result), QStringLiteral("3"));
    outlet(flow().tick)->hide();
    open();
    perform();
    perform(); // a clean under way is not asked for again
    // One post from the first clean and one from the two calls just made.
    EXPECT_EQ(posted().count(flow().request), 2);
    // Counting scheduled work shows whether the completion is handled once. If each clean added
    // another registration for the same answer, the second completion would schedule two updates
    // instead of one.
    const int before = f.scheduler.pendingCount();
    complete(flow().request, flow().completion);
    EXPECT_EQ(f.scheduler.pendingCount(), before + 1); // one page update on its way
    f.advance(3);
    EXPECT_EQ(text(outlet(flow().result)), "0");
    EXPECT_FALSE(overlayShown());
}

// The flow's name becomes the test's suffix, so it has to be unique and made of characters
// GoogleTest accepts in names.
INSTANTIATE_TEST_SUITE_P(Flows, JunkAndTrash, ::testing::Values(junk, trash),
                         [](const auto &info) { return std::string(info.param.name); });

// The junk page shows a size besides its count: "1.20 MB" from the results appears as "(1.20 MB)",
// and as a plain "0" two seconds after the completion.
TEST_F(CleanFixture, JunkPageShowsTheSizeInParentheses)
{
    present(results({{"Junk Files", "1.20 MB"}, {"Junk Files Count", "12"}}));
    app().cleanJunkFiles(nullptr);
    EXPECT_EQ(text(app().junkfilessizetf), "(1.20 MB)");
    EXPECT_EQ(text(app().junkCleanProgresstf), "Clean Now");
    EXPECT_EQ(ui::imageName(app().junkCleanImageView), "Junk Files_60x60");
    app().performJunkFilesClean(nullptr);
    complete("Junk Clean Notification", "JunkCleanCompleted");
    f.advance(2);
    EXPECT_EQ(text(app().junkfilessizetf), "0");
}

TEST_F(CleanFixture, TrashPageCopiesTheCount)
{
    present(results({{"Trash Files Count", "9"}}));
    app().cleanTrashFiles(nullptr);
    EXPECT_EQ(text(app().trashfiles2counttf), "9");
    EXPECT_EQ(ui::imageName(app().trashCleanImageView), "Trash Files_60x60.png");
}

TEST_P(JunkAndTrash, TheStartControlCannotCleanTwiceAndNothingReadsCancel)
{
    present(results({{flow().resultKey, "7"}}));
    open();
    QAbstractButton *start = outlet(flow().start);
    EXPECT_TRUE(start->isEnabled());
    start->click();
    // Comparing the whole list proves both that the click posted the request and that it posted
    // nothing else.
    EXPECT_EQ(posted(), QStringList{flow().request});
    EXPECT_FALSE(start->isEnabled());
    EXPECT_EQ(text(start), "Cleaning...");
    EXPECT_EQ(text(outlet(flow().cancelLabel)), "Cancel"); // the page's own label keeps its text
    // Controls that would not be seen are compared as an empty text, so a hidden "Cancel" does not
    // fail the test. isVisibleTo asks relative to testView, so the answer does not depend on the
    // window itself being on screen.
    for (QAbstractButton *control : app().cleantabview->currentWidget()->findChildren<QAbstractButton *>())
        EXPECT_NE(control->isVisibleTo(app().testView) ? text(control) : QString(), "Cancel")
            << control->objectName().toStdString();
    // Qt ignores click() on a disabled button, so perform() is also called directly to reach the
    // controller's own guard.
    start->click();
    perform(); // a second start, however it comes, posts nothing
    EXPECT_EQ(posted(), QStringList{flow().request});

    // Closing its page releases the control (an answer may never come); the answer still updates the page.
    app().closeTab(nullptr);
    // Opened again while the first clean's answer is still outstanding; the completion below
    // belongs to that clean, not to a new one.
    open();
    EXPECT_TRUE(start->isEnabled());
    EXPECT_EQ(text(start), "Clean");
    complete(flow().request, flow().completion);
    f.advance(2.0);
    // The late answer must leave the released control as it is: enabled and reading "Clean".
    EXPECT_TRUE(start->isEnabled());
    EXPECT_EQ(text(start), "Clean");
    EXPECT_EQ(text(outlet(flow().result)), "0");
}

TEST_F(CleanFixture, AppJunkControlReadsCancelWheneverAPressCancels)
{
    present(results({{"Application Junks Count", "5"}}));
    app().cleanAppJunkFiles(nullptr);
    // This one button both starts and cancels, so its text has to follow what the next press will
    // do, tracked in session.appJunkCleanCancels.
    app().cancelappjunkcleantf->click();
    EXPECT_EQ(text(app().cancelappjunkcleantf), "Cancel");
    // Closed mid-clean and opened again: a press still cancels, and the control says so.
    app().closeTab(nullptr);
    app().cleanAppJunkFiles(nullptr);
    EXPECT_EQ(text(app().cancelappjunkcleantf), "Cancel");
    // Once the clean is over a press starts a new one.
    complete("App Junk Clean Notification", "AppJunkCleanCompleted");
    EXPECT_EQ(app().session.appJunkCleanCancels, 0);
    // The completed clean set the count to "0", and with that the page would not open again.
    ui::setText(app().ApplicationJunkFilestf, QStringLiteral("3"));
    app().cleanAppJunkFiles(nullptr);
    EXPECT_EQ(text(app().cancelappjunkcleantf), "Clean");
    clearPosts();
    app().cancelappjunkcleantf->click();
    EXPECT_EQ(posted(), QStringList{"App Junk Clean Notification"});
}

// Follows the toggle through a full round. At 0 a press posts the request and sets it to 1; at 1
// the next press creates the cancel file, closes the page and returns it to 0 without posting.
TEST_F(CleanFixture, AppJunkSecondPressCancelsThroughTheFile)
{
    present(results({{"Application Junks Count", "5"}}));
    app().cleanAppJunkFiles(nullptr);
    ASSERT_TRUE(overlayShown());
    EXPECT_EQ(app().cleantabview->currentIndex(), 5);
    EXPECT_EQ(text(app().appjunkfilescounttf), "5");

    app().performAppJunkFilesClean(nullptr);
    EXPECT_EQ(posted(), QStringList{"App Junk Clean Notification"});
    EXPECT_EQ(app().session.appJunkCleanCancels, 1);
    EXPECT_EQ(text(app().appCleaningtf), "Cleaning... ");
    EXPECT_EQ(text(app().cancelappjunkcleantf), "Cancel");

    app().performAppJunkFilesClean(nullptr);
    EXPECT_EQ(posted().size(), 1); // the cancel posts nothing
    EXPECT_TRUE(platform::files::exists(cancelFile()));
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(text(app().cancelappjunkcleantf), "Clean");
    EXPECT_EQ(app().session.appJunkCleanCancels, 0);
    EXPECT_TRUE(observing("cancelAppJunkClean", "App Junk Clean Cancelled", "AppJunkCleanCancelled"));

    // The answer to the cancel leaves the count at 5, since the category was not cleaned, and does
    // not remove the cancel file.
    complete("App Junk Clean Cancelled", "AppJunkCleanCancelled");
    EXPECT_EQ(text(app().ApplicationJunkFilestf), "5");
    EXPECT_TRUE(platform::files::exists(cancelFile()));

    // The next opening takes the file away, even when there is nothing to show.
    ui::setText(app().ApplicationJunkFilestf, QStringLiteral("0"));
    app().cleanAppJunkFiles(nullptr);
    EXPECT_FALSE(platform::files::exists(cancelFile()));
    EXPECT_FALSE(overlayShown());
}

TEST_F(CleanFixture, AppJunkCancelReplacesAnOldFileByAnEmptyOne)
{
    present(results({{"Application Junks Count", "5"}}));
    // Puts content in the cancel file beforehand, so the size of 0 at the end shows that
    // cancelling does not keep what was there.
    f.home.write(cancelFile(), "left over");
    app().performAppJunkFilesClean(nullptr);
    app().performAppJunkFilesClean(nullptr);
    EXPECT_EQ(QFileInfo(cancelFile()).size(), 0);
}

// Unlike the junk and trash flows, this one needs no clock: the overlay is closed and the labels
// are updated as soon as the completion is delivered.
TEST_F(CleanFixture, AppJunkFinishedCleanClosesAtOnceAndTheNextPressCleansAgain)
{
    present(results({{"Application Junks Count", "5"}}));
    app().cleanAppJunkFiles(nullptr);
    app().performAppJunkFilesClean(nullptr);
    complete("App Junk Clean Notification", "AppJunkCleanCompleted");
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(text(app().appjunkfilescounttf), "Cleaned");
    EXPECT_EQ(color(app().appjunkfilescounttf), ui::cleanGreen());
    EXPECT_EQ(text(app().ApplicationJunkFilestf), "0");
    EXPECT_FALSE(app().applicationJunkImage->isHidden());
    EXPECT_TRUE(app().erAppBox->isHidden());
    EXPECT_EQ(app().session.appJunkCleanCancels, 0);

    // The completion returned the toggle to 0, so this press posts a second request. Had it stayed
    // at 1, the press would have cancelled and created the file.
    app().performAppJunkFilesClean(nullptr);
    EXPECT_EQ(posted(), QStringList({"App Junk Clean Notification", "App Junk Clean Notification"}));
    EXPECT_FALSE(platform::files::exists(cancelFile()));
}

TEST_F(CleanFixture, AppJunkSecondStartActionPostsEveryTimeAndLeavesTheToggle)
{
    present(results({{"Application Junks Count", "5"}}));
    // Both toggle values are tried, because performAppJunkFilesClean would post at 0 and cancel at
    // 1, whereas this action posts either way and leaves the value alone.
    for (int clicks : {0, 1}) {
        // Each round expects exactly its own two posts, so those of the round before must go.
        clearPosts();
        app().session.appJunkCleanCancels = clicks;
        app().performAppJunkFilesClean2(nullptr);
        app().performAppJunkFilesClean2(nullptr);
        EXPECT_EQ(posted(), QStringList({"App Junk Clean Notification", "App Junk Clean Notification"}));
        EXPECT_EQ(app().session.appJunkCleanCancels, clicks);
    }
    EXPECT_FALSE(platform::files::exists(cancelFile()));
}

TEST_F(CleanFixture, ACompletionAfterThePageClosedStillUpdatesTheHomePage)
{
    present(results({{"Junk Files", "3.00 MB"}, {"Junk Files Count", "4"}}));
    app().cleanJunkFiles(nullptr);
    app().performJunkFilesClean(nullptr);
    // Closing the page does not drop the observation: the answer that follows still sets the
    // count, the tick and the recommendation box.
    app().closeTab(nullptr);
    complete("Junk Clean Notification", "JunkCleanCompleted");
    // Covers the two seconds to the update and the one to closing, so the last check also shows
    // that the late answer does not bring the overlay back.
    f.advance(3);
    EXPECT_EQ(text(app().JunkFilestf), "0");
    EXPECT_FALSE(app().junkFilesImage->isHidden());
    EXPECT_TRUE(app().erJunkBox->isHidden());
    EXPECT_FALSE(overlayShown());
}
