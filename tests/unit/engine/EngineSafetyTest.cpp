// Each safety rule of the walker and the cleaner, with a fixture that would show its breach.
#include "EngineFixture.h"

#include <QDir>

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cstdio>

using engine::Item;

namespace {

struct Mount
{
    QString point;
    bool mounted = false;
    Mount(const QString &source, const QString &target, const char *type, unsigned long flags) : point(target)
    {
        mounted = ::mount(QFile::encodeName(source).constData(), QFile::encodeName(target).constData(), type,
                          flags, nullptr) == 0;
    }
    ~Mount()
    {
        if (mounted)
            umount2(QFile::encodeName(point).constData(), MNT_DETACH);
    }
};

} // namespace

TEST(EngineSafety, LinkToOutsideIsRemovedAsALinkAndItsTargetSurvives)
{
    EngineFixture f;
    f.file("outside/precious.txt");
    f.file("outside/folder/deep.txt");
    f.file(".cache/app/data.bin");
    f.symlink(f.path("outside"), ".cache/app/to-folder");
    f.symlink(f.path("outside/precious.txt"), ".cache/app/to-file");

    const engine::ScanResult scan = f.scan();
    EXPECT_EQ(scan.count(Item::Junk), 3); // the file and two links, nothing behind them

    const engine::ItemResult cleaned = f.clean(Item::Junk);
    EXPECT_EQ(cleaned.count, 3);
    EXPECT_FALSE(f.exists(".cache/app/to-folder"));
    EXPECT_FALSE(f.exists(".cache/app/to-file"));
    EXPECT_TRUE(f.exists("outside/precious.txt"));
    EXPECT_TRUE(f.exists("outside/folder/deep.txt"));
    EXPECT_TRUE(f.exists(".cache")); // the target folder itself stays
}

TEST(EngineSafety, TargetFolderThatIsALinkIsNotFollowed)
{
    EngineFixture f;
    f.file("outside/Cache/precious.txt");
    f.dir(".config/SomeApp");
    f.symlink(f.path("outside/Cache"), ".config/SomeApp/Cache");

    EXPECT_EQ(f.scan().count(Item::AppJunk), 0);
    f.clean(Item::AppJunk);
    EXPECT_TRUE(f.exists("outside/Cache/precious.txt"));
}

TEST(EngineSafety, HardLinksCountOnceWithinAndAcrossItems)
{
    EngineFixture f;
    const QString original = f.file(".cache/a/original", 5000);
    for (const char *link : {".cache/b/second", ".config/Code/Cache/third"}) {
        f.dir(QFileInfo(f.path(link)).path());
        ASSERT_EQ(
            ::link(QFile::encodeName(original).constData(), QFile::encodeName(f.path(link)).constData()), 0);
    }
    const qint64 bytes = f.blocks(".cache/a/original");

    const engine::ScanResult scan = f.scan();
    EXPECT_EQ(scan.count(Item::Junk) + scan.count(Item::AppJunk), 1);
    EXPECT_EQ(scan.count(Item::Junk), 1); // junk comes first
    EXPECT_EQ(scan.items.value(Item::Junk).bytes, bytes);

    const auto cleaned = f.engine().clean({Item::Junk, Item::AppJunk});
    EXPECT_EQ(cleaned.value(Item::Junk).count, 1);
    EXPECT_EQ(cleaned.value(Item::Junk).bytes, bytes);
    EXPECT_EQ(cleaned.value(Item::AppJunk).count, 0);
    EXPECT_FALSE(f.exists(".config/Code/Cache/third")); // every link goes, the file is counted once
}

// A file linked into two items counts under the first in scan order; cleaning only the later item
// leaves it, as the preview showed it under the other.
TEST(EngineSafety, HardLinkCountedUnderAnotherItemSurvivesACleanOfTheLaterOne)
{
    const struct
    {
        const char *counted, *later, *plain;
        Item item;
    } cases[] = {
        {".cache/a/original", ".config/Code/Cache/linked", ".config/Code/Cache/plain", Item::AppJunk},
        {".config/Code/Cache/original", ".cache/chromium/Default/Cache/linked",
         ".cache/chromium/Default/Cache/plain", Item::Cache},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.later);
        EngineFixture f;
        f.file(".config/chromium/Default/Preferences");
        const QString original = f.file(c.counted, 5000);
        f.file(c.plain);
        ASSERT_EQ(
            ::link(QFile::encodeName(original).constData(), QFile::encodeName(f.path(c.later)).constData()),
            0);
        EXPECT_EQ(f.scan().count(c.item), 1);

        const engine::ItemResult cleaned = f.clean(c.item);
        EXPECT_EQ(cleaned.count, 1);
        EXPECT_FALSE(f.exists(c.plain));
        EXPECT_TRUE(f.exists(c.later));
        EXPECT_TRUE(f.exists(c.counted));
    }
}

