// SPDX-License-Identifier: GPL-3.0-or-later
// The engine tells how far a clean is: its core calls back at each item and counts the entries removed, and
// the bus service posts them on its clock at most four times a second, only when they changed.
#include "EngineFixture.h"

#include "engine/daemon/Progress.h"
#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"

#include <gtest/gtest.h>

using engine::Item;

namespace {

struct Posted
{
    QString request, item, done;
    bool operator==(const Posted &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Posted &p)
{
    return os << p.request.toStdString() << "/" << p.item.toStdString() << "/" << p.done.toStdString();
}

class CleanProgressTest : public ::testing::Test
{
protected:
    std::vector<Posted> posted() const
    {
        std::vector<Posted> out;
        for (const auto &post : bus.posts()) {
            EXPECT_EQ(post.notification.name, "Clean Progress Notification");
            EXPECT_EQ(post.notification.object, "CleanProgress");
            const QVariantMap &info = post.notification.userInfo;
            EXPECT_EQ(info.value("name"), "John Doe"); // the fixed entries come too
            out.push_back({info.value("request").toString(), info.value("item").toString(),
                           info.value("done").toString()});
        }
        return out;
    }

    platform::VirtualScheduler clock;
    platform::InProcessNotificationCenter bus{clock};
    CleanProgress progress{bus, clock};
};

} // namespace

TEST_F(CleanProgressTest, PostsWhatChangedAtMostEveryQuarterSecondAndNothingAfterTheEnd)
{
    progress.started("Junk Clean Notification");
    progress.watch();
    clock.advance(0.3);
    EXPECT_TRUE(posted().empty()); // no item yet

    // An item that starts is told at once, also when it ends before the next tick.
    progress.itemStarted(Item::Junk);
    progress.nudge();
    ASSERT_EQ(posted(), (std::vector<Posted>{{"Junk Clean Notification", "junk", "0"}}));
    progress.counter += 100;
    clock.advance(0.25); // the tick at 0.5 s comes too soon after the post at 0.3 s
    EXPECT_EQ(posted().size(), 1u);
    clock.advance(0.25); // the one at 0.75 s tells the change
    ASSERT_EQ(posted().size(), 2u);
    EXPECT_EQ(posted().back(), (Posted{"Junk Clean Notification", "junk", "100"}));

    clock.advance(1.0); // nothing changed: nothing posted
    EXPECT_EQ(posted().size(), 2u);

    // Two changes within every quarter second, for two seconds: one post a tick, never more.
    for (int i = 0; i < 8; ++i) {
        progress.counter += 10;
        clock.advance(0.1);
        progress.counter += 10;
        clock.advance(0.15);
    }
    const auto busy = posted();
    EXPECT_EQ(busy.size(), 2u + 8u);
    EXPECT_EQ(busy[2], (Posted{"Junk Clean Notification", "junk", "120"}));
    EXPECT_EQ(busy.back(), (Posted{"Junk Clean Notification", "junk", "260"}));

    // The next item counts from zero; told at the next tick, a quarter second after the last post.
    progress.itemStarted(Item::Trash);
    progress.nudge();
    EXPECT_EQ(posted().size(), busy.size());
    progress.counter += 3;
    clock.advance(0.25);
    EXPECT_EQ(posted().back(), (Posted{"Junk Clean Notification", "trash", "3"}));

    const size_t before = posted().size();
    progress.ended();
    progress.counter += 7;
    clock.advance(2.0);
    EXPECT_EQ(posted().size(), before);
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(CleanProgressTest, EachCleanIsToldUnderItsOwnRequest)
{
    for (const char *request : {"Plugin Notification", "Internet CacheClean Notification"}) {
        progress.started(request);
        progress.watch();
        progress.itemStarted(Item::Cache);
        progress.counter += 2;
        clock.advance(0.25);
        progress.ended();
        clock.advance(0.5);
    }
    EXPECT_EQ(posted(), (std::vector<Posted>{{"Plugin Notification", "cache", "2"},
                                             {"Internet CacheClean Notification", "cache", "2"}}));
}

TEST(EngineCleanHooks, EachItemIsAnnouncedBeforeItsEntriesAreCounted)
{
    EngineFixture f;
    for (int i = 0; i < 30; ++i)
        f.file(QStringLiteral(".cache/app/%1").arg(i));
    f.file(".local/share/Trash/files/old.txt");
    f.home.write(".local/share/Trash/info/old.txt.trashinfo",
                 "[Trash Info]\nPath=/old.txt\nDeletionDate=2024-01-01T00:00:00\n");
    std::atomic<qint64> counter{0};
    std::vector<std::pair<Item, qint64>> started;
    engine::RunControl control;
    control.progress = &counter;
    control.itemStarted = [&](Item item) { started.emplace_back(item, counter.load()); };
    const auto results = f.engine().clean({Item::Junk, Item::Trash, Item::Cookies}, control);
    ASSERT_EQ(started.size(), 3u);
    EXPECT_EQ(started[0], std::make_pair(Item::Junk, qint64(0)));
    EXPECT_EQ(started[1], std::make_pair(Item::Trash, qint64(30))); // junk's 30 files were counted first
    EXPECT_EQ(started[2].first, Item::Cookies);
    EXPECT_EQ(results.value(Item::Junk).count, 30);
    EXPECT_GE(counter.load(), 30);
}
