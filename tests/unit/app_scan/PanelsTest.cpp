// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScanTestSupport.h"

#include <QMainWindow>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>

using namespace scantest;

namespace {

// Checks how the window's labels, images and boxes change around a clean, and how its pages,
// overlay and links behave. Each kind of clean has one update before it and one after it; both
// read the tick box, the result label and the saved scan counts, and the later one also looks at
// the cancelled flag. The fixture launches the app and then primes those inputs so that the
// updates act, and a test changes just the input it is about. The remaining tests look at
// navigation, launched tools, opened addresses and tool tips.
class Panels : public ScanFixture
{
protected:
    void SetUp() override
    {
        launchWith(results(), results());
        prime();
    }
    void prime()
    {
        // Puts back each input the guards look at, so it can be called again between cases in one
        // test.
        app().session.fixIssuesCancelled = false;
        // A history clean needs recent applications or documents to be non-zero; 4 and 0 is enough
        // for it to act.
        app().session.savedStock = results({{"RecApps Count", "4"}, {"RecDocs Count", "0"}});
        for (QAbstractButton *box : {app().setJunkCB, app().setSysHistoryCB, app().setTrashCB,
                                     app().setInternetCB, app().setAppJunkCB})
            box->setChecked(true);
        // These amounts only have to differ from "0" and "0.00 KB", which the updates take as
        // nothing to clean.
        ui::setText(app().JunkFilestf, "3.00 MB");
        ui::setText(app().SystemHistoryFilestf, "9");
        ui::setText(app().TrashFilestf, "2");
        ui::setText(app().InternetIssuestf, "6");
        ui::setText(app().ApplicationJunkFilestf, "1");
    }
};

} // namespace