TEST(EngineSafety, UnreadableFolderIsSkippedAndCountedNeverFatal)
{
    EngineFixture f;
    f.file(".cache/open/a");
    f.file(".cache/open/b");
    f.file(".cache/locked/hidden");
    ASSERT_EQ(chmod(QFile::encodeName(f.path(".cache/locked")).constData(), 0), 0);

    engine::ScanResult scan;
    engine::ItemResult cleaned;
    withoutPermissionOverride([&] {
        scan = f.scan();
        cleaned = f.clean(Item::Junk);
    });
    chmod(QFile::encodeName(f.path(".cache/locked")).constData(), 0700);

    EXPECT_EQ(scan.count(Item::Junk), 2);
    EXPECT_EQ(scan.items.value(Item::Junk).skippedCount, 1);
    ASSERT_FALSE(scan.items.value(Item::Junk).skipped.isEmpty());
    EXPECT_TRUE(scan.items.value(Item::Junk).skipped.first().contains("locked: permission denied"));
    EXPECT_EQ(cleaned.count, 2);
    EXPECT_EQ(cleaned.skippedCount, 1);
    EXPECT_TRUE(f.exists(".cache/locked/hidden"));
    EXPECT_FALSE(f.exists(".cache/open"));
}

TEST(EngineSafety, FolderSwappedForALinkBeforeItIsOpenedRemovesNothingOutside)
{
    EngineFixture f;
    f.file("outside/precious.txt");
    f.file(".cache/victim/junk.txt");
    f.file(".cache/other.txt");

    engine::RunControl control;
    control.threads = 1;
    control.hook = [&](engine::WalkHookPoint point, int dirfd, const char *name) {
        if (point != engine::WalkHookPoint::BeforeOpen || strcmp(name, "victim") != 0)
            return;
        ASSERT_EQ(renameat(dirfd, "victim", dirfd, "moved"), 0);
        ASSERT_EQ(symlinkat(QFile::encodeName(f.path("outside")).constData(), dirfd, "victim"), 0);
    };
    const engine::ItemResult cleaned = f.clean(Item::Junk, control);
    EXPECT_TRUE(f.exists("outside/precious.txt"));
    EXPECT_TRUE(f.exists(".cache/victim")); // the link put in its place is not the folder that was counted
    EXPECT_FALSE(f.exists(".cache/other.txt"));
    EXPECT_GE(cleaned.skippedCount, 1);
}

TEST(EngineSafety, FolderSwappedWhileItIsBeingEmptiedRemovesNothingOutside)
{
    EngineFixture f;
    f.file("outside/precious.txt");
    f.file(".cache/victim/one.txt");
    f.file(".cache/victim/two.txt");

    bool swapped = false;
    engine::RunControl control;
    control.threads = 1;
    control.hook = [&](engine::WalkHookPoint point, int, const char *) {
        if (point != engine::WalkHookPoint::BeforeUnlink || swapped)
            return;
        swapped = true;
        const QByteArray victim = QFile::encodeName(f.path(".cache/victim"));
        ASSERT_EQ(rename(victim.constData(), QFile::encodeName(f.path(".cache/moved")).constData()), 0);
        ASSERT_EQ(::symlink(QFile::encodeName(f.path("outside")).constData(), victim.constData()), 0);
    };
    f.clean(Item::Junk, control);
    EXPECT_TRUE(swapped);
    EXPECT_TRUE(f.exists("outside/precious.txt"));
    EXPECT_TRUE(f.exists(".cache/victim")); // the link is not removed in place of the folder
}

TEST(EngineSafety, FileReplacedRightBeforeItsRemovalIsLeftAlone)
{
    EngineFixture f;
    f.file(".cache/entry");
    f.file("outside/precious.txt");
    engine::RunControl control;
    control.hook = [&](engine::WalkHookPoint point, int dirfd, const char *name) {
        if (point == engine::WalkHookPoint::BeforeUnlink && strcmp(name, "entry") == 0) {
            unlinkat(dirfd, name, 0);
            symlinkat(QFile::encodeName(f.path("outside/precious.txt")).constData(), dirfd, name);
        }
    };
    const engine::ItemResult cleaned = f.clean(Item::Junk, control);
    EXPECT_EQ(cleaned.count, 0);
    EXPECT_EQ(cleaned.skippedCount, 1);
    EXPECT_TRUE(f.exists(".cache/entry"));
    EXPECT_TRUE(f.exists("outside/precious.txt"));
}

