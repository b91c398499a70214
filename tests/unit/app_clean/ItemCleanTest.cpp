// SPDX-License-Identifier: GPL-3.0-or-later
#include "CleanTestSupport.h"

#include "clean/InternetIssuesClean.h"

using namespace cleantest;

namespace {

// Puts the tick and the enabled flag in one value, so a single EXPECT_EQ checks both.
struct ButtonState
{
    bool on;
    bool enabled;
    bool operator==(const ButtonState &) const = default;
};

ButtonState state(const QAbstractButton *b)
{
    return {b->isChecked(), b->isEnabled()};
}

// GoogleTest finds this operator by argument-dependent lookup and prints a mismatch as, say,
// "on/disabled" instead of raw bytes.
std::ostream &operator<<(std::ostream &os, const ButtonState &s)
{
    return os << (s.on ? "on" : "off") << "/" << (s.enabled ? "enabled" : "disabled");
}

class InternetClean : public CleanFixture
{
protected:
    QList<QAbstractButton *> items()
    {
        return {app().cacheCheckButton, app().cookiesCheckButton, app().internethistoryCheckButton,
                app().downloadshistorycacheCheckButton};
    }
    // Boxes that opening the page turns off and disables, even when they were on before.
    QList<QAbstractButton *> extras()
    {
        return {app().formsAndPswdsCheckButton, app().sitePreferencesCheckButton, app().lastTabsCheckButton,
                app().siteIconsAndSignonsCheckButton, app().sessionsCheckButton};
    }
};

class SystemHistoryClean : public CleanFixture
{
protected:
    QList<QAbstractButton *> items()
    {
        return {app().recAppsCheckButton, app().recDocsCheckButton, app().recPlacesCheckButton,
                app().recServerListCheckButton};
    }
};

} // namespace

// Cookies (12) and downloads (3) make up the total of 15, so these two end up on and enabled.
// Cache and history have no count in the results and end up off and disabled.
TEST_F(InternetClean, OpeningTicksTheItemsThatHaveSomethingToClean)
{
    present(
        results({{"Internet Issues Count", "15"}, {"Cookies Count", "12"}, {"DownloadsHistory Count", "3"}}));
    // Stands for the caption an earlier clean leaves behind. Opening has to turn it back into "0".
    ui::setText(app().historycounttf, QStringLiteral("Cleaned"));
    // Start from the opposite state, so that the check below passes only if opening really resets
    // these boxes.
    for (QAbstractButton *b : extras()) {
        b->setChecked(true);
        b->setEnabled(true);
    }
    app().cleanInternetIssuesFiles(nullptr);

    EXPECT_EQ(state(app().cacheCheckButton), (ButtonState{false, false}));
    EXPECT_EQ(state(app().cookiesCheckButton), (ButtonState{true, true}));
    EXPECT_EQ(state(app().internethistoryCheckButton), (ButtonState{false, false}));
    EXPECT_EQ(text(app().historycounttf), "0");
    EXPECT_EQ(state(app().downloadshistorycacheCheckButton), (ButtonState{true, true}));
    for (QAbstractButton *b : extras())
        EXPECT_EQ(state(b), (ButtonState{false, false})) << b->objectName().toStdString();
    EXPECT_EQ(app().deselectTabForBrowserjunk->currentIndex(), 0);
    EXPECT_TRUE(app().internetIssuesCleanButton->isEnabled());
    // The click count goes with the shown page: 1 with page 0, where the next click deselects, and
    // 0 with page 1, where it selects.
    EXPECT_EQ(app().internetClean().deselectClicks(), 1);
    EXPECT_TRUE(overlayShown());
    EXPECT_EQ(app().cleantabview->currentIndex(), 3);
    EXPECT_EQ(ui::imageName(app().internetCleanImageView), "Internet Issues_90x90.png");
}

// The text "skipped" in the total label keeps the overlay shut, but the tick boxes are still set
// from the counts.
TEST_F(InternetClean, SkippedResultSetsTheButtonsButDoesNotOpen)
{
    present(results({{"Internet Issues Count", "15"}, {"Cookies Count", "12"}}));
    ui::setText(app().InternetIssuestf, QStringLiteral("skipped"));
    // Unticked beforehand, so the last check proves that the call ticked it again.
    app().cookiesCheckButton->setChecked(false);
    app().cleanInternetIssuesFiles(nullptr);
    EXPECT_FALSE(overlayShown());
    EXPECT_TRUE(app().cookiesCheckButton->isChecked());
}

