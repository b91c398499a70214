// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScanTestSupport.h"

#include "controller/Categories.h"

#include <QFile>
#include <QFileInfo>
#include <QMainWindow>

#include <limits>

#include <plist/plist.h>

using namespace scantest;

namespace {

// Runs scans against a scripted engine on a simulated clock and checks what the labels, boxes,
// session and results store hold once the results are shown. SetUp() starts the app with six
// categories ticked and the extension category unticked, and present() feeds the engine one result
// dictionary and moves the clock to just after the results appear. Other tests bypass present():
// they prepare the store themselves, let the engine answer without results, or call saveStates(),
// addOneClickSettings() and isNothingSelected() directly. Labels, ticks, session and store carry
// over between scans inside a test, so the order of its steps matters.
class Presentation : public ScanFixture
{
protected:
    void SetUp() override
    {
        platform::Dictionary stored = results();
        // The extension category is left out because its box, once ticked, counts as something to
        // do even when its count is 0. With it unticked, a scan of zeros can end in the "Do TAVI"
        // state.
        select(stored, {"junkFilesCheck", "InternetIssuesCheck", "SystemHistoryCheck", "TrashFilesCheck",
                        "AppsJunkCheck", "binaryFilesCheck"});
        launchWith(stored, results());
        // A category text other than "0" or "skipped" counts as work, so the binary cutter's label
        // has to read "0" before a scan can come out as having nothing to clean.
        ui::setText(app().BinaryCutterFilestf, "0");
    }
    // Runs one scan whose engine reports `scan`, up to just after the presentation.
    void present(const platform::Dictionary &scan)
    {
        // The 2.0 is the delay in seconds between the request and the engine's answer; the advance
        // below depends on it.
        engine.answer("Scan Notification",
                      {{"All Scan Completed Notification", "AllScanCompleted", 2.0, scan}});
        app().scanIssues();
        // The request goes out 1 s into the scan, the answer takes 2 s and the results are shown 4
        // s after that: 1 + 2 + 4 = 7, and 7.01 lands just past it. Changing the engine's delay
        // means changing this number too.
        f.advance(7.01);
    }
};

} // namespace

TEST_F(Presentation, ZeroJunkSizeReadsZeroInGreen)
{
    present(results());
    EXPECT_EQ(text(app().JunkFilestf), "0");
    EXPECT_EQ(color(app().JunkFilestf), ui::cleanGreen());
    EXPECT_EQ(text(app().junkfilessizeDoTAVItf), "0");
    EXPECT_EQ(color(app().junkfilessizeDoTAVItf), ui::cleanGreen());
    EXPECT_TRUE(app().erJunkBox->isHidden());
    EXPECT_EQ(text(app().junkfilescountDoTAVItf), "No Items To Clean");
    EXPECT_EQ(color(app().junkfilescountDoTAVItf), ui::cleanGreen()) << "nothing to clean is good news";
    // Every count "0", the binary cutter "0", all boxes but extension ticked.
    EXPECT_EQ(text(app().scanAgaintf), "Scan Again");
    EXPECT_EQ(text(app().scanTF), "Do TAVI");
    EXPECT_EQ(app().session.totalissues, 0u);
    // isHidden() reports the widget's own hidden flag, so the check holds even when the page
    // containing the box is not the one on screen. !isVisible() would also be true for a box that
    // is merely on another page.
    for (QFrame *box : {app().erJunkBox, app().erBrowserBox, app().erSystemHistoryBox, app().erTrashBox,
                        app().erAppBox, app().erBinaryBox, app().erExtensionBox})
        EXPECT_TRUE(box->isHidden()) << box->objectName().toStdString();
    for (QLabel *count : {app().cachecounttf, app().cookiescounttf, app().historycounttf, app().dwnldcounttf})
        EXPECT_EQ(color(count), ui::cleanGreen());
    EXPECT_EQ(text(app().trashcountDoTAVItf), "No Items To Clean");
    EXPECT_EQ(color(app().trashcountDoTAVItf), ui::cleanGreen());
}

TEST_F(Presentation, SizesAndCountsThatNeedCleaning)
{
    // The junk size, the trash count and the cache count are each set to something other than
    // plain zero, so each label has its own reason to turn red. The comparison is on text: "00"
    // differs from "0" and is therefore work.
    present(results({{"Junk Files", "12.50 MB"}, {"Trash Files Count", "00"}, {"Caches Count", "3"}}));
    EXPECT_EQ(text(app().JunkFilestf), "12.50 MB");
    EXPECT_EQ(color(app().JunkFilestf), ui::issueRed());
    EXPECT_EQ(text(app().junkfilessizeDoTAVItf), "12.50 MB");
    EXPECT_FALSE(app().erJunkBox->isHidden());
    EXPECT_EQ(text(app().erJunkCleantf), "Clean");
    EXPECT_EQ(text(app().junkfilescountDoTAVItf), "To Be Cleaned");
    // "00" is not zero.
    EXPECT_EQ(text(app().TrashFilestf), "00");
    EXPECT_FALSE(app().erTrashBox->isHidden());
    EXPECT_EQ(color(app().TrashFilestf), ui::issueRed());
    EXPECT_EQ(color(app().cachecounttf), ui::issueRedPrecise());
    EXPECT_EQ(text(app().scanAgaintf), "Fix Issues");
    EXPECT_EQ(text(app().scanTF), "Scanning Completed - Fix Issues");
    EXPECT_EQ(text(app().cachecounttf), "3");
}

