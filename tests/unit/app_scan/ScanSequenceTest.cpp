// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScanTestSupport.h"

#include "automation/PopUps.h"
#include "platform/FileLock.h"
#include "platform/Files.h"

#include <QFile>

using namespace scantest;

namespace {

// Follows whole scans on a simulated clock, from the request to the engine through the progress
// steps and the presentation to the return to the home page. The scripted engine decides when and
// with what it answers, and the tests step in between: they skip, start a second scan, take the
// store away or leave the engine silent. Many of them check that timers of an earlier scan do not
// reach into a later one. Online runs are followed through the "OCS" entry of
// infoTransactional.plist and a trigger file, automatic runs through session flags that have to be
// set before scanIssues().
class ScanSequence : public ScanFixture
{
protected:
    void SetUp() override
    {
        // The store starts with 3.10 MB and the engine reports 12.50 MB, so the junk label tells
        // whether a test is looking at the old figures or at those of the new scan.
        platform::Dictionary stored = results({{"Junk Files", "3.10 MB"}});
        select(stored, {"junkFilesCheck", "TrashFilesCheck"});
        launchWith(stored, results({{"Junk Files", "12.50 MB"}, {"Junk Files Count", "40"}}));
    }
    // Gives "OCS" a known starting value of "0", so that a run which reports nothing can be told
    // from one that writes "2" or "3".
    void writeInfoTransactional() const
    {
        platform::Dictionary info;
        info.set("SOI", "5");
        info.set("OCS", "0");
        platform::plist::writeAtomically(platform::files::dataFile("infoTransactional.plist"), info);
    }
    QString ocs() const
    {
        const auto info =
            platform::plist::readDictionary(platform::files::dataFile("infoTransactional.plist"));
        // A missing or unreadable file gives a null QString, which differs from each of the codes
        // the tests compare with.
        return info ? info->string("OCS") : QString();
    }
    // The presence of this file asks for an online run: the app's poll picks it up, and a run
    // deletes it when it ends or is skipped.
    QString onlineFlag() const { return platform::files::dataFile("doTaviOnOnline.dat"); }
};

} // namespace

TEST_F(ScanSequence, Timeline)
{
    // Request at 1.0, completion at 3.0 (T), presentation T+4, optimize mark T+9, home page T+11.
    app().scanIssues();
    struct Check
    {
        // Seconds since scanIssues(), not since the previous check; the loop below turns them into
        // steps.
        double at;
        std::function<void()> expect;
    };
    const Check checks[] = {
        {0.0,
         [&] {
             EXPECT_EQ(page(), 0);
             EXPECT_EQ(text(app().currentlyscanningtf), "Currently Scanning :");
             EXPECT_EQ(text(app().nexttoscantf), "Next To Scan :");
             EXPECT_FALSE(app().allToolsButton->isEnabled());
             EXPECT_FALSE(app().settingsButton->isEnabled());
             // The request is sent one second into the scan, so nothing may be on the bus yet.
             EXPECT_EQ(posted("Scan Notification"), 0);
             EXPECT_TRUE(app().session.scanPerformed);
         }},
        {1.5,
         [&] {
             EXPECT_EQ(text(app().currentlyscanningtf), "Currently Scanning : Internet Issues");
             EXPECT_EQ(text(app().nexttoscantf), "Next To Scan : System History");
             EXPECT_EQ(app().scan().scanStringCount(), 2);
             // An ASSERT, because posts().first() on the next line needs at least one entry.
             // Inside a lambda it ends just that lambda, so the later checks of the timeline still
             // run.
             ASSERT_EQ(engine.requestCount("Scan Notification", "com.test.net"), 1);
             const auto &post = f.bus.posts().first();
             EXPECT_TRUE(post.deliverImmediately);
             EXPECT_EQ(
                 post.notification.userInfo,
                 (QVariantMap{{"name", "John Doe"}, {"phone", "22222222222"}, {"address", "Dummy address"}}));
         }},
        {3.5,
         [&] {
             EXPECT_EQ(text(app().nexttoscantf), "Next : Finishing Scan");
             EXPECT_EQ(text(app().currentlyscanningtf), "Currently Scanning : Extension Issues");
             EXPECT_EQ(app().scan().scanStringCount(), 7);
             EXPECT_EQ(ui::imageName(app().Mscancomplete), "check53.png");
             EXPECT_EQ(ui::imageName(app().Escancomplete), "check53.png");
         }},
        {6.9, [&] { EXPECT_NE(text(app().JunkFilestf), "12.50 MB"); }},
        {7.01,
         [&] {
             EXPECT_EQ(text(app().JunkFilestf), "12.50 MB");
             EXPECT_EQ(color(app().JunkFilestf), ui::issueRed());
             EXPECT_EQ(text(app().scanTF), "Scanning Completed - Fix Issues");
             EXPECT_EQ(text(app().scanAgaintf), "Fix Issues");
             EXPECT_EQ(page(), 0);
             EXPECT_EQ(ui::imageName(app().Rscancomplete), "check53.png");
             EXPECT_NE(ui::imageName(app().Oscancomplete), "check53.png");
         }},
        {12.01,
         [&] {
             EXPECT_EQ(ui::imageName(app().Oscancomplete), "check53.png");
             EXPECT_TRUE(app().allToolsButton->isEnabled());
             EXPECT_TRUE(app().settingsButton->isEnabled());
             EXPECT_EQ(page(), 0);
         }},
        {14.01, [&] { EXPECT_EQ(page(), 1); }},
    };
    double now = 0;
    for (const Check &c : checks) {
        // The clock moves by differences, for instance 3.5 - 1.5 = 2.0, so the entries must stay
        // in ascending order.
        f.advance(c.at - now);
        now = c.at;
        SCOPED_TRACE(c.at);
        c.expect();
    }
}