TEST_F(InternetClean, SelectControlAlternates)
{
    present(
        results({{"Internet Issues Count", "15"}, {"Cookies Count", "12"}, {"DownloadsHistory Count", "3"}}));
    app().cleanInternetIssuesFiles(nullptr);
    QObject control;

    // Opening left the click count at 1, so this first click deselects: it clears the boxes,
    // disables the clean button and brings the count to 0.
    app().deselectAllInternetCleanCheckButtons(&control);
    for (QAbstractButton *b : items() + extras())
        EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
    EXPECT_EQ(app().deselectTabForBrowserjunk->currentIndex(), 1);
    EXPECT_FALSE(app().internetIssuesCleanButton->isEnabled());
    EXPECT_EQ(app().internetClean().deselectClicks(), 0);

    // The second click does not tick everything. It restores the boxes whose items have a count,
    // so the cache, which has none here, stays off.
    app().deselectAllInternetCleanCheckButtons(&control);
    EXPECT_TRUE(app().cookiesCheckButton->isChecked());
    EXPECT_TRUE(app().downloadshistorycacheCheckButton->isChecked());
    EXPECT_FALSE(app().cacheCheckButton->isChecked());
    EXPECT_EQ(app().deselectTabForBrowserjunk->currentIndex(), 0);
    EXPECT_TRUE(app().internetIssuesCleanButton->isEnabled());
    EXPECT_EQ(app().internetClean().deselectClicks(), 1);
}

// Emptying the selection by hand differs from using the select control: the page and the click
// count change in the same way, but the clean button stays enabled. The clean itself therefore has
// to cope with an empty selection.
TEST_F(InternetClean, UntickingTheLastItemShowsTheSelectPageAndKeepsTheButtonEnabled)
{
    present(results({{"Internet Issues Count", "12"}, {"Cookies Count", "12"}}));
    app().cleanInternetIssuesFiles(nullptr);
    app().cookiesCheckButton->setChecked(false);
    // setChecked() emits no clicked signal, so the test calls the press handler itself once the
    // box has its new state.
    app().cookiesCheckButtonPressed(app().cookiesCheckButton);
    EXPECT_EQ(app().deselectTabForBrowserjunk->currentIndex(), 1);
    EXPECT_EQ(app().internetClean().deselectClicks(), 0);
    EXPECT_TRUE(app().internetIssuesCleanButton->isEnabled());

    app().performInternetIssuesClean(nullptr); // nothing ticked: nothing happens
    EXPECT_TRUE(posted().isEmpty());
    // "Cancel" is the caption of a running clean, so its absence shows that none was begun.
    EXPECT_NE(text(app().cancelinternetcleantf), "Cancel");

    // The cache has no count and opening disabled its box, but setChecked() works on a disabled
    // button too. One ticked box is enough to bring page 0 and the click count of 1 back.
    app().cacheCheckButton->setChecked(true);
    app().cacheCheckButtonPressed(app().cacheCheckButton);
    EXPECT_EQ(app().deselectTabForBrowserjunk->currentIndex(), 0);
    EXPECT_EQ(app().internetClean().deselectClicks(), 1);
}

TEST_F(InternetClean, AStartedCleanCannotBeStartedAgain)
{
    present(results({{"Internet Issues Count", "12"}, {"Cookies Count", "12"}}));
    app().cleanInternetIssuesFiles(nullptr);
    QAbstractButton *start = app().internetIssuesCleanButton;
    // click() does nothing on a disabled button, so this also relies on opening having enabled it.
    start->click();
    EXPECT_EQ(posted(), QStringList{"Internet CookiesClean Notification"});
    EXPECT_FALSE(start->isEnabled());
    EXPECT_EQ(text(start), "Cleaning...");
    // Neither a second press nor ticking a box on the open page starts it again.
    app().performInternetIssuesClean(nullptr);
    // Ticking a box normally updates the select control. During a clean it must not enable the
    // start button, nor add the cache to the items being waited for.
    app().cacheCheckButton->setChecked(true);
    app().cacheCheckButtonPressed(app().cacheCheckButton);
    EXPECT_FALSE(start->isEnabled());
    EXPECT_EQ(posted(), QStringList{"Internet CookiesClean Notification"});
    EXPECT_EQ(app().internetClean().itemsAwaited(), 1);
    // Looks through the buttons of the open page for a visible "Cancel". isVisibleTo() asks
    // whether a button would show if testView were shown, so the check does not need a window on
    // screen; hidden buttons pass.
    for (QAbstractButton *control : app().cleantabview->currentWidget()->findChildren<QAbstractButton *>())
        EXPECT_NE(control->isVisibleTo(app().testView) ? text(control) : QString(), "Cancel")
            << control->objectName().toStdString();

    // The one awaited item has answered, so the wait falls from 1 to 0 and the button can start a
    // clean again.
    complete("Internet CookiesClean Notification", "CookiesCleanCompleted");
    EXPECT_EQ(app().internetClean().itemsAwaited(), 0);
    EXPECT_TRUE(start->isEnabled());
    EXPECT_EQ(text(start), "Clean");
}