TEST_F(Presentation, IssueTotal)
{
    // The total is the five category counts less the RecPlaces and RecServerList counts: 3 + 2 + 7
    // + 5 + 4 = 21, and 21 - 1 - 1 = 19. The RecApps count of 5 takes no part in the sum, and
    // neither does the junk size of 1.00 MB.
    const platform::Dictionary scan = results({{"Trash Files Count", "3"},
                                               {"Application Junks Count", "2"},
                                               {"System History Count", "7"},
                                               {"Internet Issues Count", "5"},
                                               {"Junk Files Count", "4"},
                                               {"Junk Files", "1.00 MB"},
                                               {"RecPlaces Count", "1"},
                                               {"RecServerList Count", "1"},
                                               {"RecApps Count", "5"}});
    present(scan);
    EXPECT_EQ(app().session.totalissues, 19u);
    // These two hold the category's own count, before anything is subtracted for recent places or
    // servers.
    EXPECT_EQ(app().session.internetIssuesLeft, 5);
    EXPECT_EQ(app().session.systemHistoryLeft, 7);

    // The same counts, nothing that needs cleaning ticked.
    f.advance(20);
    // setBinaryCB stays ticked, but its label reads "0" and so it adds nothing. The same scan is
    // presented again, which shows that the total follows the ticks and not just the counts.
    for (QAbstractButton *box : {app().setJunkCB, app().setInternetCB, app().setSysHistoryCB,
                                 app().setTrashCB, app().setAppJunkCB, app().setExtensionCB})
        box->setChecked(false);
    present(scan);
    EXPECT_EQ(app().session.totalissues, 0u);
    EXPECT_EQ(text(app().scanAgaintf), "Scan Again");
    EXPECT_EQ(text(app().scanTF), "Do TAVI");

    // A total that would go below zero is 0.
    f.advance(20);
    // Trash is now the one ticked category with a count, so the sum is 1 - 3 = -2. The total is
    // held at 0 because an unsigned value would otherwise wrap to a huge number.
    app().setTrashCB->setChecked(true);
    present(results({{"Trash Files Count", "1"}, {"RecPlaces Count", "3"}}));
    EXPECT_EQ(app().getTotalIssues(), 0u);
}

TEST_F(Presentation, StoresTheSelectionAndDoTAVICancelled)
{
    present(results({{"Junk Files", "2.00 KB"}}));
    const auto stored = f.store();
    // An ASSERT and not an EXPECT, because the lines below dereference the optional and must not
    // run when the store could not be read.
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->string("doTAVICancelled"), "NO");
    EXPECT_EQ(stored->string("Junk Files"), "2.00 KB");
    EXPECT_EQ(stored->string("junkFilesCheck"), "YES");
    EXPECT_EQ(stored->string("extensionFilesCheck"), "NO");
    EXPECT_EQ(stored->string("OnOff"), "NO");
}

TEST_F(Presentation, AnEmptyStoreStaysEmpty)
{
    // With std::nullopt the engine reports completion but leaves the store alone, so whatever the
    // app then finds there was put there by the test or by the app itself.
    engine.answer("Scan Notification",
                  {{"All Scan Completed Notification", "AllScanCompleted", 2.0, std::nullopt}});
    f.writeEmptyStore();
    app().scanIssues();
    f.advance(20);
    // A store of zero bytes must not be filled with the app's own selection: the presentation
    // leaves it at size 0, savedStock stays false and the scan still ends on the home page.
    // addOneClickSettings() further down, which normally writes the ticks, is held to the same
    // rule.
    EXPECT_EQ(QFileInfo(f.home.resultsStore()).size(), 0);
    EXPECT_FALSE(app().session.savedStock);
    EXPECT_EQ(page(), 1);
    app().addOneClickSettings();
    EXPECT_EQ(QFileInfo(f.home.resultsStore()).size(), 0);
}

