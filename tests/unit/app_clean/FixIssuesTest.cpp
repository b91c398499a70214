// SPDX-License-Identifier: GPL-3.0-or-later
#include "CleanTestSupport.h"
#include "automation/PopUps.h"
#include "maintenance/FixIssuesRun.h"

#include <QLayout>
#include <QScreen>

using namespace cleantest;

namespace {

// Checks the Fix Issues run from its start to its closing: which completion groups it waits for,
// how the awaited weight counts down, and what the pages, pop-ups and files show at the end. A
// test presents scan results with chosen ticks, starts the run, and plays the engine by posting a
// group's completion on the fake bus. At weight zero the run closes its control and reports, and
// the overlay goes one second later on the virtual clock. Other tests cover cancelling, a store
// that cannot be read, runs that turn into a scan, and the home page's ticks.
const char *const kSystem = "SystemCleanCompleted";
const char *const kBrowser = "BrowserCleanCompleted";
const char *const kRecents = "RecentsCleanCompleted";

// Something to clean in every category.
platform::Dictionary everything()
{
    // The figures fit together: the history's 5 is its 3 RecApps plus 2 RecDocs. They also differ
    // between categories, so a total shows which ones were added: 14 can only be junk (10) plus
    // trash (4).
    return results({{"Junk Files", "2.50 MB"},
                    {"Junk Files Count", "10"},
                    {"Internet Issues Count", "7"},
                    {"Caches Count", "7"},
                    {"System History Count", "5"},
                    {"RecApps Count", "3"},
                    {"RecDocs Count", "2"},
                    {"Trash Files Count", "4"},
                    {"Application Junks Count", "6"}});
}

class FixIssues : public CleanFixture
{
protected:
    // Presents the full results and starts at once. present() clears the recorded posts before the
    // run starts, so posted() holds just what the run itself sends.
    void startRun(std::initializer_list<const char *> ticked)
    {
        present(everything(), ticked);
        app().doTAVIMaintenance(nullptr);
    }
    // Asks the fake bus whether the controller still listens for this group's completion. The run
    // drops each observer as its group reports.
    bool observingGroup(const char *group)
    {
        // These comparisons are between pointers, not texts, so callers must pass the constants
        // above. A literal with the same letters may have another address and would fall through
        // to the recents handler.
        const QString handler = group == kSystem    ? "systemCleanCompletedNotification:"
                                : group == kBrowser ? "browserCleanCompletedNotification:"
                                                    : "recentsCleanCompletedNotification:";
        return f.bus.isObserving(f.app.get(), handler, "Plugin Notification", group);
    }
    // Goes through complete(), which notes the post's index so that posted() leaves it out, and
    // runs what is pending so that the handler has finished on return.
    void group(const char *object) { complete("Plugin Notification", object); }
};

// One selection and what the run must await for it: the summed weight of its groups, and the
// groups to be observed. The groups are held as the constants' pointers, which the test's
// std::find relies on.
struct WeightCase
{
    friend void PrintTo(const WeightCase &c, std::ostream *os) { *os << c.name; }
    const char *name;
    std::vector<const char *> ticked;
    int weight;
    std::vector<const char *> groups;
};

// Adds the parameter through WithParamInterface because the fixture already derives from
// ::testing::Test; TestWithParam would bring in that base a second time.
class FixIssuesWeights : public FixIssues, public ::testing::WithParamInterface<WeightCase>
{
};

} // namespace