TEST_F(Panels, Guards)
{
    struct Case
    {
        const char *what;
        std::function<void(AppDelegate &)> change;
        bool before, after;
    };
    // The cancelled case sets the two updates apart: the first still writes "Cleaning", the second
    // then refuses to write "Cleaned".
    const Case cases[] = {
        {"all hold", [](AppDelegate &) {}, true, true},
        {"box clear", [](AppDelegate &a) { a.setJunkCB->setChecked(false); }, false, false},
        {"result 0", [](AppDelegate &a) { ui::setText(a.JunkFilestf, "0"); }, false, false},
        {"junk 0.00 KB", [](AppDelegate &a) { ui::setText(a.JunkFilestf, "0.00 KB"); }, false, false},
        {"cancelled", [](AppDelegate &a) { a.session.fixIssuesCancelled = true; }, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        prime();
        // prime does not touch this label, so it is reset here; otherwise the text left by one
        // case could pass for the result of the next.
        ui::setText(app().junkfilescountDoTAVItf, "To Be Cleaned");
        c.change(app());
        app().setChangesBeforeJunkClean();
        EXPECT_EQ(text(app().junkfilescountDoTAVItf) == "Cleaning", c.before);
        app().setChangesAfterJunkClean();
        EXPECT_EQ(text(app().junkfilescountDoTAVItf) == "Cleaned", c.after);
    }
}

TEST_F(Panels, JunkAndTrashAfterClean)
{
    // Hidden first, so that finding it shown later proves the update did it.
    app().junkFilesImage->hide();
    app().setChangesBeforeJunkClean();
    EXPECT_EQ(color(app().junkfilescountDoTAVItf), ui::cleanGreen());
    EXPECT_EQ(text(app().skipJunkFilestf), app().session.attrString);
    // Of the two size labels only junkfilessizetf drops to "0"; this one keeps the amount that was
    // cleaned.
    ui::setText(app().junkfilessizeDoTAVItf, "3.00 MB");
    app().setChangesAfterJunkClean();
    EXPECT_EQ(text(app().skipJunkFilestf), " ");
    EXPECT_EQ(text(app().JunkFilestf), "0");
    EXPECT_EQ(text(app().junkfilessizetf), "0");
    EXPECT_EQ(text(app().junkfilessizeDoTAVItf), "3.00 MB");
    EXPECT_FALSE(app().junkFilesImage->isHidden());
    EXPECT_TRUE(app().erJunkBox->isHidden());

    // Red is set beforehand to show that the later update leaves the count's colour alone; turning
    // it green is the earlier update's work, which is not called here.
    ui::setTextColor(app().trashcountDoTAVItf, ui::issueRed());
    app().setChangesAfterTrashClean();
    EXPECT_EQ(text(app().trashcountDoTAVItf), "Cleaned");
    EXPECT_EQ(color(app().trashcountDoTAVItf), ui::issueRed()); // colour unchanged
    EXPECT_EQ(text(app().TrashFilestf), "0");
    EXPECT_EQ(color(app().trashfilessizeDoTAVItf), ui::cleanGreen());
}

TEST_F(Panels, BrowserAfterCleanWithoutBefore)
{
    // The same check for the browser clean: the text and the result change without the earlier
    // update, the colour does not.
    ui::setTextColor(app().internetissuescountDoTAVItf, ui::issueRed());
    app().setChangesAfterBrowserClean();
    EXPECT_EQ(text(app().internetissuescountDoTAVItf), "Cleaned");
    EXPECT_EQ(color(app().internetissuescountDoTAVItf), ui::issueRed());
    EXPECT_EQ(text(app().InternetIssuestf), "0");
    EXPECT_TRUE(app().erBrowserBox->isHidden());
}

TEST_F(Panels, SystemHistoryRemainingItems)
{
    // Two recent places and one server left: they stay counted.
    app().session.savedStock =
        results({{"RecApps Count", "4"}, {"RecPlaces Count", "2"}, {"RecServerList Count", "1"}});
    // The total afterwards is what remains, 2 places and 1 server, so "3" and not "0".
    ui::setText(app().recplacescounttf, "2");
    ui::setText(app().recserverlistcounttf, "1");
    // Both start in the opposite state to a finished clean, so the checks below show that
    // leftovers keep them that way.
    app().systemHistoryImage->hide();
    app().erSystemHistoryBox->show();
    app().setChangesAfterSystemHistoryClean();
    EXPECT_EQ(text(app().syshistorycountDoTAVItf), "Cleaned");
    EXPECT_EQ(text(app().SystemHistoryFilestf), "3");
    EXPECT_EQ(text(app().recappscounttf), "0");
    EXPECT_EQ(color(app().recdocscounttf), ui::cleanGreen());
    EXPECT_TRUE(app().systemHistoryImage->isHidden());
    EXPECT_FALSE(app().erSystemHistoryBox->isHidden());

    // Nothing left.
    ui::setText(app().SystemHistoryFilestf, "9");
    // The saved counts no longer hold places or servers, so the total falls to "0" although this
    // test does not clear their labels.
    app().session.savedStock = results({{"RecApps Count", "4"}});
    app().setChangesAfterSystemHistoryClean();
    EXPECT_EQ(text(app().SystemHistoryFilestf), "0");
    EXPECT_FALSE(app().systemHistoryImage->isHidden());
    EXPECT_TRUE(app().erSystemHistoryBox->isHidden());

    // Recent applications and documents both "0": neither update acts.
    ui::setText(app().SystemHistoryFilestf, "9");
    ui::setText(app().syshistorycountDoTAVItf, "To Be Cleaned");
    // Five recent places alone do not let the updates act, since applications and documents are
    // missing from the saved counts.
    app().session.savedStock = results({{"RecPlaces Count", "5"}});
    app().setChangesBeforeSystemHistoryClean();
    app().setChangesAfterSystemHistoryClean();
    EXPECT_EQ(text(app().syshistorycountDoTAVItf), "To Be Cleaned");
    EXPECT_EQ(text(app().SystemHistoryFilestf), "9");
}

TEST_F(Panels, CancelledRunLeavesCleaning)
{
    app().setChangesBeforeJunkClean();
    // Cancelled between the two updates, which leaves the labels as the first one set them: the
    // skip text stays and the amount is not zeroed.
    app().session.fixIssuesCancelled = true;
    app().setChangesAfterJunkClean();
    EXPECT_EQ(text(app().junkfilescountDoTAVItf), "Cleaning");
    EXPECT_EQ(color(app().junkfilescountDoTAVItf), ui::cleanGreen());
    EXPECT_EQ(text(app().skipJunkFilestf), app().session.attrString);
    EXPECT_EQ(text(app().JunkFilestf), "3.00 MB");
}

TEST_F(Panels, SkipTextIsFourBlueUnderlinedLetters)
{
    QTextDocument doc;
    doc.setHtml(app().session.attrString);
    EXPECT_EQ(doc.toPlainText(), "skip");
    // The text is one block, and the format is taken from its first fragment, the first run of
    // letters with the same format.
    const QTextCharFormat format = doc.begin().begin().fragment().charFormat();
    EXPECT_EQ(format.foreground().color(), QColor(0, 0, 255));
    EXPECT_TRUE(format.fontUnderline());
}

TEST_F(Panels, CloseTabRefreshesTheHomeTexts)
{
    // Before any scan.
    app().settings(nullptr);
    EXPECT_TRUE(app().testView->isVisible());
    EXPECT_EQ(app().cleantabview->currentIndex(), 7);
    // Sets a label to its in-progress text so that closing the tab is seen to put it back.
    ui::setText(app().canceljunkcleantf, "Cancel");
    app().closeTab(nullptr);
    EXPECT_EQ(text(app().scanAgaintf), "One Click Maintenance");
    EXPECT_EQ(text(app().scanTF), "Do TAVI");
    EXPECT_FALSE(app().testView->isVisible());
    EXPECT_EQ(text(app().canceljunkcleantf), "Clean");
    EXPECT_EQ(text(app().systemHistoryCleanProgresstf), "Select & Clean");

    // After a scan with something ticked to clean.
    engine.answer("Scan Notification", {{"All Scan Completed Notification", "AllScanCompleted", 2.0,
                                         results({{"Trash Files Count", "4"}})}});
    // The engine's answer is registered before the scan asks for it; advancing 20 goes well past
    // its delay of 2.0.
    app().scanIssues();
    f.advance(20);
    // Opens the overlay again, since the home texts are refreshed on closing it.
    app().allTools(nullptr);
    app().closeTab(nullptr);
    // Same call as before the scan, but the four trash files found now make the button offer a
    // fix.
    EXPECT_EQ(text(app().scanAgaintf), "Fix Issues");
    EXPECT_EQ(text(app().scanTF), "Scanning Completed - Fix Issues");
}

TEST_F(Panels, OverlaySitsOnTheMainWindowsOrigin)
{
    app().window->setGeometry(100, 100, 900, 700);
    app().allTools(nullptr);
    const QRect main = app().window->frameGeometry();
    const QRect overlay = app().testView->frameGeometry();
    // The overlay is lined up by its lower left corner, so left and bottom are compared and the
    // top is not.
    EXPECT_EQ(overlay.left(), main.left());
    EXPECT_EQ(overlay.bottom(), main.bottom());
    // The overlay is not reopened here: it has to follow the main window while it is showing.
    app().window->move(300, 200);
    EXPECT_EQ(app().testView->frameGeometry().left(), app().window->frameGeometry().left());
    EXPECT_EQ(app().testView->frameGeometry().bottom(), app().window->frameGeometry().bottom());
    EXPECT_TRUE(app().testView->windowFlags() & Qt::FramelessWindowHint);
}

TEST_F(Panels, Navigation)
{
    // Several actions lead to the same page. Home comes last, so its check starts from another
    // page and cannot pass by standing still.
    const std::pair<void (AppDelegate::*)(QObject *), int> pages[] = {
        {&AppDelegate::goToManage, 2},  {&AppDelegate::goToOptimize, 3},    {&AppDelegate::goToRecover, 4},
        {&AppDelegate::goToEnhance, 5}, {&AppDelegate::dataWipe, 6},        {&AppDelegate::dataWipeMain, 6},
        {&AppDelegate::fileManager, 7}, {&AppDelegate::fileManagerMain, 7}, {&AppDelegate::reapirFiles, 8},
        {&AppDelegate::goToHome, 1},
    };
    for (const auto &[action, index] : pages) {
        (app().*action)(nullptr);
        EXPECT_EQ(page(), index);
    }
    app().allTools(nullptr);
    app().goToRecoverAllTools(nullptr);
    // From the overlay the same destination also has to close it, or it would cover the page just
    // chosen.
    EXPECT_FALSE(app().testView->isVisible());
    EXPECT_EQ(page(), 4);
    EXPECT_EQ(text(app().scanAgaintf), "One Click Maintenance");
}

TEST_F(Panels, ToolsAndLinks)
{
    app().bundlePath = "/Applications/Suite";
    app().zipApp(nullptr);
    ASSERT_FALSE(f.workspace.launches.isEmpty());
    EXPECT_EQ(f.workspace.launches.last().bundlePath,
              "/Applications/Suite/Kalu TAVI.app/Contents/MacOS/Kalu Packer.app");
    EXPECT_EQ(f.workspace.launches.last().options, 0);
    // The count is remembered so that an action which launches nothing can be told from one that
    // repeats the last launch.
    const int launches = int(f.workspace.launches.size());
    app().launchDefragApp(nullptr);
    EXPECT_EQ(f.workspace.launches.size(), launches);

    app().allTools(nullptr);
    app().folderManagerApp(nullptr);
    EXPECT_FALSE(app().testView->isVisible());

    app().session.CloudControlstring = "https://account.example";
    platform::Dictionary master;
    master.set("UID", "u1");
    master.set("DID", "d1");
    // The identifiers come from this file each time the page is opened; rewriting it further down
    // changes the next address.
    platform::plist::writeAtomically(f.home.dataDirectory() + "/infoMaster.plist", master);
    app().cloudControl(nullptr);
    ASSERT_FALSE(f.workspace.opened.isEmpty());
    EXPECT_EQ(f.workspace.opened.last().toString(), "https://account.example/clogin.aspx?UID=u1&DID=d1");
    // The identifiers are query values: they cannot add parameters of their own.
    master.set("DID", "d 1&x=2");
    platform::plist::writeAtomically(f.home.dataDirectory() + "/infoMaster.plist", master);
    app().cloudControl(nullptr);
    // Compared fully encoded, because the default form of QUrl::toString would turn %20 back into
    // a space. The space, & and = of the DID all stay inside its value.
    EXPECT_EQ(f.workspace.opened.last().toString(QUrl::FullyEncoded),
              "https://account.example/clogin.aspx?UID=u1&DID=d%201%26x%3D2");

    platform::Dictionary links;
    links.set("Twitter", "https://twitter.example/kalu");
    links.set("G+", "https://plus.example/kalu");
    platform::plist::writeAtomically(f.mainBundle() + "/Contents/MacOS/URL.dat", links);
    app().loadURLs();
    EXPECT_EQ(app().session.Googleplusstring, "https://plus.example/kalu");
    // A key missing from the file gives an empty address, and the last check here shows that an
    // empty address opens nothing.
    EXPECT_TRUE(app().session.FAQstring.isEmpty());
    app().openTwitterPage(nullptr);
    EXPECT_EQ(f.workspace.opened.last().toString(), "https://twitter.example/kalu");

    const int opened = int(f.workspace.opened.size());
    app().session.Twitterstring.clear();
    app().openTwitterPage(nullptr);
    EXPECT_EQ(f.workspace.opened.size(), opened);
}

// A header's tool tip names its row: a category header's is the header's own text, a warning line's the
// heading of its card.
TEST_F(Panels, ToolTips)
{
    // The tips are taken from the heading labels, which have their texts by now because the app is
    // already launched.
    app().setToolTips();
    AppDelegate &a = app();
    // Most labels are paired with themselves; the three warning lines are paired with the
    // information heading of the same card.
    const std::pair<QLabel *, QLabel *> headers[] = {
        {a.JunkFilesHdtf, a.JunkFilesHdtf},
        {a.TrashFilesHdtf, a.TrashFilesHdtf},
        {a.SystemHistoryFilesHdtf, a.SystemHistoryFilesHdtf},
        {a.ApplicationJunkFilesHdtf, a.ApplicationJunkFilesHdtf},
        {a.InternetIssuesHdtf, a.InternetIssuesHdtf},
        {a.BinaryCutterFilesHdtf, a.BinaryCutterFilesHdtf},
        {a.ExtensionIssuesHdtf, a.ExtensionIssuesHdtf},
        {a.SystemMemoryInfHdtf, a.SystemMemoryInfHdtf},
        {a.SystemMemoryWarHdtf, a.SystemMemoryInfHdtf},
        {a.LastDefragInfHdtf, a.LastDefragInfHdtf},
        {a.LastDefragWarHdtf, a.LastDefragInfHdtf},
        {a.DriveUtilizationHdtf, a.DriveUtilizationHdtf},
        {a.ProcessorTempInfHdtf, a.ProcessorTempInfHdtf},
        {a.ProcessorTempWarHdtf, a.ProcessorTempInfHdtf},
        {a.ProcessorUsageHdtf, a.ProcessorUsageHdtf},
    };
    // Compared with the label's current text and not a fixed string, so rewording a heading needs
    // no change here.
    for (const auto &[label, heading] : headers)
        EXPECT_EQ(label->toolTip(), text(heading)) << label->objectName().toStdString();
}