TEST_F(ScanSequence, SecondScanHoldsItsObservationsOnce)
{
    fullScan();
    // Counted after a complete scan, since the scan may itself add observations. An equal count
    // after the second scan shows that they are not registered twice, which would have each
    // completion handled twice.
    const int observations = f.bus.observationCount();
    fullScan();
    EXPECT_EQ(f.bus.observationCount(), observations);
    EXPECT_EQ(engine.requestCount("Scan Notification"), 2);
}

TEST_F(ScanSequence, SkipAtStepOneMarksTheLaterCategories)
{
    app().scanIssues();
    // Step 1 comes after 1.1 s and before 1.21 s, and step 2 has not run yet. The skip therefore
    // keeps index 0 and marks indexes 1 to 6.
    f.advance(1.21);
    ASSERT_EQ(app().scan().scanStringCount(), 1);
    const double before = f.scheduler.elapsed();
    app().skip2(nullptr);
    EXPECT_DOUBLE_EQ(f.scheduler.elapsed() - before, 1.0); // the synchronous pause
    EXPECT_EQ(text(app().JunkFilestf), "3.10 MB");         // what the store holds now
    for (int i = 1; i < 7; ++i) {
        EXPECT_EQ(text(app().scan().scanTextFields()[i]), "Skipped") << i;
        EXPECT_EQ(color(app().scan().scanTextFields()[i]), ui::skippedBlue()) << i;
    }
    EXPECT_EQ(page(), 1);
    EXPECT_TRUE(app().allToolsButton->isEnabled());
    // The skip notification is not posted within the call, so the clock has to move a little
    // before the engine has heard it.
    f.advance(0.01);
    EXPECT_EQ(engine.requestCount("Scan Skipped Notification", "ScanSkipped"), 1);

    // Later steps are stopped; the late completion changes nothing but two boxes; no return to home.
    app().goToManage(nullptr);
    // Leaving for page 2 and showing the extension box set up the checks below: an unwanted return
    // to home would change the page to 1, and the box can be found hidden only if the late
    // completion was handled.
    app().erExtensionBox->show();
    f.advance(20);
    // The count stays at 1 because skip2() has stopped the remaining steps; running on, they would
    // have taken it to 7.
    EXPECT_EQ(app().scan().scanStringCount(), 1);
    EXPECT_EQ(text(app().JunkFilestf), "3.10 MB");
    EXPECT_EQ(text(app().InternetIssuestf), "Skipped");
    EXPECT_TRUE(app().erExtensionBox->isHidden());
    EXPECT_EQ(page(), 2);
    EXPECT_EQ(ui::imageName(app().Oscancomplete), "check53.png");
    EXPECT_TRUE(app().session.scanSkipped);
}