// Cookies 12 and downloads 3 of 15: the overlay closes on the second completion, in either order.
class InternetTwoItems : public InternetClean, public ::testing::WithParamInterface<bool>
{
};

// With two items requested, the first completion lowers the total but leaves the overlay open. The
// second brings the total to 0 and closes it.
TEST_P(InternetTwoItems, ClosesOnTheLastCompletion)
{
    present(
        results({{"Internet Issues Count", "15"}, {"Cookies Count", "12"}, {"DownloadsHistory Count", "3"}}));
    app().cleanInternetIssuesFiles(nullptr);
    app().performInternetIssuesClean(nullptr);
    EXPECT_EQ(posted(),
              QStringList({"Internet CookiesClean Notification", "Internet DownloadsClean Notification"}));
    EXPECT_EQ(app().internetClean().itemsAwaited(), 2);
    EXPECT_EQ(text(app().internetCleaningtf), "Cleaning...");
    EXPECT_EQ(text(app().internetCleanProgresstf), "Please Wait...");
    EXPECT_EQ(text(app().cancelinternetcleantf), "Cancel");
    EXPECT_TRUE(ui::animates(app().internetCleanImageView));

    // Each pair holds the request as it was posted and the completion that answers it.
    const std::pair<const char *, const char *> cookies{"Internet CookiesClean Notification",
                                                        "CookiesCleanCompleted"};
    const std::pair<const char *, const char *> downloads{"Internet DownloadsClean Notification",
                                                          "DownloadsCleanCompleted"};
    const auto first = GetParam() ? cookies : downloads;
    const auto second = GetParam() ? downloads : cookies;
    complete(first.first, first.second);
    EXPECT_TRUE(overlayShown());
    // Cookies first leaves 15 - 12 = 3; downloads first leaves 15 - 3 = 12.
    EXPECT_EQ(text(app().InternetIssuestf), GetParam() ? "3" : "12");
    // This image stays hidden while a remainder is left and appears once the total reaches 0.
    EXPECT_TRUE(app().internetIssuesImage->isHidden());

    complete(second.first, second.second);
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(text(app().InternetIssuestf), "0");
    EXPECT_FALSE(app().internetIssuesImage->isHidden());
    EXPECT_TRUE(app().erBrowserBox->isHidden());
    EXPECT_EQ(text(app().cancelinternetcleantf), "Clean");
    for (QLabel *count : {app().cookiescounttf, app().dwnldcounttf}) {
        EXPECT_EQ(text(count), "Cleaned");
        EXPECT_EQ(color(count), ui::cleanGreen());
    }
}

// The generator names the runs by their order instead of by index. GoogleTest requires such names
// to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Orders, InternetTwoItems, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "CookiesFirst" : "DownloadsFirst"; });

// Of 20 issues the 12 cookies are cleaned and the 8 cache entries are left. The overlay closes
// because the one requested item has answered, not because the total is 0.
TEST_F(InternetClean, PartialCleanLeavesTheRestOfTheTotal)
{
    present(results({{"Internet Issues Count", "20"}, {"Cookies Count", "12"}, {"Caches Count", "8"}}));
    app().cleanInternetIssuesFiles(nullptr);
    // No press handler is called here, so the clean has to read the tick itself when it starts.
    app().cacheCheckButton->setChecked(false);
    app().performInternetIssuesClean(nullptr);
    EXPECT_EQ(posted(), QStringList{"Internet CookiesClean Notification"});
    complete("Internet CookiesClean Notification", "CookiesCleanCompleted");
    EXPECT_EQ(text(app().InternetIssuestf), "8");
    EXPECT_TRUE(app().internetIssuesImage->isHidden());
    EXPECT_FALSE(app().erBrowserBox->isHidden());
    EXPECT_FALSE(overlayShown());
    // The session keeps the remainder as a number, which must agree with the label.
    EXPECT_EQ(app().session.internetIssuesLeft, 8);

    // A repeated completion for a cleaned item subtracts nothing.
    complete("Internet CookiesClean Notification", "CookiesCleanCompleted");
    // Subtracting the 12 cookies a second time would give 8 - 12 = -4.
    EXPECT_EQ(text(app().InternetIssuestf), "8");
}

