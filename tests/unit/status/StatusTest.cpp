// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/AppFixture.h"

#include "widgets/PieChart.h"
#include "widgets/Widgets.h"
#include "logic/StatusLogic.h"
#include "status/StatusFeature.h"

#include "platform/HostStatistics.h"
#include "platform/SizeText.h"

#include <QLabel>
#include <QStackedWidget>

#include <gtest/gtest.h>

using namespace platform;

// Checks the status figures at three levels: formatting of byte counts, the percentage arithmetic,
// and the pages of a launched application. The page tests plant the word "stale" in a field and
// advance the fixture's scheduler, so a changed text proves that a refresh ran and an unchanged
// one that none did. Counting pending timers shows that refreshes do not pile up. The last test
// feeds written meminfo files through the host reader into the same logic.
TEST(SizeText, UnitBoundaries)
{
    // Memory sizes divide by 1024. The unit is chosen before rounding, so 1048575 bytes, 1023.999
    // KB, read "1024.00 KB" rather than "1.00 MB". GB is the largest unit here: 3 << 40 bytes give
    // 3072 GB.
    const QList<QPair<quint64, QString>> memory{{0, "0.00 KB"},          {1536, "1.50 KB"},
                                                {1048575, "1024.00 KB"}, {1048576, "1.00 MB"},
                                                {1073741824, "1.00 GB"}, {3ULL << 40, "3072.00 GB"}};
    for (const auto &[bytes, text] : memory)
        EXPECT_EQ(sizetext::memory(bytes), text) << bytes;
    // Drive sizes divide by 1000 instead, with the same choice of unit before rounding: 999999
    // bytes are 999.999 KB and print as "1000.00 KB". A single byte is 0.001 KB and prints as
    // zero.
    const QList<QPair<quint64, QString>> drive{{0, "0.00 KB"},          {999999, "1000.00 KB"},
                                               {1000000, "1.00 MB"},    {999999999, "1000.00 MB"},
                                               {1000000000, "1.00 GB"}, {1, "0.00 KB"}};
    for (const auto &[bytes, text] : drive)
        EXPECT_EQ(sizetext::drive(bytes), text) << bytes;
}

TEST(StatusLogic, MemoryPercentAndItsWarningText)
{
    struct Case
    {
        quint64 free, total;
        int percent;
        QString shown;
    };
    // Fractions go up: 32 free of 256 is 87.5 % used and gives 88, 250 free is 2.34 % and gives 3.
    // The result stops at 99, even with nothing free.
    for (const Case &c : {Case{64, 256, 75, "75"}, Case{32, 256, 88, "88"}, Case{128, 256, 50, "50"},
                          Case{250, 256, 3, "3"}, Case{1, 256, 99, "99"}, Case{0, 256, 99, "99"}}) {
        EXPECT_EQ(logic::memoryUsedPercent(c.free, c.total), c.percent) << c.free;
        EXPECT_EQ(logic::memoryWarningText(c.percent), c.shown) << c.free;
    }
}

TEST(StatusLogic, DrivePercentHasTwoDigits)
{
    EXPECT_EQ(logic::driveUsedPercentText(25, 100), "75");
    // One sixteenth used is 6.25 %, shown as "06": the fraction is dropped and a zero is put in
    // front, unlike the memory text, which shows a plain "3".
    EXPECT_EQ(logic::driveUsedPercentText(15, 16), "06");
    EXPECT_EQ(logic::driveUsedPercentText(16, 16), "00");
    // A full drive may read 100, with no cap as for memory. A total of zero gives "00" instead of
    // a division by zero.
    EXPECT_EQ(logic::driveUsedPercentText(0, 16), "100");
    EXPECT_EQ(logic::driveUsedPercentText(0, 0), "00");
}

TEST(Status, PagesShowTheMachinesFiguresAndRefreshEveryTwoSeconds)
{
    AppFixture f;
    f.writeEmptyStore();
    f.launch();
    EXPECT_FALSE(ui::text(f.app->freeSpacetf).isEmpty()); // measured once at launch
    // So is the memory: the home page never shows the layout's placeholder as a measurement.
    EXPECT_GT(f.app->status().memoryUsedPercent(), 0);
    EXPECT_EQ(ui::text(f.app->wartf1), QString::number(f.app->status().memoryUsedPercent()));
    // From here the text changes only if a refresh writes it. The launch timer is due 5 seconds
    // after launch, so 4.9 leaves the marker in place and the next 0.1 replaces it.
    ui::setText(f.app->freeMemtf, "stale");
    f.advance(4.9);
    EXPECT_EQ(ui::text(f.app->freeMemtf), "stale");
    f.advance(0.1); // the launch timer
    EXPECT_TRUE(ui::text(f.app->freeMemtf).endsWith(" B") || ui::text(f.app->freeMemtf).endsWith("B"));
    EXPECT_EQ(ui::text(f.app->wartf1), QString::number(f.app->status().memoryUsedPercent()));
    EXPECT_GT(f.app->status().memoryUsedPercent(), 0);

    f.app->systemMemory(nullptr);
    EXPECT_EQ(f.app->cleantabview->currentWidget()->objectName(), "SystemMemory");
    ui::setText(f.app->usedMemtf, "stale");
    f.advance(2.0);
    EXPECT_NE(ui::text(f.app->usedMemtf), "stale");

    f.app->driveUtilization(nullptr);
    EXPECT_EQ(f.app->cleantabview->currentWidget()->objectName(), "DriveUtilization");
    ui::setText(f.app->warValuetf2, "stale");
    f.advance(2.0);
    // The percentage is padded to two digits, so even a nearly empty drive gives at least two
    // characters.
    EXPECT_GE(ui::text(f.app->warValuetf2).size(), 2);
    EXPECT_NE(ui::text(f.app->warValuetf2), "stale");
}