TEST_F(ScanSequence, SkipAfterStepSevenOrEarlyInASecondScanMarksNothing)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        app().scanIssues();
        f.advance(round == 0 ? 3.5 : 1.1); // after step 7; in the second scan before step 1
        // scanIssues() does not reset the count at once: 1.1 s into the second scan it is still
        // the 7 of the first. As skip2() marks the fields from this index on, none is left to mark
        // in either round.
        EXPECT_EQ(app().scan().scanStringCount(), 7);
        app().skip2(nullptr);
        for (QLabel *field : app().scan().scanTextFields())
            EXPECT_NE(text(field), "Skipped");
        f.advance(20);
    }
}

TEST_F(ScanSequence, SkipOfAnOnlineRunReportsItAndEveryRunDropsTheTrigger)
{
    for (bool online : {true, false}) {
        SCOPED_TRACE(online);
        writeInfoTransactional();
        // Opening the temporary QFile for writing creates the empty file, and its destructor
        // closes it at the end of the statement.
        QFile(onlineFlag()).open(QIODevice::WriteOnly);
        app().session.doTAVIOnCloud = online;
        app().scanIssues();
        f.advance(1.5);
        const double before = f.scheduler.elapsed();
        // Unlike skip2(), this pauses for 2 s and not 1 s, sends no skip notification to the
        // engine and lets the progress steps run on to 7.
        app().skip(nullptr);
        EXPECT_DOUBLE_EQ(f.scheduler.elapsed() - before, 2.0);
        // An online run that is skipped is reported as "3". A run that was not online leaves the
        // "0" from writeInfoTransactional() in place, although the trigger file is deleted in both
        // cases.
        EXPECT_EQ(ocs(), online ? "3" : "0");
        EXPECT_FALSE(app().session.doTAVIOnCloud);
        EXPECT_FALSE(QFile::exists(onlineFlag()));
        EXPECT_EQ(page(), 1);
        EXPECT_TRUE(app().session.scanSkipped);
        f.advance(0.01);
        EXPECT_EQ(engine.requestCount("Scan Skipped Notification"), 0);
        // skip: stops no progress step.
        f.advance(2);
        EXPECT_EQ(app().scan().scanStringCount(), 7);
        f.advance(20);
    }
}

TEST_F(ScanSequence, ANewScanClearsTheSkip)
{
    app().scanIssues();
    f.advance(1.5);
    app().skip2(nullptr);
    f.advance(20);
    EXPECT_NE(text(app().JunkFilestf), "12.50 MB"); // the skipped scan stays unpresented

    app().scanIssues(); // not through the Do TAVI button
    EXPECT_FALSE(app().session.scanSkipped);
    f.advance(7.01);
    EXPECT_EQ(text(app().JunkFilestf), "12.50 MB");
    // 7.01 + 7 = 14.01, just past the return to the home page at 14.
    f.advance(7);
    EXPECT_EQ(page(), 1);
}

TEST_F(ScanSequence, ASkippedScansTimersDoNotEndTheNextScan)
{
    // With an answer after 30 s, neither scan can complete within the time this test covers. A
    // return to the home page or enabled buttons could then come only from timers of the skipped
    // scan.
    engine.answer("Scan Notification",
                  {{"All Scan Completed Notification", "AllScanCompleted", 30.0, results()}});
    app().scanIssues();
    f.advance(1.5);
    app().skip2(nullptr);
    f.advance(1.0);
    app().scanIssues();
    f.advance(10.0); // long after the skipped presentation's optimize mark would have come
    EXPECT_EQ(page(), 0);
    EXPECT_FALSE(app().allToolsButton->isEnabled());
    // The late answers are still queued and are dropped here so that they do not arrive after the
    // checks.
    engine.cancelPending();
}