TEST_F(Presentation, ABinaryStoreIsReadAndRewrittenAsXml)
{
    // The dictionary takes ownership of the nodes put into it, so plist_free(dict) releases the
    // strings as well. The buffer from plist_to_bin() is separate and has to be freed on its own.
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "Junk Files", plist_new_string("7.25 MB"));
    plist_dict_set_item(dict, "Trash Files Count", plist_new_string("9"));
    char *bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(dict, &bin, &length);
    QFile file(f.home.resultsStore());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bin, length);
    // The file has to be closed here so that the buffered bytes reach the disk before the app
    // reads them; the same QFile is opened again for reading at the end.
    file.close();
    free(bin);
    plist_free(dict);

    engine.answer("Scan Notification",
                  {{"All Scan Completed Notification", "AllScanCompleted", 2.0, std::nullopt}});
    app().scanIssues();
    f.advance(7.01);
    EXPECT_EQ(text(app().JunkFilestf), "7.25 MB");
    EXPECT_EQ(text(app().TrashFilestf), "9");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A binary property list starts with "bplist", so a leading "<?xml" shows that the app has
    // rewritten the file and not merely read it.
    EXPECT_TRUE(file.readAll().startsWith("<?xml"));
}

TEST_F(Presentation, SkipFillsFromTheStoreAsItIs)
{
    f.writeStore(results({{"Junk Files", "5.00 MB"}, {"Internet Issues Count", "6"}}));
    app().scanIssues();
    f.advance(1.45); // step 2: internet issues being scanned
    // Two steps have run, so the fields at index 0 and 1, junk and internet issues, take the
    // store's texts, and those from index 2 on read "Skipped". The call itself moves the clock
    // forward, so no advance is needed before the checks.
    app().skip2(nullptr);
    EXPECT_EQ(text(app().JunkFilestf), "5.00 MB");
    EXPECT_EQ(text(app().InternetIssuestf), "6"); // the category shown last keeps the store's text
    EXPECT_EQ(text(app().SystemHistoryFilestf), "Skipped");
    EXPECT_TRUE(app().scan().skippedOptimizeTimer().isPending());
    EXPECT_TRUE(app().session.scanSkipped);
}

TEST_F(Presentation, AddOneClickSettingsWithOnlySystemHistory)
{
    for (QAbstractButton *box : {app().setJunkCB, app().setInternetCB, app().setTrashCB, app().setAppJunkCB,
                                 app().setBinaryCB, app().setExtensionCB})
        box->setChecked(false);
    app().setSysHistoryCB->setChecked(true);
    // The two labels carry different numbers so that the result tells which one was used: 100 - 12
    // = 88 with the system history count, while the 30 of the unticked internet category must not
    // be taken off.
    ui::setText(app().syshistorysizeDoTAVItf, "12");
    ui::setText(app().InternetIssuestf, "30");
    app().session.totalissues = 100;
    app().addOneClickSettings();
    EXPECT_EQ(app().session.totalissues, 88u);
    const auto stored = f.store();
    ASSERT_TRUE(stored);
    for (const char *key : {"junkFilesCheck", "InternetIssuesCheck", "SystemHistoryCheck", "TrashFilesCheck",
                            "AppsJunkCheck", "binaryFilesCheck", "extensionFilesCheck"})
        EXPECT_EQ(stored->string(key), QString(key) == "SystemHistoryCheck" ? "YES" : "NO") << key;
    EXPECT_EQ(text(app().syshistorycountDoTAVItf), "To Be Cleaned");
    EXPECT_EQ(text(app().trashcountDoTAVItf), "Not Selected");
    EXPECT_EQ(color(app().trashcountDoTAVItf), ui::issueRed());
    EXPECT_EQ(text(app().binarycuttercountDoTAVItf), "Not Selected");
    EXPECT_EQ(text(app().extensionissuescountDoTAVItf), "Not Selected");

    // A reduction below zero stops at 0.
    app().session.totalissues = 5;
    // The history label still reads 12, so this would be 5 - 12 = -7 without the lower limit.
    app().addOneClickSettings();
    EXPECT_EQ(app().session.totalissues, 0u);
}