// The main items are apps and documents: they are ticked when they have something to clean. Places
// and servers are not ticked by opening, whatever their counts.
TEST_F(SystemHistoryClean, OpeningTicksOnlyTheMainItems)
{
    present(results({{"System History Count", "6"},
                     {"RecApps Count", "4"},
                     {"RecDocs Count", "1"},
                     {"RecPlaces Count", "2"},
                     {"RecServerList Count", "0"}}));
    // The results give documents a count of 1, but the label already says "Cleaned". The label
    // wins: the box goes off and disabled and the text becomes "0".
    ui::setText(app().recdocscounttf, QStringLiteral("Cleaned"));
    // Places has a count of 2, yet opening must neither tick nor enable its box.
    app().recPlacesCheckButton->setChecked(false);
    app().recPlacesCheckButton->setEnabled(false);
    // Ticked beforehand to show that opening clears the servers box, whereas it leaves the places
    // box alone.
    app().recServerListCheckButton->setChecked(true);
    app().cleanSystemHistoryFiles(nullptr);

    EXPECT_EQ(state(app().recAppsCheckButton), (ButtonState{true, true}));
    EXPECT_EQ(state(app().recDocsCheckButton), (ButtonState{false, false}));
    EXPECT_EQ(text(app().recdocscounttf), "0");
    EXPECT_EQ(state(app().recPlacesCheckButton), (ButtonState{false, false})); // left as it was
    EXPECT_FALSE(app().recServerListCheckButton->isChecked());
    EXPECT_EQ(text(app().deselectSysHistf), "Deselect All");
    EXPECT_EQ(app().deselectTabForSystemHistory->currentIndex(), 0);
    EXPECT_FALSE(app().deselectTabForSystemHistory->isHidden());
    EXPECT_TRUE(app().systemHistoryCleanButton->isEnabled());
    EXPECT_TRUE(overlayShown());
    EXPECT_EQ(app().cleantabview->currentIndex(), 6);
    EXPECT_EQ(ui::imageName(app().systemHistoryCleanImageView), "PC History_90x90.png");
}

// Places has 2 entries, but neither main item has any, so there is nothing for the select control
// to tick. The page still opens with the control hidden, and closing has to show it again for the
// next opening.
TEST_F(SystemHistoryClean, NoMainItemsHidesTheSelectControlUntilThePageCloses)
{
    present(results({{"System History Count", "2"}, {"RecPlaces Count", "2"}}));
    app().cleanSystemHistoryFiles(nullptr);
    EXPECT_TRUE(overlayShown());
    EXPECT_TRUE(app().deselectTabForSystemHistory->isHidden());
    app().closeTab(nullptr);
    EXPECT_FALSE(app().deselectTabForSystemHistory->isHidden());
}

TEST_F(SystemHistoryClean, SelectControlAlternates)
{
    present(results({{"System History Count", "4"}, {"RecApps Count", "4"}}));
    app().cleanSystemHistoryFiles(nullptr);
    QObject control;
    // Opening does not tick places, so it is ticked by hand to show that deselecting clears it
    // along with the main items.
    app().recPlacesCheckButton->setChecked(true);
    app().deselectAllSystemHistoryCleanCheckButtons(&control);
    for (QAbstractButton *b : items())
        EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
    EXPECT_EQ(text(app().deselectSysHistf), "Select All");
    EXPECT_FALSE(app().systemHistoryCleanButton->isEnabled());
    EXPECT_EQ(app().deselectTabForSystemHistory->currentIndex(), 1);

    // The second click ticks recent apps again, which has a count of 4, and restores the caption
    // and the clean button.
    app().deselectAllSystemHistoryCleanCheckButtons(&control);
    EXPECT_TRUE(app().recAppsCheckButton->isChecked());
    EXPECT_EQ(text(app().deselectSysHistf), "Deselect All");
    EXPECT_TRUE(app().systemHistoryCleanButton->isEnabled());

    // The item buttons move the page and the count, not the caption or the clean button.
    app().recAppsCheckButton->setChecked(false);
    app().recAppsCheckButtonPressed(app().recAppsCheckButton);
    EXPECT_EQ(app().deselectTabForSystemHistory->currentIndex(), 1);
    EXPECT_EQ(app().deselectsyshisclickcount(), 0);
    EXPECT_EQ(text(app().deselectSysHistf), "Deselect All");
    EXPECT_TRUE(app().systemHistoryCleanButton->isEnabled());
}