TEST_F(ScanSequence, ALostRequestIsSentAgainWhenTheEngineAppears)
{
    // The engine is neither in the list of running programs nor listening, so the first request is
    // posted but reaches nobody. posted() counts what went onto the bus, requestCount() what the
    // engine heard.
    f.workspace.running.clear();
    engine.setListening(false);
    f.workspace.launches.clear();
    app().scanIssues();
    f.advance(1.01);
    EXPECT_EQ(posted("Scan Notification"), 1);
    ASSERT_EQ(f.workspace.launches.size(), 1) << "the engine is started";
    EXPECT_EQ(f.workspace.launches.last().bundlePath, app().PrivacyCleanerPath);
    EXPECT_EQ(f.workspace.launches.last().options, int(platform::LaunchWithoutActivation));
    f.advance(2);
    EXPECT_EQ(posted("Scan Notification"), 1); // nobody there yet: nothing repeated

    engine.setListening(true); // the engine starts and takes its name
    f.workspace.running << QString::fromLatin1(engineId);
    // The app has to notice the new engine within 0.26 s of its appearing in the list of running
    // programs and repeat the request.
    f.advance(0.26);
    EXPECT_EQ(posted("Scan Notification"), 2);
    // Two requests were posted, yet the engine heard one: the first was sent while it was not
    // listening.
    EXPECT_EQ(engine.requestCount("Scan Notification"), 1);
    f.advance(20);
    EXPECT_EQ(posted("Scan Notification"), 2); // once only
    EXPECT_EQ(text(app().JunkFilestf), "12.50 MB");

    // An engine that was running hears the first request; nothing is repeated.
    app().scanIssues();
    f.advance(20);
    // The second scan adds a single request, 2 + 1 = 3, since the engine is running this time.
    EXPECT_EQ(posted("Scan Notification"), 3);
}

TEST_F(ScanSequence, PartialCompletionsAreRecordedUnlessSkipped)
{
    // Partial results arrive under the same notification name as the request and are told apart by
    // the object, here "SystemScanCompleted". The answer falls at 1.0 + 0.5 = 1.5 s, inside the 2
    // s advanced below.
    engine.answer("Scan Notification", {{"Scan Notification", "SystemScanCompleted", 0.5, std::nullopt}});
    app().scanIssues();
    f.advance(2);
    EXPECT_TRUE(app().scan().systemScanCompleted());
    EXPECT_FALSE(app().scan().browserScanCompleted());

    engine.answer("Scan Notification", {{"Scan Notification", "BrowserScanCompleted", 1.5, std::nullopt}});
    app().scanIssues();
    f.advance(1.2);
    // The partial answer is due at 1.0 + 1.5 = 2.5 s. The skip begins at 1.2 s and its pause ends
    // at 2.2 s, so the answer arrives after the skip and must not be recorded.
    app().skip2(nullptr);
    f.advance(5);
    EXPECT_FALSE(app().scan().browserScanCompleted());
}

TEST_F(ScanSequence, OnlineRunWithNothingToFixIsReportedAtThePresentation)
{
    engine.answer("Scan Notification",
                  {{"All Scan Completed Notification", "AllScanCompleted", 2.0, results()}});
    ui::setText(app().BinaryCutterFilestf, "0");
    writeInfoTransactional();
    QFile(onlineFlag()).open(QIODevice::WriteOnly);
    app().session.applySender = true;
    app().session.doTAVIOnCloud = true;
    // A leftover total that the run has to replace: the pop-up must say "0 Issues Fixed" and not
    // 7.
    app().session.totalissues = 7;
    app().scanIssues();
    // One advance covers the whole end of the run: the outcome "2" is written, the trigger file
    // deleted and both session flags cleared, with no fix request sent to the engine.
    f.advance(7.01); // the presentation ends the run and reports it
    EXPECT_EQ(ocs(), "2");
    EXPECT_FALSE(QFile::exists(onlineFlag()));
    EXPECT_EQ(text(app().scanTF), "Do TAVI");
    EXPECT_EQ(posted("Plugin Notification"), 0);
    EXPECT_FALSE(app().session.doTAVIOnCloud);
    EXPECT_FALSE(app().session.applySender);
    EXPECT_EQ(text(app().tottalIssuesFixOnline), "0 Issues Fixed");
    EXPECT_TRUE(app().popUpOnlineCompleted->isVisible());
    EXPECT_TRUE(app().automationPopUps().hidePending());
}

