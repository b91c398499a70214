// SPDX-License-Identifier: GPL-3.0-or-later
#include "clean/HistoryItemsClean.h"
#include "Session.h"
#include "widgets/Widgets.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace {

using Item = HistoryItemsClean::Item;

// The system history page on its own: widgets of its own, the engine as a record of what was asked.
struct HistoryPage
{
    // Wires the page to this struct's own widgets and records what its hooks are asked, so a test
    // can read both without an engine. The hooks capture this and the controls are raw pointers to
    // members, so a HistoryPage must stay where it was built.
    HistoryPage()
    {
        HistoryItemsClean::Controls c;
        c.result = &result;
        c.homeImage = &homeImage;
        c.image = &image;
        c.progress = &progress;
        c.working = &working;
        c.label = &label;
        for (int i = 0; i < HistoryItemsClean::itemCount; ++i) {
            c.ticks[i] = &ticks[i];
            c.counts[i] = &counts[i];
        }
        c.selectAllTab = &selectAllTab;
        c.selectAllCaption = &selectAllCaption;
        c.clean = &clean;
        HistoryItemsClean::Hooks hooks{
            {[](Category) {}, [] {}, [] {}, [] {},
             [](CleanProgressView *, const QStringList &, const QStringList &) {}, [](CleanProgressView *) {},
             [](CleanProgressView *) {}},
            [](Item) {},
            [this](Item item) { posted.push_back(item); },
            [this] { ++waitsEnded; },
            [](const QString &) { return QStringLiteral("1"); },
        };
        page = std::make_unique<HistoryItemsClean>(c, std::move(hooks), session);
    }

    QLabel result, homeImage, image, progress, working;
    QPushButton label, selectAllCaption, clean;
    QCheckBox ticks[HistoryItemsClean::itemCount];
    QLabel counts[HistoryItemsClean::itemCount];
    QStackedWidget selectAllTab;
    Session session;
    // Requests in the order they were posted. It is not cleared between cleans, so a second
    // start() appends to the first one's entries.
    std::vector<Item> posted;
    int waitsEnded = 0;
    // Declared last so that it is destroyed first, while the widgets and the session it was given
    // still exist.
    std::unique_ptr<HistoryItemsClean> page;
};

} // namespace

TEST(HistoryItemsClean, AfterTheEngineWentAwayTheNextCleanEndsItsWaitWithItsOwnLastAnswer)
{
    HistoryPage p;
    ui::setText(&p.counts[int(Item::RecentApps)], QStringLiteral("3"));
    ui::setText(&p.counts[int(Item::RecentDocs)], QStringLiteral("2"));
    ui::setText(&p.counts[int(Item::RecentPlaces)], QStringLiteral("0"));
    ui::setText(&p.counts[int(Item::RecentServers)], QStringLiteral("0"));
    ui::setChecked(&p.ticks[int(Item::RecentApps)], true);
    ui::setChecked(&p.ticks[int(Item::RecentDocs)], true);
    // The total matches the labels, 3 + 2 + 0 + 0 = 5. Answers are taken off this number.
    p.session.systemHistoryLeft = 5;

    p.page->start();
    EXPECT_EQ(p.posted, (std::vector<Item>{Item::RecentApps, Item::RecentDocs}));
    p.page->abandon(); // the engine went away with both answers outstanding

    // A late answer of the abandoned clean still lowers the count, and ends no wait.
    p.page->itemCleaned(Item::RecentApps);
    // Recent apps held 3 of the 5, so 2 remain.
    EXPECT_EQ(ui::text(&p.result), "2");
    EXPECT_EQ(p.waitsEnded, 0);

    p.page->start();
    // Two requests from the first clean plus two from the second. An ASSERT stops the test here,
    // since the answers below make sense only if both items were asked for again.
    ASSERT_EQ(p.posted.size(), 4u);
    p.page->itemCleaned(Item::RecentApps);
    // The second clean still waits for the documents. The answer that came after abandon() must
    // not count towards this wait, or it would end here, one answer early.
    EXPECT_EQ(p.waitsEnded, 0);
    p.page->itemCleaned(Item::RecentDocs);
    EXPECT_EQ(p.waitsEnded, 1);
    // The documents take off the last 2. The second answer for the apps has not taken another 3.
    EXPECT_EQ(ui::text(&p.result), "0");
    EXPECT_FALSE(p.homeImage.isHidden());
}