TEST(EngineSafety, MountInsideATargetSurvives)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting needs root";
    EngineFixture f;
    f.file(".cache/plain.txt");
    const QString tmpfsPoint = f.dir(".cache/tmpfs");
    const QString bindPoint = f.dir(".cache/bind");
    f.file("outside/precious.txt");
    Mount tmpfs(QStringLiteral("none"), tmpfsPoint, "tmpfs", 0);
    // A bind mount stays on the same device: only the mount identity tells it apart.
    Mount bind(f.path("outside"), bindPoint, nullptr, MS_BIND);
    ASSERT_TRUE(tmpfs.mounted && bind.mounted);
    f.file(".cache/tmpfs/inside.txt");

    const engine::ScanResult scan = f.scan();
    EXPECT_EQ(scan.count(Item::Junk), 1);
    EXPECT_EQ(scan.items.value(Item::Junk).skippedCount, 2);

    const engine::ItemResult cleaned = f.clean(Item::Junk);
    EXPECT_EQ(cleaned.count, 1);
    EXPECT_EQ(cleaned.skippedCount, 2);
    EXPECT_TRUE(f.exists(".cache/tmpfs/inside.txt"));
    EXPECT_TRUE(f.exists(".cache/bind/precious.txt"));
    EXPECT_TRUE(f.exists("outside/precious.txt"));
}

// A file system mounted on a trash item itself (not below it) is not the trash's: emptying leaves it whole.
TEST(EngineSafety, MountOnATrashItemSurvives)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting needs root";
    EngineFixture f;
    const QString trash = f.home.dataHome() + "/Trash";
    f.file(trash + "/files/plain.txt");
    const QString tmpfsPoint = f.dir(trash + "/files/tmpfs");
    const QString bindPoint = f.dir(trash + "/files/bind");
    f.file("outside/precious.txt");
    Mount tmpfs(QStringLiteral("none"), tmpfsPoint, "tmpfs", 0);
    Mount bind(f.path("outside"), bindPoint, nullptr, MS_BIND);
    ASSERT_TRUE(tmpfs.mounted && bind.mounted);
    f.home.write(tmpfsPoint + "/inside.txt", "x");

    const engine::ItemResult cleaned = f.clean(Item::Trash);
    EXPECT_EQ(cleaned.count, 1);
    EXPECT_EQ(cleaned.skippedCount, 2);
    EXPECT_FALSE(f.exists(trash + "/files/plain.txt"));
    EXPECT_TRUE(f.exists(tmpfsPoint + "/inside.txt"));
    EXPECT_TRUE(f.exists(bindPoint + "/precious.txt"));
    EXPECT_TRUE(f.exists(f.path("outside/precious.txt")));
}

TEST(EngineSafety, KeepListAndTheFrontEndsDataAreNeverTouched)
{
    EngineFixture f;
    f.file(".cache/ibus/libpinyin/user.db");
    f.file(".cache/JetBrains/IdeaIC/LocalHistory/changes.storageData");
    f.file(".cache/regenerable/x");
    f.env.dataHome = f.path(".cache/data"); // even a data home inside the cache is left alone
    f.file(".cache/data/Kalu Software/Kalu TAVI/plist.plist");

    EXPECT_EQ(f.scan().count(Item::Junk), 1);
    EXPECT_EQ(f.clean(Item::Junk).count, 1);
    EXPECT_TRUE(f.exists(".cache/ibus/libpinyin/user.db"));
    EXPECT_TRUE(f.exists(".cache/JetBrains/IdeaIC/LocalHistory/changes.storageData"));
    EXPECT_TRUE(f.exists(".cache/data/Kalu Software/Kalu TAVI/plist.plist"));
}

TEST(EngineSafety, StopLeavesTheRestInPlace)
{
    EngineFixture f;
    for (int i = 0; i < 50; ++i)
        f.file(QStringLiteral(".cache/many/f%1").arg(i));
    int seen = 0;
    engine::RunControl control;
    control.threads = 1;
    control.stop = [&] { return ++seen > 10; };
    const engine::ItemResult cleaned = f.clean(Item::Junk, control);
    EXPECT_TRUE(cleaned.stopped);
    EXPECT_LE(cleaned.count, 10);
    EXPECT_EQ(QDir(f.path(".cache/many")).entryList(QDir::Files).size(), 50 - cleaned.count);
}