TEST_F(Presentation, SaveStatesRestoresTheSwitchesAndBoxes)
{
    platform::Dictionary stored = results();
    select(stored, {"binaryFilesCheck", "TrashFilesCheck"});
    stored.set("OnOff", "YES");
    stored.set("RunAtStartUp", "YES");
    f.writeStore(stored);
    // The schedule buttons are put into the checked state first, so that finding them unchecked
    // after the second saveStates() proves that switching off clears them. setChecked() has no
    // effect on a button that is not checkable, hence the call before it.
    for (QAbstractButton *b : {app().runOnceButton, app().dailyButton, app().weeklyButton,
                               app().startAutoIdleButton, app().startAutoOnScheduleButton}) {
        b->setCheckable(true);
        b->setChecked(true);
    }
    app().saveStates();
    EXPECT_EQ(ui::imageName(app().onOfButton), "Scheduling-On.png");
    EXPECT_TRUE(app().onOfButton->isChecked());
    EXPECT_FALSE(app().onScheduleBox2->isHidden());
    EXPECT_TRUE(app().setBinaryCB->isChecked());
    EXPECT_TRUE(app().setTrashCB->isChecked());
    // SetUp() launched with the junk box ticked, so this shows that saveStates() also clears boxes
    // whose key is not "YES" and does not just add ticks.
    EXPECT_FALSE(app().setJunkCB->isChecked());
    EXPECT_TRUE(app().buttonToggleLoginItem->isChecked());

    stored.set("OnOff", "yes"); // only "YES" counts
    f.writeStore(stored);
    // saveStates() works from the file's present content, so the store must be rewritten before
    // the call. The comparison is case-sensitive: "yes" is treated like "NO".
    app().saveStates();
    EXPECT_EQ(ui::imageName(app().onOfButton), "Scheduling-Off.png");
    EXPECT_FALSE(app().onOfButton->isChecked());
    for (QAbstractButton *b : {app().runOnceButton, app().dailyButton, app().weeklyButton,
                               app().startAutoIdleButton, app().startAutoOnScheduleButton})
        EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
    EXPECT_TRUE(app().onScheduleTabView->isHidden());
    EXPECT_TRUE(app().onScheduleBox2->isHidden());
}

TEST_F(Presentation, NothingSelectedIsRecomputed)
{
    QList<QAbstractButton *> boxes{app().setJunkCB,     app().setInternetCB, app().setSysHistoryCB,
                                   app().setTrashCB,    app().setAppJunkCB,  app().setBinaryCB,
                                   app().setExtensionCB};
    for (QAbstractButton *b : boxes)
        b->setChecked(false);
    EXPECT_TRUE(app().isNothingSelected());
    // The extension box alone is enough to count as a selection, although its count is left out of
    // the issue total. The call also refreshes session.nothingSelected, which is why the flag is
    // read after it.
    app().setExtensionCB->setChecked(true);
    EXPECT_FALSE(app().isNothingSelected());
    EXPECT_FALSE(app().session.nothingSelected);
}

TEST_F(Presentation, ScanStartResetsTheDoTAVIPage)
{
    ui::setText(app().junkfilescountDoTAVItf, "Cleaned");
    ui::setText(app().trashcountDoTAVItf, "Cleaned");
    app().trashFilesImage->show();
    app().scanIssues();
    // No time has passed since scanIssues(), so these are the effects of the call itself. The junk
    // text survives the reset while the trash text goes back to "To Be Cleaned"; the two are not
    // handled alike.
    EXPECT_EQ(text(app().junkfilescountDoTAVItf), "Cleaned");
    EXPECT_EQ(text(app().trashcountDoTAVItf), "To Be Cleaned");
    EXPECT_EQ(color(app().trashcountDoTAVItf), ui::issueRed());
    EXPECT_TRUE(app().trashFilesImage->isHidden());
    EXPECT_EQ(ui::imageName(app().Mscancomplete), "Mg");
    EXPECT_EQ(text(app().junkCleanProgresstf), "Clean Now");
    EXPECT_EQ(text(app().internetCleanProgresstf), "Select & Clean");
}

TEST_F(Presentation, TextsFromTheStoreArePlainAndHugeCountsSaturate)
{
    // The trash count contains markup that a label with automatic format detection would render,
    // loading an image tag along with it. The other two counts lie beyond the range of int in both
    // directions.
    present(results({{"Trash Files Count", "<b>4</b><img src=x>"},
                     {"Internet Issues Count", "5000000000"},
                     {"System History Count", "-5000000000"}}));
    EXPECT_EQ(text(app().TrashFilestf), "<b>4</b><img src=x>");
    for (QWidget *window : std::initializer_list<QWidget *>{
             app().window, app().testView, app().popUpOnlineCompleted, app().popUpAutoScheduleCompleted}) {
        for (QLabel *label : window->findChildren<QLabel *>()) {
            // The one-click page's skip marks are the program's own underlined text.
            const auto &table = categories();
            // skipField is a pointer to a member of the app object, and some categories may have
            // none, so it is tested before it is used. Comparing the resulting label pointer with
            // the current one exempts exactly the skip marks from the plain-text rule.
            const bool skipMark = std::any_of(table.begin(), table.end(), [&](const CategoryInfo &c) {
                return c.skipField && app().*c.skipField == label;
            });
            if (!skipMark) {
                EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
            }
        }
    }
    // 5000000000 does not fit into an int; a plain conversion would give an unrelated number, so
    // the count stops at the nearest limit.
    EXPECT_EQ(app().session.internetIssuesLeft, std::numeric_limits<int>::max());
    EXPECT_EQ(app().session.systemHistoryLeft, std::numeric_limits<int>::min());
}