TEST_F(ScanSequence, AutomaticRunBranches)
{
    struct Case
    {
        const char *what;
        platform::Dictionary scan;
        std::initializer_list<const char *> ticked;
        int plugins;  // fix-issues requests
        bool rescans; // a new scan starts at once
    };
    // The three cases differ in what is ticked against what has a count. Trash at 4 but unticked
    // ends the run, trash at 4 and ticked leads to a fix request, and zeros throughout with the
    // extension box ticked lead to another scan.
    const Case cases[] = {
        {"18b nothing ticked needs cleaning",
         results({{"Trash Files Count", "4"}}),
         {"junkFilesCheck"},
         0,
         false},
        {"18c nothing to clean, extension ticked",
         results(),
         {"extensionFilesCheck", "TrashFilesCheck"},
         0,
         true},
        {"18d a ticked category needs cleaning",
         results({{"Trash Files Count", "4"}}),
         {"TrashFilesCheck"},
         1,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        platform::Dictionary stored = results();
        select(stored, c.ticked);
        f.writeStore(stored);
        // Copies the selection from the store into the check boxes; writing the store alone would
        // leave the ticks of the previous case in place.
        app().saveStates();
        ui::setText(app().BinaryCutterFilestf, "0");
        engine.answer("Scan Notification",
                      {{"All Scan Completed Notification", "AllScanCompleted", 2.0, c.scan}});
        // The counters run on over all cases, so each case compares against the values taken
        // before its own scan.
        const int pluginsBefore = posted("Plugin Notification");
        const int scansBefore = posted("Scan Notification");
        app().session.applySender = true;
        app().session.popUpAuto = true;
        app().scanIssues();
        f.advance(7.01);
        EXPECT_FALSE(app().session.applySender);
        EXPECT_EQ(posted("Plugin Notification") - pluginsBefore, c.plugins);
        if (c.plugins == 0) {
            EXPECT_EQ(text(app().scanTF), "Do TAVI");
        }
        if (c.rescans) {
            // The new scan starts at the presentation, at 7 s, and sends its request one second
            // later. At 8.01 s both requests have been posted.
            f.advance(1.0);
            EXPECT_EQ(posted("Scan Notification") - scansBefore, 2);
        }
        if (c.plugins == 0 && !c.rescans) {
            EXPECT_FALSE(app().session.popUpAuto); // the run ended here
        }
        f.advance(30);
        // A run that goes on to cleaning or to another scan can leave this flag set and answers
        // queued, so both are cleared before the next case.
        app().session.popUpAuto = false;
        engine.cancelPending();
    }
}

TEST_F(ScanSequence, AnOnlineRunEndingWithOnlyUntickedWorkIsOver)
{
    // The file starts as an empty dictionary, so "OCS" is absent until the run itself adds it.
    f.home.write(f.home.dataDirectory() + "/infoTransactional.plist",
                 platform::plist::toXml(platform::Dictionary()));
    platform::Dictionary stored = results();
    select(stored, {"junkFilesCheck"});
    f.writeStore(stored);
    app().saveStates();
    // Trash has 4 items but only junk is ticked, so there is work that this selection does not
    // cover. The run must end as "nothing fixed" and not wait for a cleaning.
    engine.answer("Scan Notification", {{"All Scan Completed Notification", "AllScanCompleted", 2.0,
                                         results({{"Trash Files Count", "4"}})}});
    for (const bool staleNothingSelected : {false, true}) {
        SCOPED_TRACE(staleNothingSelected ? "stale nothing-selected flag" : "fresh flag");
        // What an earlier home-page step left behind must not decide this run.
        app().session.nothingSelected = staleNothingSelected;
        app().session.applySender = true;
        app().session.doTAVIOnCloud = true;
        app().scanIssues();
        f.advance(20);
        EXPECT_FALSE(app().session.doTAVIOnCloud); // a later manual run is not reported as this one
        EXPECT_EQ(platform::plist::readDictionary(f.home.dataDirectory() + "/infoTransactional.plist")
                      ->string("OCS"),
                  "2");
    }
}

TEST_F(ScanSequence, MissingStoreIsRetriedForAWhile)
{
    // Neither the engine, which answers without results, nor an earlier store supplies any
    // figures, so the presentation at 7 s finds nothing to read.
    QFile::remove(f.home.resultsStore());
    engine.answer("Scan Notification",
                  {{"All Scan Completed Notification", "AllScanCompleted", 2.0, std::nullopt}});
    app().scanIssues();
    f.advance(9);
    EXPECT_NE(text(app().JunkFilestf), "12.50 MB");
    f.writeStore(results({{"Junk Files", "12.50 MB"}}));
    // The store appears at 9 s and its figures are shown by 10.01 s, so reading is tried again at
    // intervals of about a second at most.
    f.advance(1.01);
    EXPECT_EQ(text(app().JunkFilestf), "12.50 MB");

    // Gives up after half a minute.
    QFile::remove(f.home.resultsStore());
    app().scanIssues();
    // The first attempt is at 7 s and the retries stop about 30 s later, at roughly 37 s, so 40 s
    // is past the end.
    f.advance(40);
    EXPECT_EQ(page(), int(MainPage::Home)); // the scanning state has ended
    EXPECT_TRUE(app().allToolsButton->isEnabled());
    EXPECT_TRUE(app().settingsButton->isEnabled());
    EXPECT_FALSE(ui::animates(app().SCANNING));
    EXPECT_EQ(text(app().scanTF), "The scan results could not be read. Scan again.");
    f.writeStore(results({{"Junk Files", "1.00 KB"}}));
    // A store written after the retries have stopped is not picked up by itself: the label keeps
    // the figures shown last, and a new scan is needed to read the 1.00 KB.
    f.advance(10);
    EXPECT_EQ(text(app().JunkFilestf), "12.50 MB");
}

TEST_F(ScanSequence, ANewScanCancelsWhatAnEarlierScanLeftPending)
{
    // The first scan's answer arrives; its results are due four seconds later.
    app().scanIssues();
    // The answer came at 3.0 s, so the first scan still has its presentation due at 7 s and its
    // home page at 14 s when the second scan starts at 3.5 s.
    f.advance(3.5);
    ASSERT_EQ(posted("Scan Notification"), 1);
    // A second scan starts meanwhile and its engine is slow to answer.
    engine.answer("Scan Notification", {{"All Scan Completed Notification", "AllScanCompleted", 30.0,
                                         results({{"Junk Files", "1.00 MB"}})}});
    app().scanIssues();
    // 3.5 + 12 = 15.5 s, past both moments at which the first scan would have acted, while the
    // second scan's answer is not due before 34.5 s.
    f.advance(12);
    EXPECT_EQ(page(), int(MainPage::Scanning)); // no home page over the scan under way
    EXPECT_NE(text(app().JunkFilestf), "12.50 MB");
    EXPECT_FALSE(app().allToolsButton->isEnabled());
    // 12 + 30 = 42 s after the second start, which is exactly its request at 1, the answer 30
    // later and the home page 11 after that. There is no margin here, so shortening either advance
    // makes the page check fail.
    f.advance(30);
    EXPECT_EQ(text(app().JunkFilestf), "1.00 MB");
    EXPECT_EQ(page(), int(MainPage::Home));
}

TEST_F(ScanSequence, SkippingAnAutomaticRunThatScansAgainLeavesTheNewScanOnScreen)
{
    // Nothing to clean but extension issues ticked: the automatic run scans again (18c).
    platform::Dictionary stored = results();
    select(stored, {"extensionFilesCheck", "TrashFilesCheck"});
    f.writeStore(stored);
    app().saveStates();
    // The engine hears the request and answers nothing, so it is the skip alone that makes the
    // automatic run move on.
    engine.answer("Scan Notification", {});
    app().session.applySender = true;
    app().scanIssues();
    f.advance(2);
    app().skip2(nullptr);
    // skip2() normally ends on the home page. Here the automatic run has already begun its next
    // scan within the call, so the page and the disabled buttons must be those of the new scan.
    EXPECT_EQ(page(), int(MainPage::Scanning));
    EXPECT_FALSE(app().allToolsButton->isEnabled());
    EXPECT_FALSE(app().settingsButton->isEnabled());
    f.advance(1.5);
    // The new scan sends its own request one second after its start, which makes two.
    EXPECT_EQ(posted("Scan Notification"), 2);
    EXPECT_EQ(page(), int(MainPage::Scanning));
}

// An online run with nothing to clean has one outcome: "OCS" is written once (the agent reports it and
// removes it), and the home page that follows writes nothing more.
TEST_F(ScanSequence, AnOnlineRunWithNothingToCleanReportsOnce)
{
    writeInfoTransactional();
    engine.answer("Scan Notification",
                  {{"All Scan Completed Notification", "AllScanCompleted", 2.0, results()}});
    const QString info = platform::files::dataFile("infoTransactional.plist");
    for (const char *situation : {"nothing needs cleaning", "nothing is selected"}) {
        SCOPED_TRACE(situation);
        // SetUp() ticked just these two boxes, so clearing them leaves nothing selected in the
        // second round.
        if (QLatin1String(situation) == QLatin1String("nothing is selected"))
            for (QAbstractButton *box : {app().setJunkCB, app().setTrashCB})
                box->setChecked(false);
        f.home.write(onlineFlag(), "");
        // The exact moment of the poll is not fixed, so the clock moves in steps of half a second,
        // up to 10 s, until the scanning page appears. Stopping there gives the advance below a
        // known starting point.
        for (int step = 0; step < 20 && page() != 0; ++step)
            f.advance(0.5); // the online poll takes the request and starts the run
        ASSERT_EQ(page(), 0) << "the run scans";
        f.advance(7.5); // the request, the engine's answer and the presentation 4 s after it
        ASSERT_EQ(ocs(), "2");
        EXPECT_TRUE(app().popUpOnlineCompleted->isVisible());
        EXPECT_FALSE(app().session.doTAVIOnCloud);
        // The agent reports the outcome and removes it.
        platform::plist::updateLocked(info, [](platform::Dictionary &d) {
            d.remove("OCS");
            return true;
        });
        // 7.5 + 15 = 22.5 s after the run started, well past the return to the home page at 14 s.
        f.advance(15.0); // past the home page
        EXPECT_EQ(page(), 1);
        EXPECT_TRUE(ocs().isNull()) << "reported a second time";
    }
}

// A scan whose results the engine could not save is not shown as a new scan: the store still holds the
// figures of an earlier one. The home page says so and why; an automatic run ends in its pop-up.
TEST_F(ScanSequence, AScanThatCouldNotBeSavedIsNotShownAsNew)
{
    // The completion arrives as usual but carries "resultsNotSaved" with the reason, and the store
    // still holds the 3.10 MB from SetUp().
    engine.answer("Scan Notification",
                  {{"All Scan Completed Notification", "AllScanCompleted", 2.0, std::nullopt,
                    QVariantMap{{"resultsNotSaved", "plist.plist: No space left on device"}}}});
    fullScan();
    EXPECT_EQ(page(), 1);
    EXPECT_EQ(text(app().JunkFilestf), "3.10 MB") << "the earlier figures, not shown as this scan's";
    EXPECT_EQ(text(app().scanTF), "The scan could not be saved");
    EXPECT_TRUE(text(app().homeSubtitle).contains("No space left on device"));
    EXPECT_TRUE(app().settingsButton->isEnabled());

    writeInfoTransactional();
    app().session.applySender = true;
    app().session.doTAVIOnCloud = true;
    fullScan();
    // The junk box is ticked and the old store shows 3.10 MB, which would normally be sent for
    // cleaning. Figures from an earlier scan must not start a fix, so the run ends with "Issues
    // Not Fixed".
    EXPECT_EQ(posted("Plugin Notification"), 0);
    EXPECT_EQ(text(app().tottalIssuesFixOnline), "Issues Not Fixed");
    EXPECT_EQ(ocs(), "2");
    EXPECT_FALSE(app().session.doTAVIOnCloud);
}

// A results store far larger than any (or damaged) is not read whole: the scan's end says so instead.
TEST_F(ScanSequence, AResultsStoreThatCannotBeReadIsSaidNotShown)
{
    engine.answer("Scan Notification",
                  {{"All Scan Completed Notification", "AllScanCompleted", 2.0, std::nullopt}});
    app().scanIssues();
    f.advance(2.0);
    // The store is replaced at 2 s, between the request at 1 s and the answer at 3 s, so the scan
    // starts with a readable store and meets the oversized one at its end. 17 MB is just over the
    // 16 MB limit named in the message.
    f.home.write(f.home.resultsStore(), QByteArray(17 * 1024 * 1024, '<'));
    f.advance(20);
    EXPECT_EQ(page(), 1);
    EXPECT_EQ(text(app().scanTF), "The scan results could not be read");
    EXPECT_TRUE(text(app().homeSubtitle).contains("larger than 16 MB"));
    // The label keeps the earlier figure, since a store that is refused changes none of the
    // results on display.
    EXPECT_EQ(text(app().JunkFilestf), "3.10 MB");
}