TEST(Status, EachPageKeepsOneRefreshWhileItIsShown)
{
    AppFixture f;
    f.writeEmptyStore();
    f.launch();
    f.advance(10);
    // The baseline is taken 10 seconds in, past the 5 second launch timer, so that a timer ending
    // on its own cannot hide an extra refresh.
    const int idle = f.scheduler.pendingCount();
    // Visiting the pages again and again adds one refresh at most.
    for (int visit = 0; visit < 5; ++visit) {
        f.app->systemMemory(nullptr);
        f.advance(2.0);
        f.app->driveUtilization(nullptr);
        f.advance(2.0);
    }
    // The loop ends on the drive page, so one refresh remains for that page; the memory page's has
    // gone.
    EXPECT_EQ(f.scheduler.pendingCount(), idle + 1);

    // Another page: the drive figures are no longer refreshed.
    f.app->settings(nullptr);
    ui::setText(f.app->warValuetf2, "stale");
    f.advance(4.0);
    EXPECT_EQ(ui::text(f.app->warValuetf2), "stale");
    EXPECT_EQ(f.scheduler.pendingCount(), idle);

    // A closed overlay stops the memory page's refresh (the memory warning keeps its own timer).
    f.app->systemMemory(nullptr);
    EXPECT_EQ(f.scheduler.pendingCount(), idle + 1);
    f.app->closeTab(nullptr);
    f.advance(4.0);
    EXPECT_EQ(f.scheduler.pendingCount(), idle);
}

TEST(Status, MemoryToolIsLaunchedWithoutActivation)
{
    AppFixture f;
    f.writeEmptyStore();
    f.launch();
    // Drops whatever launch itself recorded, so the size below counts this one action.
    f.workspace.launches.clear();
    f.app->optimizeSystemMemory(nullptr);
    ASSERT_EQ(f.workspace.launches.size(), 1);
    EXPECT_EQ(f.workspace.launches.first().bundlePath,
              f.suiteFolder() + "/Kalu TAVI.app/Contents/MacOS/Kalu RAM Booster2.app");
    EXPECT_EQ(f.workspace.launches.first().options, 512);
}

// Memory in use is what is not available: the page cache the kernel gives back on demand is not counted as
// used (24.7 GB, 19.7 GB of it available, is 21 % in use, not the 98 % MemFree alone would say).
TEST(StatusLogic, MemoryInUseIsWhatIsNotAvailable)
{
    TempHome home;
    const QString meminfo = home.write("meminfo", "MemTotal:       25899604 kB\n"
                                                  "MemFree:          524288 kB\n"
                                                  "MemAvailable:   20656996 kB\n"
                                                  "Buffers:          204800 kB\n"
                                                  "Cached:         18000000 kB\n"
                                                  "Active:          9000000 kB\n"
                                                  "Inactive:       12000000 kB\n");
    // The reader can come back without a result, hence the assertion before it is dereferenced.
    const auto stats = host::memory(meminfo);
    ASSERT_TRUE(stats);
    const logic::MemoryFigures figures = logic::memoryFigures(*stats);
    // Used is 25899604 - 20656996 = 5242608 kB, or 20.24 % of the total, which goes up to 21.
    EXPECT_EQ(figures.usedPercent, 21);
    EXPECT_NEAR(figures.availableFraction, 20656996.0 / 25899604.0, 1e-3);
    EXPECT_EQ(sizetext::memory(figures.availableBytes), "19.70 GB");
    EXPECT_EQ(sizetext::memory(figures.usedBytes), "5.00 GB");

    // A kernel without MemAvailable: free memory, buffers and the page cache.
    const auto old =
        host::memory(home.write("meminfo-old", "MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 100 kB\n"
                                               "Cached: 300 kB\nActive: 400 kB\nInactive: 300 kB\n"));
    ASSERT_TRUE(old);
    // 100 + 100 + 300 = 500 of 1000 kB count as available, leaving 50 % in use; the Active and
    // Inactive lines do not enter the sum.
    EXPECT_EQ(logic::memoryFigures(*old).usedPercent, 50);
}
