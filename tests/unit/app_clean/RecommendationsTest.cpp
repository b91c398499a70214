// SPDX-License-Identifier: GPL-3.0-or-later
#include "CleanTestSupport.h"

using namespace cleantest;

namespace {

// Checks the recommendations page, where each category has a box and a button that reads "Scan" or
// "Clean". The tests first put the home page into a state, through stored results or label texts,
// then open the page and look at which boxes show and what their buttons say. They go on to
// trigger the entries' actions and tell a started scan (overlay closed, first main tab) from an
// opened category page (overlay shown, its own index).
class Recommendations : public CleanFixture
{
protected:
    struct Entry
    {
        QFrame *box;
        QAbstractButton *label;
    };
    // The order is relied on: the test after a scan picks entries by index, such as 1 for the
    // browser and 5 for the binary cutter.
    QList<Entry> entries()
    {
        return {{app().erJunkBox, app().erJunkCleantf},
                {app().erBrowserBox, app().erBrowserCleantf},
                {app().erSystemHistoryBox, app().erSystemHistoryCleantf},
                {app().erAppBox, app().erAppJunkCleantf},
                {app().erTrashBox, app().erTrashCleantf},
                {app().erBinaryBox, app().erBinaryJunkCleantf},
                {app().erExtensionBox, app().erExtionFilesCleantf}};
    }
    void openPage() { app().enhancementReccommendations(nullptr); }
};

} // namespace

TEST_F(Recommendations, BeforeAnyScanEveryBoxOffersAScan)
{
    f.writeStore(results());
    f.launch();
    // Hidden beforehand, so a box that shows afterwards was shown by opening the page.
    for (const Entry &e : entries())
        e.box->hide();
    openPage();
    EXPECT_TRUE(overlayShown());
    EXPECT_EQ(app().cleantabview->currentIndex(), 14);
    for (const Entry &e : entries()) {
        EXPECT_FALSE(e.box->isHidden()) << e.box->objectName().toStdString();
        EXPECT_EQ(text(e.label), "Scan");
    }

    app().cleanTrashFromER(nullptr);
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(app().tabview->currentIndex(), 0); // scanning
}

TEST_F(Recommendations, AfterAScanOnlyTheCategoriesWithResultsAreOffered)
{
    present(results({{"Junk Files", "0.00 KB"},
                     {"Internet Issues Count", "7"},
                     {"System History Count", "5"},
                     {"RecApps Count", "5"},
                     {"Application Junks Count", "3"},
                     {"Trash Files Count", "0"}}),
            {"InternetIssuesCheck"});
    ASSERT_EQ(text(app().scanAgaintf), "Fix Issues");
    // These texts are set after the results are in and before the page opens. "skipped" still
    // leaves the history box on offer, "2" brings up the binary cutter, and "0.00 KB" counts as
    // nothing to clean.
    ui::setText(app().SystemHistoryFilestf, QStringLiteral("skipped"));
    ui::setText(app().BinaryCutterFilestf, QStringLiteral("2"));
    ui::setText(app().JunkFilestf, QStringLiteral("0.00 KB"));
    openPage();
    EXPECT_TRUE(app().erJunkBox->isHidden());
    EXPECT_TRUE(app().erTrashBox->isHidden());
    EXPECT_TRUE(app().erExtensionBox->isHidden());
    // Browser, system history, applications and binary cutter; indexes 0, 4 and 6 are the three
    // boxes expected to be hidden above.
    for (const Entry &e : {entries()[1], entries()[2], entries()[3], entries()[5]}) {
        EXPECT_FALSE(e.box->isHidden()) << e.box->objectName().toStdString();
        EXPECT_EQ(text(e.label), "Clean") << e.box->objectName().toStdString();
    }

    // "Clean" leads to the category's own page.
    app().cleanAppJunkFromER(nullptr);
    EXPECT_TRUE(overlayShown());
    EXPECT_EQ(app().cleantabview->currentIndex(), 5);
    app().cleanBrowserFromER(nullptr);
    EXPECT_EQ(app().cleantabview->currentIndex(), 3);
    // A skipped category keeps its box, but its page does not open.
    app().cleanSystemHistoryFromER(nullptr);
    EXPECT_EQ(app().cleantabview->currentIndex(), 3);
}

TEST_F(Recommendations, BinaryCutterAndExtensionsAlwaysScan)
{
    present(results({{"Internet Issues Count", "7"}}), {"InternetIssuesCheck"});
    ui::setText(app().BinaryCutterFilestf, QStringLiteral("2"));
    openPage();
    // Makes sure the button offers a clean, so that the scan started next is shown not to depend
    // on its text.
    ASSERT_EQ(text(app().erBinaryJunkCleantf), "Clean");
    app().cleanBinaryCutterFromER(nullptr);
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(app().tabview->currentIndex(), 0);

    // Leaves the scanning tab, or the last check would pass on the index the previous action had
    // set.
    app().tabview->setCurrentIndex(1);
    openPage();
    app().cleanExtensionsFromER(nullptr);
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(app().tabview->currentIndex(), 0);
}

// The pages are identified by object name, so this test does not depend on their position in the
// tab view.
TEST_F(Recommendations, MemoryAndDriveEntriesOpenTheirPages)
{
    present(results());
    app().optimizeSystemMemoryFromER(nullptr);
    EXPECT_EQ(app().cleantabview->currentWidget()->objectName(), "SystemMemory");
    app().manageFromER(nullptr);
    EXPECT_EQ(app().cleantabview->currentWidget()->objectName(), "DriveUtilization");
}