// Ticks the boxes by hand after a launch with nothing ticked, so the selection has to come from
// the controls and reach the store through the run itself.
TEST_P(FixIssuesWeights, ObserveTheTickedGroupsAfterTheRequest)
{
    const WeightCase &c = GetParam();
    present(everything());
    // The results hold no Binary Cutter count, so its label is filled directly. Without something
    // to clean, the case that ticks only this category would not be a run to test.
    ui::setText(app().BinaryCutterFilestf, QStringLiteral("3"));
    for (const char *key : c.ticked) {
        const QString k = QString::fromLatin1(key);
        // The last branch takes every key not named before it. Of the cases below only
        // binaryFilesCheck gets there; a new case with another key needs a branch of its own, or
        // it would tick the Binary Cutter.
        QAbstractButton *box = k == "junkFilesCheck"        ? app().setJunkCB
                               : k == "InternetIssuesCheck" ? app().setInternetCB
                               : k == "SystemHistoryCheck"  ? app().setSysHistoryCB
                               : k == "TrashFilesCheck"     ? app().setTrashCB
                               : k == "AppsJunkCheck"       ? app().setAppJunkCB
                                                            : app().setBinaryCB;
        box->setChecked(true);
    }
    app().doTAVIMaintenance(nullptr);

    // One request serves the whole run, however many categories are ticked. The engine learns the
    // selection from the store, not from the post.
    ASSERT_EQ(posted(), QStringList{"Plugin Notification"});
    const auto &request = f.bus.posts().first();
    EXPECT_EQ(request.notification.object, "com.test.net");
    EXPECT_TRUE(request.deliverImmediately);
    EXPECT_EQ(request.notification.userInfo,
              (QVariantMap{{"name", "John Doe"}, {"phone", "22222222222"}, {"address", "Dummy address"}}));
    EXPECT_EQ(app().session.fixIssuesAwaited, c.weight);
    for (const char *g : {kSystem, kBrowser, kRecents}) {
        const bool expected = std::find(c.groups.begin(), c.groups.end(), g) != c.groups.end();
        EXPECT_EQ(observingGroup(g), expected) << g;
    }
    EXPECT_TRUE(overlayShown());
    EXPECT_EQ(app().cleantabview->currentIndex(), 0);
    // The engine reads the selection from the store: it holds exactly the ticks of the run.
    const auto stored = f.store();
    ASSERT_TRUE(stored);
    for (const char *key : checkKeys) {
        // Compared as text through QString, because the keys in the cases and those in checkKeys
        // are separate literals whose addresses need not match.
        const bool ticked = std::find_if(c.ticked.begin(), c.ticked.end(), [&](const char *t) {
                                return QString::fromLatin1(t) == key;
                            }) != c.ticked.end();
        EXPECT_EQ(stored->string(key), ticked ? "YES" : "NO") << key;
    }
}

