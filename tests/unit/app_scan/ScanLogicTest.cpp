// SPDX-License-Identifier: GPL-3.0-or-later
#include "logic/ScanLogic.h"

#include <gtest/gtest.h>

#include <limits>

#include <functional>

using namespace logic;

namespace {

// Every result "0", nothing ticked, recent counts "5".
SelectionView cleanView()
{
    SelectionView v;
    v.results.fill(QStringLiteral("0"));
    // The recent counts must differ from "0" here, because with both at "0" a system history count
    // is treated as nothing to do. The last two rows of the table test that rule.
    v.recApps = v.recDocs = QStringLiteral("5");
    return v;
}

} // namespace

TEST(SelectionPredicates, Table)
{
    struct Case
    {
        const char *what;
        std::function<void(SelectionView &)> change;
        // Expected from allValuesZeroOrSkipped(), which looks at the results and pays no attention
        // to the ticks: unticked work already makes it false.
        bool zeroOrSkipped;
        // Expected from allValuesZeroOrSkippedWithCB(), which counts work in ticked categories. A
        // ticked extension box makes it false even at a count of 0.
        bool zeroOrSkippedWithCB;
    };
    const Case cases[] = {
        {"all zero, all ticked but extension",
         [](SelectionView &v) {
             v.ticked.fill(true);
             // Cleared after the fill, since leaving it ticked would turn this row into the next
             // one.
             v.ticked[ExtensionIssues] = false;
         },
         true, true},
        {"all zero, extension ticked", [](SelectionView &v) { v.ticked.fill(true); }, true, false},
        {"skipped counts as nothing to do",
         [](SelectionView &v) {
             v.results[TrashFiles] = "skipped";
             v.ticked[TrashFiles] = true;
         },
         true, true},
        {"Skipped with a capital is work", [](SelectionView &v) { v.results[TrashFiles] = "Skipped"; }, false,
         true},
        {"00 is not zero", [](SelectionView &v) { v.results[InternetIssues] = "00"; }, false, true},
        {"unticked work", [](SelectionView &v) { v.results[JunkFiles] = "12.00 MB"; }, false, true},
        {"ticked work",
         [](SelectionView &v) {
             v.results[JunkFiles] = "12.00 MB";
             v.ticked[JunkFiles] = true;
         },
         false, false},
        {"extension count never counts", [](SelectionView &v) { v.results[ExtensionIssues] = "9"; }, true,
         true},
        {"only binary ticked with a count",
         [](SelectionView &v) {
             v.results[BinaryCutter] = "4";
             v.ticked[BinaryCutter] = true;
         },
         false, false},
        {"history with recent counts zero",
         [](SelectionView &v) {
             v.results[SystemHistory] = "7";
             v.ticked[SystemHistory] = true;
             v.recApps = v.recDocs = "0";
         },
         true, true},
        {"history with recent apps left",
         [](SelectionView &v) {
             v.results[SystemHistory] = "7";
             v.ticked[SystemHistory] = true;
             // recApps keeps the "5" of cleanView(), and that is enough for the history count of 7
             // to be work again. In the row above both are "0" and the same 7 is ignored.
             v.recDocs = "0";
         },
         false, false},
    };
    for (const Case &c : cases) {
        // Each row starts from a fresh view, so a change made by one row cannot leak into the
        // next.
        SelectionView v = cleanView();
        c.change(v);
        EXPECT_EQ(allValuesZeroOrSkipped(v), c.zeroOrSkipped) << c.what;
        EXPECT_EQ(allValuesZeroOrSkippedWithCB(v), c.zeroOrSkippedWithCB) << c.what;
    }
}

TEST(SelectionPredicates, NothingSelectedTellsTheTruthEachTime)
{
    // The empty braces set each element to false; without them the array would start with
    // undefined values.
    std::array<bool, CategoryCount> boxes{};
    EXPECT_TRUE(nothingSelected(boxes));
    boxes[BinaryCutter] = true;
    EXPECT_FALSE(nothingSelected(boxes));
}

TEST(ResultTexts, ZeroRules)
{
    // The rule compares whole texts and does not parse numbers: "0.00 KB" is zero, yet "0.00 MB"
    // and "00" are not, and a trailing space is enough to make "0 " count as work.
    EXPECT_TRUE(isZeroJunkSize("0.00 KB"));
    EXPECT_TRUE(isZeroJunkSize("0"));
    EXPECT_FALSE(isZeroJunkSize("0.00 MB"));
    EXPECT_FALSE(isZeroJunkSize("00"));
    EXPECT_TRUE(hasNothingToDo("skipped"));
    EXPECT_FALSE(hasNothingToDo("0 "));
}

TEST(IssueTotal, SumsAndNeverWraps)
{
    // The first five arguments are added and the last two subtracted: 21 - 1 - 1 = 19.
    EXPECT_EQ(issueTotal(3, 2, 7, 5, 4, 1, 1), 19u);
    EXPECT_EQ(issueTotal(0, 0, 0, 0, 0, 2, 1), 0u); // not 18446744073709551613
    EXPECT_EQ(issuesFixedText(issueTotal(0, 0, 0, 0, 0, 1, 0)), "0 Issues Fixed");
    // 19 - 12 = 7, while 5 - 12 would be negative and gives 0.
    EXPECT_EQ(reducedTotal(19, 12), 7u);
    EXPECT_EQ(reducedTotal(5, 12), 0u);
    EXPECT_EQ(reducedTotal(5, 0), 5u);
}

TEST(IssueTotal, CountsSaturateAtTheirRange)
{
    EXPECT_EQ(logic::saturatedCount(42), 42);
    EXPECT_EQ(logic::saturatedCount(-7), -7);
    EXPECT_EQ(logic::saturatedCount(5000000000LL), std::numeric_limits<int>::max());
    EXPECT_EQ(logic::saturatedCount(-5000000000LL), std::numeric_limits<int>::min());
    EXPECT_EQ(logic::saturatedCount(std::numeric_limits<long long>::max()), std::numeric_limits<int>::max());
}

TEST(ProgressSteps, TextsAndDelays)
{
    const auto &s = progressSteps();
    EXPECT_EQ(s[0].current, "Junk Files");
    EXPECT_EQ(s[5].current, "Binary Cutter");
    // The same category is named "Binary Cutter Files" when announced as next and "Binary Cutter"
    // while it is current, so neither text can be derived from the other.
    EXPECT_EQ(s[4].next, "Binary Cutter Files");
    // After the last step no category is left, so its prefix differs from the "Next To Scan :"
    // shown in the earlier steps.
    EXPECT_EQ(s[6].nextPrefix, "Next : ");
    EXPECT_EQ(s[6].next, "Finishing Scan");
    EXPECT_DOUBLE_EQ(s[6].delay - s[5].delay, 0.8);
    EXPECT_EQ(currentScanPrefix(), "Currently Scanning : ");
}

// The division is on integers, 960 / 9 = 106 with the rest dropped, so the top edge is at 1080 -
// 106 - 120 = 854 and the left edge at 1920 - 300 = 1620.
TEST(PopUpPlacement, RightEdgeNinthAboveBottom)
{
    // Screen 1920x1080, pop-up 300x120: lower edge (1080-120)/9 = 106 above the bottom.
    EXPECT_EQ(popUpTopLeft({1920, 1080}, {300, 120}), QPoint(1620, 1080 - 106 - 120));
}