// Places and servers go along only when ticked, and only when a main item has something.
struct RequestCase
{
    // GoogleTest finds this friend by argument-dependent lookup and prints the name of a failing
    // case instead of its bytes.
    friend void PrintTo(const RequestCase &c, std::ostream *os) { *os << c.name; }
    const char *name;
    // Counts of the two main items as result strings; those of places and servers are the same in
    // each case.
    const char *apps, *docs;
    bool tickApps, tickPlaces, tickServers;
    // Compared as a list, so the order of the requests matters as well as their names.
    QStringList expected;
};

class SystemHistoryRequests : public SystemHistoryClean, public ::testing::WithParamInterface<RequestCase>
{
};

TEST_P(SystemHistoryRequests, FollowTheTicksAndTheMainCounts)
{
    const RequestCase &c = GetParam();
    // The total of 9 is the same in each case and does not equal the sum of the item counts, for
    // example 4 + 0 + 2 + 1 = 7. The expected requests follow from the ticks and the main counts.
    present(results({{"System History Count", "9"},
                     {"RecApps Count", c.apps},
                     {"RecDocs Count", c.docs},
                     {"RecPlaces Count", "2"},
                     {"RecServerList Count", "1"}}));
    app().cleanSystemHistoryFiles(nullptr);
    // The ticks are set after opening, because opening sets some of these boxes itself and would
    // overwrite them.
    app().recAppsCheckButton->setChecked(c.tickApps);
    app().recDocsCheckButton->setChecked(false);
    app().recPlacesCheckButton->setChecked(c.tickPlaces);
    app().recServerListCheckButton->setChecked(c.tickServers);
    app().performSystemHistoryClean(nullptr);
    EXPECT_EQ(posted(), c.expected);
    // The overlay closes as soon as something was posted, without waiting for an answer. With
    // nothing to request it stays open.
    EXPECT_EQ(overlayShown(), c.expected.isEmpty());
}

// OnlyServersTicked posts its request though no main item is ticked, because the main counts of 4
// and 3 are enough. NoMainCounts posts nothing although places and servers are ticked and have
// entries, because both main counts are 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, SystemHistoryRequests,
    ::testing::Values(
        RequestCase{"AppsAndPlaces",
                    "4",
                    "0",
                    true,
                    true,
                    false,
                    {"Recent Apps Clean Notification", "Recent Places Clean Notification"}},
        RequestCase{
            "OnlyServersTicked", "4", "3", false, false, true, {"Recent Server List Clean Notification"}},
        RequestCase{"NoMainCounts", "0", "0", false, true, true, {}},
        RequestCase{"NothingTicked", "4", "0", false, false, false, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// The overlay is gone before the first answer arrives, so completions must update the total
// without an open page.
TEST_F(SystemHistoryClean, CompletionsAfterTheOverlayClosedUpdateTheTotal)
{
    present(results({{"System History Count", "6"}, {"RecApps Count", "4"}, {"RecPlaces Count", "2"}}));
    app().cleanSystemHistoryFiles(nullptr);
    app().recPlacesCheckButton->setChecked(true);
    app().performSystemHistoryClean(nullptr);
    EXPECT_EQ(posted(), QStringList({"Recent Apps Clean Notification", "Recent Places Clean Notification"}));
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(text(app().systemHistoryCleanProgresstf), "Select & Clean"); // put back by the closing
    EXPECT_EQ(text(app().cancelsystemhistorycleantf), "Clean");
    EXPECT_EQ(ui::imageName(app().systemHistoryCleanImageView), "Animation.gif");

    // Places answers first although it was requested second: 6 - 2 = 4 is left, then the apps
    // bring it to 4 - 4 = 0. The image appears only at 0.
    complete("Recent Places Clean Notification", "RecPlacesCleanCompleted");
    EXPECT_EQ(text(app().SystemHistoryFilestf), "4");
    EXPECT_TRUE(app().systemHistoryImage->isHidden());
    complete("Recent Apps Clean Notification", "RecAppsCleanCompleted");
    EXPECT_EQ(text(app().SystemHistoryFilestf), "0");
    EXPECT_FALSE(app().systemHistoryImage->isHidden());
    for (QLabel *count : {app().recappscounttf, app().recplacescounttf}) {
        EXPECT_EQ(text(count), "Cleaned");
        EXPECT_EQ(color(count), ui::cleanGreen());
    }
}