// Junk, history and trash share the system group, which weighs 3 whether one or all of them are
// ticked: trash alone gives 3, and so do the three together. Internet issues (browser) and
// application junk (recents) weigh 1 each, so five ticks give 3 + 1 + 1 = 5. The Binary Cutter has
// no group and adds 0.
INSTANTIATE_TEST_SUITE_P(
    Selections, FixIssuesWeights,
    ::testing::Values(WeightCase{"JunkHistoryTrash",
                                 {"junkFilesCheck", "SystemHistoryCheck", "TrashFilesCheck"},
                                 3,
                                 {kSystem}},
                      WeightCase{"AllFive",
                                 {"junkFilesCheck", "InternetIssuesCheck", "SystemHistoryCheck",
                                  "TrashFilesCheck", "AppsJunkCheck"},
                                 5,
                                 {kSystem, kBrowser, kRecents}},
                      WeightCase{"OnlyInternet", {"InternetIssuesCheck"}, 1, {kBrowser}},
                      WeightCase{"OnlyTrash", {"TrashFilesCheck"}, 3, {kSystem}},
                      WeightCase{"OnlyAppJunk", {"AppsJunkCheck"}, 1, {kRecents}},
                      WeightCase{"OnlyBinaryCutter", {"binaryFilesCheck"}, 0, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// Launches with junk ticked in the store, then swaps the ticks in the settings without applying
// them. The run must store the new selection before its request, and change only the selection: a
// key written by someone else since the launch has to survive.
TEST_F(FixIssues, TheRunCleansWhatIsTickedNowNotWhatWasStored)
{
    present(everything(), {"junkFilesCheck"});
    // Reads the store, adds one key and writes it back, as another program would while the front
    // end is open.
    f.writeStore([&] {
        auto s = *f.store();
        s.set("Engine Note", "kept");
        return s;
    }());
    app().setJunkCB->setChecked(false);
    app().setTrashCB->setChecked(true);
    app().doTAVIMaintenance(nullptr);
    const auto stored = f.store();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->string("junkFilesCheck"), "NO");
    EXPECT_EQ(stored->string("TrashFilesCheck"), "YES");
    EXPECT_EQ(stored->string("Engine Note"), "kept");
    EXPECT_EQ(stored->string("Junk Files"), "2.50 MB");
}

// Follows the weight through a full run: 5, then 2 after the system group (3), 1 after the browser
// and 0 after the recents. Only the step to 0 may schedule the closing.
TEST_F(FixIssues, CountTailClosesOnceOneSecondAfterTheLastGroup)
{
    startRun(
        {"junkFilesCheck", "InternetIssuesCheck", "SystemHistoryCheck", "TrashFilesCheck", "AppsJunkCheck"});
    ASSERT_EQ(app().session.fixIssuesAwaited, 5);
    EXPECT_EQ(text(app().junkfilessizeDoTAVItf), "2.50 MB");
    EXPECT_EQ(text(app().appjunkfilessizeDoTAVItf), "6");

    // Taken after the start, so timers that already exist do not count. The later comparisons show
    // that the first two groups add none and the last adds exactly one.
    const int idle = f.scheduler.pendingCount();
    group(kSystem);
    EXPECT_EQ(app().session.fixIssuesAwaited, 2);
    EXPECT_FALSE(observingGroup(kSystem));
    EXPECT_EQ(text(app().junkfilescountDoTAVItf), "Cleaned");
    EXPECT_EQ(text(app().trashcountDoTAVItf), "Cleaned");
    EXPECT_EQ(text(app().syshistorycountDoTAVItf), "Cleaned");
    // The category of the next awaited group moves on to "Cleaning" as the one before it reports.
    EXPECT_EQ(text(app().internetissuescountDoTAVItf), "Cleaning");
    EXPECT_EQ(color(app().internetissuescountDoTAVItf), ui::cleanGreen());

    group(kBrowser);
    EXPECT_EQ(app().session.fixIssuesAwaited, 1);
    EXPECT_FALSE(observingGroup(kBrowser));
    EXPECT_EQ(text(app().internetissuescountDoTAVItf), "Cleaned");
    EXPECT_EQ(text(app().appjunkfilescountDoTAVItf), "Cleaning");
    EXPECT_EQ(f.scheduler.pendingCount(), idle);

    group(kRecents);
    EXPECT_EQ(app().session.fixIssuesAwaited, 0);
    EXPECT_FALSE(observingGroup(kRecents));
    // The closing, once: the engine's name is watched through the bus, not by a timer.
    EXPECT_EQ(f.scheduler.pendingCount(), idle + 1);
    EXPECT_EQ(text(app().appjunkfilescountDoTAVItf), "Cleaned");
    EXPECT_EQ(text(app().canceldoTavicleantf), "Close");
    // The weight is 0, so there is nothing left to stop. The control stays locked through the
    // second before the overlay goes.
    EXPECT_FALSE(app().canceldoTavicleantf->isEnabled());
    for (QLabel *skip : {app().skipAppjunkFilestf, app().skipTrashFilestf, app().skipSystemHistorytf,
                         app().skipInternetIssuestf, app().skipJunkFilestf})
        EXPECT_EQ(text(skip), " ") << skip->objectName().toStdString();
    EXPECT_FALSE(app().popUpOnlineCompleted->isVisible());
    EXPECT_FALSE(app().popUpAutoScheduleCompleted->isVisible());

    // The two steps bracket the delay: at 0.99 s the overlay is still up, at 1.00 s it is gone.
    f.advance(0.99);
    EXPECT_TRUE(overlayShown());
    f.advance(0.01);
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(text(app().JunkFilestf), "0");
    EXPECT_EQ(text(app().ApplicationJunkFilestf), "0");
}

// System (3) and browser (1) start at 4. With the count forced down to 2, a system completion
// would take it to -1, so it has to be ignored: no subtraction, no closing scheduled, and the
// overlay stays.
TEST_F(FixIssues, SystemCompletionBelowItsWeightChangesNothing)
{
    startRun({"junkFilesCheck", "InternetIssuesCheck"});
    ASSERT_EQ(app().session.fixIssuesAwaited, 4);
    app().session.fixIssuesAwaited = 2;
    const int idle = f.scheduler.pendingCount();
    group(kSystem);
    EXPECT_EQ(app().session.fixIssuesAwaited, 2);
    EXPECT_EQ(f.scheduler.pendingCount(), idle);
    EXPECT_TRUE(overlayShown());
}

TEST_F(FixIssues, TheLastObservedGroupEndsTheRunAndReportsAnAutomaticRun)
{
    // Application junk unticked: the system group is the last to report, and the run still ends.
    startRun({"TrashFilesCheck", "junkFilesCheck"});
    // An empty status file is enough: the report writes its key into a file that exists but does
    // not create one.
    platform::plist::writeAtomically(f.home.dataDirectory() + "/infoTransactional.plist",
                                     platform::Dictionary{});
    // Both kinds of automatic run are marked at once, so this one ending has to clear both flags
    // and fill both totals.
    app().session.popUpAuto = true;
    app().session.doTAVIOnCloud = true;
    group(kSystem);
    EXPECT_EQ(app().session.fixIssuesAwaited, 0);
    EXPECT_EQ(text(app().canceldoTavicleantf), "Close");
    EXPECT_FALSE(app().canceldoTavicleantf->isEnabled());
    f.advance(1);
    EXPECT_FALSE(overlayShown());
    EXPECT_TRUE(app().popUpAutoScheduleCompleted->isVisible() || app().popUpOnlineCompleted->isVisible());
    EXPECT_FALSE(app().session.popUpAuto);
    EXPECT_FALSE(app().session.doTAVIOnCloud);
    const auto reported =
        platform::plist::readDictionary(f.home.dataDirectory() + "/infoTransactional.plist");
    ASSERT_TRUE(reported);
    EXPECT_EQ(reported->string("OCS"), "2");
    // Junk (10) and trash (4) were cleaned; the untouched categories do not count.
    EXPECT_EQ(text(app().tottalIssuesFixAuto), "14 Issues Fixed");
    EXPECT_EQ(text(app().tottalIssuesFixOnline), "14 Issues Fixed");
    // A late second system completion ends nothing twice.
    app().session.popUpAuto = true;
    // The flag was raised again just before. A second ending would report and clear it, so finding
    // it still set shows that the late completion did nothing.
    group(kSystem);
    EXPECT_TRUE(app().session.popUpAuto);
}

// The Binary Cutter alone gives a weight of 0, so no completion will ever bring the run to its
// end. It has to end inside doTAVIMaintenance itself, still reporting to its pop-up and the status
// file's neighbours.
TEST_F(FixIssues, ARunNoGroupWillAnswerEndsWithNothingCleaned)
{
    present(everything());
    platform::plist::writeAtomically(f.home.dataDirectory() + "/infoTransactional.plist",
                                     platform::Dictionary{});
    f.home.write(f.home.dataDirectory() + "/doTaviOnOnline.dat");
    ui::setText(app().BinaryCutterFilestf, QStringLiteral("3"));
    app().setBinaryCB->setChecked(true);
    app().session.doTAVIOnCloud = true;
    app().doTAVIMaintenance(nullptr);

    ASSERT_EQ(posted(), QStringList{"Plugin Notification"});
    EXPECT_EQ(app().session.fixIssuesAwaited, 0);
    EXPECT_EQ(text(app().canceldoTavicleantf), "Close");
    EXPECT_TRUE(app().popUpOnlineCompleted->isVisible());
    EXPECT_EQ(text(app().tottalIssuesFixOnline), "0 Issues Fixed");
    EXPECT_FALSE(app().session.doTAVIOnCloud);
    EXPECT_FALSE(platform::files::exists(f.home.dataDirectory() + "/doTaviOnOnline.dat"));
    // Even this run keeps its overlay for the usual second, though it had nothing to wait for.
    EXPECT_TRUE(overlayShown());
    f.advance(1);
    EXPECT_FALSE(overlayShown());
}

// Who started the run, which decides where a failure is told: scheduled sets popUpAuto, online
// sets doTAVIOnCloud, and neither means someone pressed the control.
struct StoreFailureCase
{
    friend void PrintTo(const StoreFailureCase &c, std::ostream *os) { *os << c.run; }
    const char *run;
    bool scheduled, online;
};

class FixIssuesStoreFailure : public FixIssues, public ::testing::WithParamInterface<StoreFailureCase>
{
};

// A run whose selection cannot be stored does not start. Someone at the desk is told in an alert; an
// automatic run, which may have nobody there, says so in its pop-up and never waits on a modal alert.
TEST_P(FixIssuesStoreFailure, StartsNoRunAndSaysSoWhereTheRunReports)
{
    const StoreFailureCase &c = GetParam();
    present(everything());
    platform::Dictionary info;
    // Puts a status file in place, so that the online case has somewhere to record its end.
    info.set("SOI", QStringLiteral("5"));
    platform::plist::writeAtomically(f.home.dataDirectory() + "/infoTransactional.plist", info);
    app().setTrashCB->setChecked(true);
    app().session.popUpAuto = c.scheduled;
    app().session.doTAVIOnCloud = c.online;
    // The store turns unreadable between the scan and the run.
    f.home.write(f.home.resultsStore(), "not a property list");
    app().fixIssues();

    // No request, no overlay and no observer: the failure has to be found before any part of the
    // run is set up. Otherwise the engine would clean by an old selection, or the front end would
    // wait for an answer to a request it did not send.
    EXPECT_TRUE(posted().isEmpty());
    EXPECT_FALSE(overlayShown());
    EXPECT_FALSE(observingGroup(kSystem));
    // The flags are cleared although no run took place; left set, they would mark the next manual
    // run as an automatic one.
    EXPECT_FALSE(app().session.popUpAuto);
    EXPECT_FALSE(app().session.doTAVIOnCloud);
    if (!c.scheduled && !c.online) {
        ASSERT_EQ(f.alert.shown.size(), 1);
        EXPECT_EQ(f.alert.shown.first().title, "Issues Not Fixed");
        return;
    }
    EXPECT_TRUE(f.alert.shown.isEmpty()) << "no modal alert in an automatic run";
    QWidget *popUp = c.online ? app().popUpOnlineCompleted : app().popUpAutoScheduleCompleted;
    EXPECT_TRUE(popUp->isVisible());
    EXPECT_EQ(text(c.online ? app().tottalIssuesFixOnline : app().tottalIssuesFixAuto), "Issues Not Fixed");
    const QString note = c.online ? "popUpOnlineCompletedNote" : "popUpAutoScheduleCompletedNote";
    EXPECT_TRUE(text(popUp->findChild<QLabel *>(note)).contains("could not be saved"));
    // The note wraps, so the height it needs depends on the pop-up's width. The layout is asked
    // for that height, and a pop-up that kept a smaller one would cut the text off.
    EXPECT_GE(popUp->height(), popUp->layout()->totalHeightForWidth(popUp->width())) << "the reason fits";
    if (c.online) {
        const auto stored =
            platform::plist::readDictionary(f.home.dataDirectory() + "/infoTransactional.plist");
        EXPECT_EQ(stored->string("OCS"), "2") << "the account learns that the run ended";
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, FixIssuesStoreFailure,
                         ::testing::Values(StoreFailureCase{"manual", false, false},
                                           StoreFailureCase{"scheduled", true, false},
                                           StoreFailureCase{"online", false, true}));

// The two ticked categories found nothing, and the trash, which has 4 items, is not ticked. Ticks
// and findings have to meet in one category for a run to start.
TEST_F(FixIssues, NothingTickedToCleanStartsAScanInstead)
{
    present(results({{"Trash Files Count", "4"}}), {"junkFilesCheck", "SystemHistoryCheck"});
    // A word in place of an amount must not pass for something to clean.
    ui::setText(app().JunkFilestf, QStringLiteral("skipped"));
    app().doTAVIMaintenance(nullptr);
    EXPECT_EQ(text(app().scanTF), "Do TAVI");
    EXPECT_EQ(app().tabview->currentIndex(), 0); // the scanning page
    EXPECT_FALSE(posted().contains("Plugin Notification"));
    // The scanning page shows at once, but the request is looked for only after a second on the
    // virtual clock.
    f.advance(1.0);
    EXPECT_TRUE(posted().contains("Scan Notification"));
}

// The reverse of the test before: every category in the results has something, and none is ticked.
TEST_F(FixIssues, NothingTickedAtAllStartsAScan)
{
    present(everything());
    app().doTAVIMaintenance(nullptr);
    EXPECT_EQ(app().tabview->currentIndex(), 0);
    EXPECT_FALSE(posted().contains("Plugin Notification"));
    EXPECT_EQ(app().session.fixIssuesAwaited, 0);
}

// What counts is whether a run is open. A cancel without one leaves the session flag, the status
// line and the stored doTAVICancelled as they were.
TEST_F(FixIssues, CancelBeforeARunWhileTheControlReadsCancelDoesNothing)
{
    present(everything(), {"junkFilesCheck"});
    app().fixIssuesRun().showStopped();
    const QString status = text(app().scanTF);
    app().doTAVIMaintenanceCancel(nullptr);
    EXPECT_FALSE(app().session.fixIssuesCancelled);
    EXPECT_EQ(text(app().scanTF), status);
    EXPECT_EQ(f.store()->string("doTAVICancelled"), "NO");
}

// A cancel ends what the user sees, not the count. The completions that still arrive take the
// weight from 5 to 2, 1 and 0, but must not mark rows as cleaned or set the found amounts to zero.
TEST_F(FixIssues, CancelDuringARunKeepsLaterStoreKeysAndLateCompletionsOnlyCount)
{
    startRun(
        {"junkFilesCheck", "InternetIssuesCheck", "SystemHistoryCheck", "TrashFilesCheck", "AppsJunkCheck"});
    // Written by others after the results were shown: the cancel must not undo it.
    auto stored = *f.store();
    // Both keys go in after the run began, so a cancel that wrote back the dictionary it had
    // loaded earlier would lose them.
    stored.set("RunAtStartUp", "NO");
    stored.set("Engine Note", "kept");
    f.writeStore(stored);

    app().doTAVIMaintenanceCancel(nullptr);
    EXPECT_TRUE(app().session.fixIssuesCancelled);
    EXPECT_EQ(text(app().scanTF), "Tavi Maintenance Aborted");
    EXPECT_EQ(text(app().canceldoTavicleantf), "Cancel");
    EXPECT_FALSE(overlayShown());
    const auto after = f.store();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->string("doTAVICancelled"), "YES");
    EXPECT_EQ(after->string("Engine Note"), "kept");
    EXPECT_EQ(after->string("RunAtStartUp"), "NO");
    EXPECT_EQ(posted(), QStringList{"Plugin Notification"}); // the engine is not told here

    // A second press changes nothing.
    ui::setText(app().scanTF, QStringLiteral("x"));
    app().doTAVIMaintenanceCancel(nullptr);
    EXPECT_EQ(text(app().scanTF), "x");

    group(kSystem);
    // The system group still takes off its 3, yet its row stays at "Cleaning" and the junk page
    // keeps its 2.50 MB.
    EXPECT_EQ(app().session.fixIssuesAwaited, 2);
    EXPECT_EQ(text(app().junkfilescountDoTAVItf), "Cleaning");
    EXPECT_EQ(color(app().junkfilescountDoTAVItf), ui::cleanGreen());
    EXPECT_EQ(text(app().skipJunkFilestf), app().session.attrString);
    EXPECT_EQ(text(app().JunkFilestf), "2.50 MB");
    group(kBrowser);
    group(kRecents);
    EXPECT_EQ(app().session.fixIssuesAwaited, 0);
    EXPECT_EQ(text(app().ApplicationJunkFilestf), "6");
    EXPECT_EQ(text(app().canceldoTavicleantf), "Close");
}

// Ends one run normally and cancels two more. Each start has to undo what the last run left on the
// stop control (caption "Close", locked) and in the session (the cancelled flag).
TEST_F(FixIssues, EveryRunCanBeStoppedAgain)
{
    present(everything(), {"AppsJunkCheck"});
    // Kept from before the first run, because that run's end changes the caption to "Close".
    const QString caption = text(app().canceldoTavicleantf);
    app().doTAVIMaintenance(nullptr);
    group(kRecents);
    ASSERT_FALSE(app().canceldoTavicleantf->isEnabled());
    f.advance(1);
    // The first run set this amount to 0; without a new one the next call would start a scan
    // instead of a run.
    ui::setText(app().ApplicationJunkFilestf, QStringLiteral("6")); // found again

    app().doTAVIMaintenance(nullptr);
    EXPECT_TRUE(app().canceldoTavicleantf->isEnabled());
    EXPECT_EQ(text(app().canceldoTavicleantf), caption);
    app().doTAVIMaintenanceCancel(nullptr);
    EXPECT_TRUE(app().session.fixIssuesCancelled);
    EXPECT_EQ(text(app().scanTF), "Tavi Maintenance Aborted");

    // After a cancel whose run never reported, the next run is stoppable too.
    app().doTAVIMaintenance(nullptr);
    EXPECT_FALSE(app().session.fixIssuesCancelled);
    app().doTAVIMaintenanceCancel(nullptr);
    EXPECT_TRUE(app().session.fixIssuesCancelled);
}

// What a press of the stop does is the run's own state, not what its control reads: a caption set past the
// run (as the layout's translation sets it) changes nothing.
TEST_F(FixIssues, TheStopsPressFollowsTheRunNotItsCaption)
{
    startRun({"AppsJunkCheck"});
    app().canceldoTavicleantf->setText(QStringLiteral("Cancel"));
    app().canceldoTavicleantf->click();
    EXPECT_TRUE(app().session.fixIssuesCancelled);
    // A click does both halves: it stops the run here and tells the engine. Called directly,
    // doTAVIMaintenanceCancel does only the first and doTAVIMaintenanceCancel2 only the second.
    EXPECT_EQ(posted(), (QStringList{"Plugin Notification", "Do TAVI Cancel Notification"}));

    // Stopped, under another caption and usable again: a press neither stops nor tells the engine again.
    app().canceldoTavicleantf->setText(QStringLiteral("Stop"));
    app().canceldoTavicleantf->setEnabled(true);
    ui::setText(app().scanTF, QStringLiteral("x"));
    app().canceldoTavicleantf->click();
    EXPECT_EQ(text(app().scanTF), "x");
    EXPECT_EQ(posted().size(), 2);
}

// This half of the stop only posts the request. It does so even with no run open, and leaves the
// session's cancelled flag alone.
TEST_F(FixIssues, CancelRequestTellsTheEngine)
{
    present(everything());
    app().doTAVIMaintenanceCancel2(nullptr);
    ASSERT_EQ(f.bus.posts().size(), 1);
    const auto &post = f.bus.posts().first();
    EXPECT_EQ(post.notification.name, "Do TAVI Cancel Notification");
    EXPECT_EQ(post.notification.object, "DoTAVIFixingCancelled");
    EXPECT_TRUE(post.deliverImmediately);
    EXPECT_EQ(post.notification.userInfo.size(), 3);
    EXPECT_FALSE(app().session.fixIssuesCancelled);
}

TEST_F(FixIssues, OnlineRunReportsBackAndShowsItsPopUp)
{
    startRun({"AppsJunkCheck"});
    platform::Dictionary status;
    // A key that the report does not own; it has to be there unchanged after OCS is written.
    status.set("SOI", "15");
    platform::plist::writeAtomically(f.home.dataDirectory() + "/infoTransactional.plist", status);
    f.home.write(f.home.dataDirectory() + "/doTaviOnOnline.dat");
    app().session.doTAVIOnCloud = true;
    app().session.totalissues = 42; // the scan's total counts every category, not only the cleaned ones

    group(kRecents);
    // The count of the one category cleaned, application junk, not the 42 set above. The pop-up is
    // up as soon as the group reports, with no time passing.
    EXPECT_EQ(text(app().tottalIssuesFixOnline), "6 Issues Fixed");
    EXPECT_TRUE(app().popUpOnlineCompleted->isVisible());
    EXPECT_FALSE(app().session.doTAVIOnCloud);
    EXPECT_TRUE(app().automationPopUps().hidePending());
    const auto reported =
        platform::plist::readDictionary(f.home.dataDirectory() + "/infoTransactional.plist");
    ASSERT_TRUE(reported);
    EXPECT_EQ(reported->value("OCS"), QVariant(QStringLiteral("2")));
    EXPECT_EQ(reported->string("SOI"), "15");
    EXPECT_FALSE(platform::files::exists(f.home.dataDirectory() + "/doTaviOnOnline.dat"));
}

// Nothing to report into, so nothing is written, but the marker file is still removed. The two
// steps do not depend on each other.
TEST_F(FixIssues, OnlineRunWithoutStatusFileCreatesNone)
{
    startRun({"AppsJunkCheck"});
    f.home.write(f.home.dataDirectory() + "/doTaviOnOnline.dat");
    app().session.doTAVIOnCloud = true;
    group(kRecents);
    EXPECT_FALSE(platform::files::exists(f.home.dataDirectory() + "/infoTransactional.plist"));
    EXPECT_FALSE(platform::files::exists(f.home.dataDirectory() + "/doTaviOnOnline.dat"));
}

TEST_F(FixIssues, ScheduledRunShowsItsPopUpAtTheRightEdgeAndTheHomePage)
{
    startRun({"AppsJunkCheck"});
    app().session.popUpAuto = true;
    app().session.totalissues = 42;
    // Starts from another page, so that the return to the home page (1) is a change the test can
    // see.
    app().tabview->setCurrentIndex(3);

    group(kRecents);
    QWidget *popUp = app().popUpAutoScheduleCompleted;
    EXPECT_EQ(text(app().tottalIssuesFixAuto), "6 Issues Fixed");
    ASSERT_TRUE(popUp->isVisible());
    EXPECT_FALSE(app().session.popUpAuto);
    EXPECT_EQ(app().tabview->currentIndex(), 1);
    const QRect screen = popUp->screen()->geometry();
    EXPECT_EQ(popUp->x() + popUp->width(), screen.width());
    // The gap below the pop-up is a ninth of the height it leaves free, in whole pixels: on a
    // screen 800 high, a pop-up of 260 leaves 540 and stands 60 above the bottom. The sums use the
    // screen's size alone, so they hold for a screen whose origin is 0, 0.
    EXPECT_EQ(screen.height() - (popUp->y() + popUp->height()), (screen.height() - popUp->height()) / 9);
}

// Both one-click actions lead to the scanning page (0), even with results already shown. The page
// is set back to 1 in between, or the second check would pass on the first action's result.
TEST_F(FixIssues, OneClickActionsScan)
{
    present(everything());
    app().positionHUDWindow();
    app().oneClickFromAllTools(nullptr);
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(app().tabview->currentIndex(), 0);

    app().tabview->setCurrentIndex(1);
    app().oneClickMaintenance(nullptr);
    EXPECT_EQ(app().tabview->currentIndex(), 0);
}

// Each home row's tick is the one-click selection: it shows what Fix Issues cleans, changes it, stores it
// as Apply does, and the Fix Issues control follows it.
TEST_F(FixIssues, HomeTicksShowAndChangeTheSelection)
{
    // Something was found only in the trash, which is not ticked. That is why the main control
    // offers a scan until the tick changes.
    present(results({{"Trash Files Count", "4"}}), {"junkFilesCheck", "SystemHistoryCheck"});
    EXPECT_TRUE(app().homeJunkTick->isChecked());
    EXPECT_TRUE(app().homeHistoryTick->isChecked());
    EXPECT_FALSE(app().homeTrashTick->isChecked()) << "the trash is not in Fix Issues";
    EXPECT_EQ(text(app().scanAgaintf), "Scan Again") << "only an unticked category has something";

    // One click has to reach three places: the box in the settings, the store, and the caption of
    // the main control, which now has a ticked category with something in it.
    app().homeTrashTick->click();
    EXPECT_TRUE(app().setTrashCB->isChecked());
    EXPECT_EQ(f.store()->string("TrashFilesCheck"), "YES");
    EXPECT_EQ(text(app().scanAgaintf), "Fix Issues");

    // Changed in the settings: the home row follows.
    app().setJunkCB->setChecked(false);
    EXPECT_FALSE(app().homeJunkTick->isChecked());

    // A later start shows what was stored.
    AppFixture later;
    // A second front end launched on a copy of the first one's store, so its ticks can only come
    // from what was saved.
    later.writeStore(*f.store());
    later.launch();
    EXPECT_TRUE(later.app->homeTrashTick->isChecked());
    EXPECT_TRUE(later.app->homeHistoryTick->isChecked());
    EXPECT_FALSE(later.app->homeInternetTick->isChecked());
}

// After a single clean, the one-click page reads the category it emptied as one with nothing to clean,
// not "0" beside "To Be Cleaned" in red.
TEST_F(FixIssues, ACategoryCleanedSinceTheScanReadsNoItemsToClean)
{
    present(everything(), {"junkFilesCheck", "TrashFilesCheck", "SystemHistoryCheck"});
    app().cleanTrashFiles(nullptr);
    app().performTrashFilesClean(nullptr);
    // The single clean has its own notification name. It empties the trash page without touching
    // the weight of a Fix Issues run.
    complete("Trash Clean Notification", "TrashCleanCompleted");
    // Time for the single clean to finish its closing on the virtual clock; the next line makes
    // sure that the amount has become 0 before the run starts.
    f.advance(3.5);
    ASSERT_EQ(text(app().TrashFilestf), "0");

    app().doTAVIMaintenance(nullptr);
    ASSERT_TRUE(posted().contains("Plugin Notification"));
    EXPECT_EQ(text(app().trashfilessizeDoTAVItf), "0");
    EXPECT_EQ(color(app().trashfilessizeDoTAVItf), ui::cleanGreen());
    // Three states side by side: ticked but empty (green), ticked with something found (red), and
    // not ticked at all, as for application junk.
    EXPECT_EQ(text(app().trashcountDoTAVItf), "No Items To Clean");
    EXPECT_EQ(color(app().trashcountDoTAVItf), ui::cleanGreen());
    EXPECT_EQ(text(app().junkfilescountDoTAVItf), "To Be Cleaned");
    EXPECT_EQ(color(app().junkfilescountDoTAVItf), ui::issueRed());
    EXPECT_EQ(text(app().appjunkfilescountDoTAVItf), "Not Selected");

    // The run's updates leave it so.
    group(kSystem);
    EXPECT_EQ(text(app().trashcountDoTAVItf), "No Items To Clean");
    EXPECT_EQ(text(app().junkfilescountDoTAVItf), "Cleaned");
}
