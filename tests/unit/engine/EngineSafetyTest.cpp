// SPDX-License-Identifier: GPL-3.0-or-later
// Each safety rule of the walker and the cleaner, with a fixture that would show its breach.
#include "EngineFixture.h"

#include "engine/core/Report.h"

#include <QDir>

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cstdio>

using engine::Item;

namespace {

// Ties a mount to a scope, so it is undone even when an ASSERT leaves the test early. The
// constructor does not report failure itself: callers must check mounted before relying on it.
// Declare it after the fixture, because locals are destroyed in reverse order and the mount must
// be gone before the fixture is.
struct Mount
{
    QString point;
    bool mounted = false;
    Mount(const QString &source, const QString &target, const char *type, unsigned long flags) : point(target)
    {
        // A bind mount passes a null type, since the kernel ignores the type when MS_BIND is set.
        // A failure, for instance without the needed privilege, leaves mounted false.
        mounted = ::mount(QFile::encodeName(source).constData(), QFile::encodeName(target).constData(), type,
                          flags, nullptr) == 0;
    }
    ~Mount()
    {
        // The guard keeps a failed mount from detaching something else at that path. MNT_DETACH
        // takes the mount out of the tree even while a file below it is still open, where a plain
        // unmount would fail as busy.
        if (mounted)
            umount2(QFile::encodeName(point).constData(), MNT_DETACH);
    }
};

// A root of one item, for the tables of the root rules.
struct RootCase
{
    // Relative, but the base depends on the table: the fixture's root where rows begin with
    // "home/" or "tmp", the home where rows are handed to f.file or f.path.
    const char *root;
    Item item;
};

} // namespace

TEST(EngineSafety, LinkToOutsideIsRemovedAsALinkAndItsTargetSurvives)
{
    // Relative paths given to the fixture lie below its home, so "outside" is a sibling of .cache:
    // outside the target, yet within reach of a walk that follows links.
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

    // Nothing is counted because the target folder itself is the link. The clean that follows is
    // still needed, since a correct preview does not prove that the removal refuses the link too.
    EXPECT_EQ(f.scan().count(Item::AppJunk), 0);
    f.clean(Item::AppJunk);
    EXPECT_TRUE(f.exists("outside/Cache/precious.txt"));
}

TEST(EngineSafety, HardLinksCountOnceWithinAndAcrossItems)
{
    EngineFixture f;
    const QString original = f.file(".cache/a/original", 5000);
    // Gives one file three names: two in different folders of the junk item and one in the
    // application junk, so counting once is tested both inside an item and between two.
    for (const char *link : {".cache/b/second", ".config/Code/Cache/third"}) {
        // link() does not create parent folders, so they have to exist first.
        f.dir(QFileInfo(f.path(link)).path());
        ASSERT_EQ(
            ::link(QFile::encodeName(original).constData(), QFile::encodeName(f.path(link)).constData()), 0);
    }
    // Read before the clean, while the file still exists. The expected size is what f.blocks
    // gives, not the 5000 passed at creation.
    const qint64 bytes = f.blocks(".cache/a/original");

    const engine::ScanResult scan = f.scan();
    EXPECT_EQ(scan.count(Item::Junk) + scan.count(Item::AppJunk), 1);
    EXPECT_EQ(scan.count(Item::Junk), 1); // junk comes first
    EXPECT_EQ(scan.items.value(Item::Junk).bytes, bytes);

    // Both items go through one call, because the count must be shared between them. Two separate
    // cleans would not show that the later item reports 0 for a file the earlier one has already
    // counted.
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
        // The first two names become hard links to one file: counted lies in the item scanned
        // first, later in the item being cleaned. The third is an independent file beside later,
        // which shows that the clean did run there.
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
        // Must come before the link call: plain shares its folder with later in both rows, so
        // writing it creates the folder that link() needs.
        f.file(c.plain);
        ASSERT_EQ(
            ::link(QFile::encodeName(original).constData(), QFile::encodeName(f.path(c.later)).constData()),
            0);
        // One, not two: the item holds two names, but the linked file already belongs to the item
        // before it, which leaves the plain file.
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
    // Root can read a folder of mode 0, which would make the test meaningless when run as root.
    // Scan and clean therefore both run with that override taken away.
    withoutPermissionOverride([&] {
        scan = f.scan();
        cleaned = f.clean(Item::Junk);
    });
    // Restored before the checks, because looking up .cache/locked/hidden needs search permission
    // on the folder.
    chmod(QFile::encodeName(f.path(".cache/locked")).constData(), 0700);

    // The two files in open count. The locked folder adds one skip, and its content stays unknown
    // and uncounted.
    EXPECT_EQ(scan.count(Item::Junk), 2);
    EXPECT_EQ(scan.items.value(Item::Junk).skippedCount, 1);
    ASSERT_FALSE(scan.items.value(Item::Junk).skipped.isEmpty());
    EXPECT_TRUE(scan.items.value(Item::Junk).skipped.first().contains("locked: permission denied"));
    EXPECT_EQ(cleaned.count, 2);
    EXPECT_EQ(cleaned.skippedCount, 1);
    EXPECT_TRUE(f.exists(".cache/locked/hidden"));
    // An emptied subfolder is removed as well but does not raise the count, which stays at 2 for a
    // and b.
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
    // The hook runs inside the walk, in the gap between seeing an entry and opening it. It gets
    // the parent's descriptor and the entry's name, so the swap happens in exactly the folder
    // being walked.
    control.hook = [&](engine::WalkHookPoint point, int dirfd, const char *name) {
        if (point != engine::WalkHookPoint::BeforeOpen || strcmp(name, "victim") != 0)
            return;
        // An ASSERT inside the lambda returns from the lambda alone. A failed swap is recorded as
        // a test failure, but the clean carries on.
        ASSERT_EQ(renameat(dirfd, "victim", dirfd, "moved"), 0);
        ASSERT_EQ(symlinkat(QFile::encodeName(f.path("outside")).constData(), dirfd, "victim"), 0);
    };
    const engine::ItemResult cleaned = f.clean(Item::Junk, control);
    EXPECT_TRUE(f.exists("outside/precious.txt"));
    EXPECT_TRUE(f.exists(".cache/victim")); // the link put in its place is not the folder that was counted
    EXPECT_FALSE(f.exists(".cache/other.txt"));
    // A lower bound, and no check on .cache/moved: whether a listing already under way shows an
    // entry renamed into it is left open by POSIX.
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
    // Descriptor and name are ignored because the two files in victim are all the cache holds, so
    // the first removal must be one of them.
    control.hook = [&](engine::WalkHookPoint point, int, const char *) {
        if (point != engine::WalkHookPoint::BeforeUnlink || swapped)
            return;
        // Set before the renames, so the second file's removal does not try the swap again.
        swapped = true;
        const QByteArray victim = QFile::encodeName(f.path(".cache/victim"));
        // Uses absolute paths, since the descriptor at this point is the folder that holds the
        // entry, which is victim itself, while the rename has to happen in its parent.
        ASSERT_EQ(rename(victim.constData(), QFile::encodeName(f.path(".cache/moved")).constData()), 0);
        ASSERT_EQ(::symlink(QFile::encodeName(f.path("outside")).constData(), victim.constData()), 0);
    };
    f.clean(Item::Junk, control);
    // Without this check the test would also pass if the hook had never fired and nothing had been
    // swapped.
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
    // The narrowest race: the entry has been judged and is about to be unlinked. The name stays
    // the same but now belongs to a new link, so a removal that trusted the name alone would
    // delete something never counted.
    control.hook = [&](engine::WalkHookPoint point, int dirfd, const char *name) {
        if (point == engine::WalkHookPoint::BeforeUnlink && strcmp(name, "entry") == 0) {
            unlinkat(dirfd, name, 0);
            symlinkat(QFile::encodeName(f.path("outside/precious.txt")).constData(), dirfd, name);
        }
    };
    const engine::ItemResult cleaned = f.clean(Item::Junk, control);
    // The original was unlinked by the hook, not by the cleaner, so it must not be claimed as
    // removed. The replacement shows up as the one skip.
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
    // Stops here if either mount failed. The survival checks below would otherwise look at
    // ordinary folders, which a clean is expected to empty.
    ASSERT_TRUE(tmpfs.mounted && bind.mounted);
    // Written after mounting, so that it lands on the tmpfs. A file written earlier would be
    // hidden underneath it.
    f.file(".cache/tmpfs/inside.txt");

    const engine::ScanResult scan = f.scan();
    EXPECT_EQ(scan.count(Item::Junk), 1);
    // One skip for each mount point. What lies inside them is neither counted nor listed.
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
    // An absolute path this time. The fixture's calls take these as well as paths relative to the
    // home.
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
    // The tmpfs and the bind mount are each a trash item in their own right, so they are skipped
    // one by one while plain.txt beside them is removed.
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
    // Set before the scan, which reads its folders from env. Of the four files in the cache, only
    // .cache/regenerable/x is then left to count.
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
    // A single worker, because the counter in the stop callback is not synchronised. It also keeps
    // the bound below exact.
    control.threads = 1;
    // Answers false ten times and true from the eleventh call on, because seen is raised before
    // the comparison.
    control.stop = [&] { return ++seen > 10; };
    const engine::ItemResult cleaned = f.clean(Item::Junk, control);
    EXPECT_TRUE(cleaned.stopped);
    // Ten calls let the work go on, so at most ten files may go. Fewer is fine, as the callback
    // may also be asked at points where no file is removed.
    EXPECT_LE(cleaned.count, 10);
    // Ties the reported count to the disk: a count of 8, for example, must leave 42 files. A file
    // removed but not counted, or the reverse, breaks the equality.
    EXPECT_EQ(QDir(f.path(".cache/many")).entryList(QDir::Files).size(), 50 - cleaned.count);
}

// The roots themselves: a root that is a link is refused with its target and reported, never followed,
// whatever kind of root it is.
TEST(EngineSafety, RootThatIsALinkIsRefusedAndReported)
{
    const struct
    {
        const char *root; // replaced by a link to outside/
        Item item;
        // Usually the root alone. When the link is a parent of the target, as with
        // home/.config/SomeApp, the line names the target first and then the parent that is the
        // link.
        const char *reported; // the line's start; %1: the fixture's root
    } cases[] = {
        {"home/.cache", Item::Junk, "%1home/.cache: "},
        {"home/.thumbnails", Item::Junk, "%1home/.thumbnails: "},
        {"tmp", Item::Junk, "%1tmp: "},
        {"var/crash", Item::AppJunk, "%1var/crash: "},
        {"home/.config/SomeApp/Cache", Item::AppJunk, "%1home/.config/SomeApp/Cache: "},
        {"home/.config/SomeApp", Item::AppJunk, "%1home/.config/SomeApp/Cache: %1home/.config/SomeApp is "},
        {"home/.local/share/Trash", Item::Trash, "%1home/.local/share/Trash: "},
        {"home/.local/share/Trash/files", Item::Trash, "%1home/.local/share/Trash/files: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.root);
        EngineFixture f;
        f.env.now = time(nullptr) + 3 * 24 * 60 * 60; // every temporary file counts as old
        const QString root = f.home.root() + '/';
        // What lies behind the link: a folder holding what each kind of root would take.
        const QString outside = f.dir(root + "outside");
        for (const char *name : {"precious.txt", "Cache/precious.txt", "files/precious.txt"})
            f.file(outside + '/' + name);
        f.dir(".local/share/Trash/info");
        // Clears whatever the fixture already made there, because a link cannot be created where a
        // folder still stands.
        QDir(root + c.root).removeRecursively();
        const QString behind = outside;
        f.symlink(behind, root + c.root);

        const engine::ScanResult scan = f.scan();
        const engine::ItemResult scanned = scan.items.value(c.item);
        // With the fixture's root at /r, the .cache row expects "/r/home/.cache: a symbolic link
        // to /r/outside, not followed". The list is searched for that whole string, so any change
        // in the wording of the report has to be made here too.
        const QString expected =
            QString::fromUtf8(c.reported).arg(root) + "a symbolic link to " + behind + ", not followed";
        EXPECT_TRUE(scanned.skipped.contains(expected)) << scanned.skipped.join('\n').toStdString();
        // A refused root must not pass for an empty one. The count is 0 in both cases, so clean()
        // is what tells them apart.
        EXPECT_FALSE(scanned.clean());
        EXPECT_EQ(scanned.count, 0);

        const auto results = f.engine().clean({c.item});
        EXPECT_TRUE(results.value(c.item).skipped.contains(expected));
        // The reason must also survive into the printed table, not just the result structure.
        EXPECT_TRUE(engine::cleanTable({c.item}, results, {}, true).contains(expected.toUtf8()));
        // The three places match what different roots would take: the folder's own content, a
        // Cache below an application folder, and the files of a trash.
        for (const char *name : {"precious.txt", "Cache/precious.txt", "files/precious.txt"})
            EXPECT_TRUE(f.exists(outside + '/' + name)) << name;
        EXPECT_TRUE(QFileInfo(root + c.root).isSymLink());
    }
}

// The race: ~/.cache becomes a link to the home right as the clean opens it.
TEST(EngineSafety, CacheHomeSwappedForALinkAsTheCleanStartsLosesNothing)
{
    EngineFixture f;
    f.file(".cache/junk.txt");
    f.file("Documents/precious.txt");
    f.file(".ssh/id_ed25519");
    bool swapped = false;
    engine::RunControl control;
    // BeforeRootOpen comes earlier than the BeforeOpen used above: it concerns the target folder
    // itself, named by its last component relative to its parent's descriptor.
    control.hook = [&](engine::WalkHookPoint point, int dirfd, const char *name) {
        if (point != engine::WalkHookPoint::BeforeRootOpen || strcmp(name, ".cache") != 0 || swapped)
            return;
        swapped = true;
        ASSERT_EQ(renameat(dirfd, ".cache", dirfd, ".cache-moved"), 0);
        // The link leads to the home, so following it would treat Documents and .ssh as cache
        // content.
        ASSERT_EQ(symlinkat(QFile::encodeName(f.home.home()).constData(), dirfd, ".cache"), 0);
    };
    const engine::ItemResult cleaned = f.clean(Item::Junk, control);
    EXPECT_TRUE(swapped);
    EXPECT_TRUE(f.exists("Documents/precious.txt"));
    EXPECT_TRUE(f.exists(".ssh/id_ed25519"));
    EXPECT_TRUE(f.exists(".cache-moved/junk.txt")); // opened after the swap: not the folder it was
    EXPECT_GE(cleaned.skippedCount, 1);
    EXPECT_TRUE(cleaned.skipped.join('\n').contains(".cache: a symbolic link to " + f.home.home()));
}

// The protected set: no walk enters or removes the home, the XDG homes, a browser's profile, the data
// directory or a kept cache, whichever target it lies in.
TEST(EngineSafety, ProtectedFoldersSurviveWhicheverTargetTheyLieIn)
{
    const struct
    {
        const char *name;
        // A plain function pointer, so the lambdas in the table cannot capture anything. They get
        // the fixture as an argument, as a new one is made for each row.
        void (*arrange)(EngineFixture &f);
        Item item;
        QStringList kept;    // relative to the fixture's root
        QStringList removed; // shows the target was cleaned
    } cases[] = {
        {"the home inside the temporary folder",
         [](EngineFixture &f) {
             f.env.tmp = f.home.root();
             // Three days ahead, so that files made just now are old enough to be removed. The
             // letter is as old as old-junk.txt, which leaves the protection of the home as the
             // reason it survives.
             f.env.now = time(nullptr) + 3 * 24 * 60 * 60;
             f.file("Documents/letter.txt");
             f.file(f.home.root() + "/old-junk.txt");
         },
         Item::Junk,
         {"home/Documents/letter.txt"},
         {"old-junk.txt"}},
        {"a profile whose profiles.ini path lies in the cache home",
         [](EngineFixture &f) {
             // IsRelative=0 makes Path an absolute path, which is how a profile can lie outside
             // the browser's own folder.
             f.home.write(".mozilla/firefox/profiles.ini", "[Profile0]\nName=default\nIsRelative=0\nPath=" +
                                                               f.path(".cache/ff").toUtf8() + "\n");
             for (const char *name : {"prefs.js", "logins.json", "key4.db", "places.sqlite"})
                 f.file(QString(".cache/ff/") + name);
             f.file(".cache/other.txt");
         },
         Item::Junk,
         {"home/.cache/ff/logins.json", "home/.cache/ff/key4.db", "home/.cache/ff/places.sqlite"},
         {"home/.cache/other.txt"}},
        {"data and config homes inside the cache home",
         [](EngineFixture &f) {
             f.env.dataHome = f.path(".cache/data");
             f.env.configHome = f.path(".cache/config");
             f.file(".cache/data/keyrings/login.keyring");
             f.file(".cache/config/app/settings.ini");
             f.file(".cache/other.txt");
         },
         Item::Junk,
         {"home/.cache/data/keyrings/login.keyring", "home/.cache/config/app/settings.ini"},
         {"home/.cache/other.txt"}},
        {"kept caches that are links",
         [](EngineFixture &f) {
             f.file("elsewhere/ibus/user.db");
             f.symlink(f.path("elsewhere/ibus"), ".cache/ibus");
             // Dangling on purpose: its target is never created. The row lists the link among the
             // kept paths, so f.exists has to look at the link itself and not at what it points
             // to.
             f.symlink(f.path("elsewhere/missing"), ".cache/JetBrains");
             f.file(".cache/other.txt");
         },
         Item::Junk,
         {"home/.cache/ibus", "home/.cache/JetBrains", "home/elsewhere/ibus/user.db"},
         {"home/.cache/other.txt"}},
        {"the cache home is the data home",
         [](EngineFixture &f) {
             // Here the root of the junk item is itself a protected folder, so nothing in it may
             // go and the list of removed files is empty.
             f.env.cacheHome = f.env.dataHome;
             f.file(".local/share/keyrings/login.keyring");
         },
         Item::Junk,
         {"home/.local/share/keyrings/login.keyring"},
         {}},
        {"a profile owned by another user inside the cache home",
         [](EngineFixture &f) {
             f.home.write(".mozilla/firefox/profiles.ini",
                          "[Profile0]\nIsRelative=0\nPath=" + f.path(".cache/ff").toUtf8() + "\n");
             f.file(".cache/ff/prefs.js");
             f.file(".cache/ff/logins.json");
             // Done after the files are written. Giving a folder away needs root, so for an
             // ordinary user the call has no effect and the row tests a profile under its usual
             // owner.
             chown(QFile::encodeName(f.path(".cache/ff")).constData(), 65534, 65534);
             f.file(".cache/other.txt");
         },
         Item::Junk,
         {"home/.cache/ff/logins.json"},
         {"home/.cache/other.txt"}},
        {"the config home as a folder of the trash",
         [](EngineFixture &f) {
             // The protected folder is a trash item itself, so that one item stays and its
             // neighbour goes.
             f.env.configHome = f.path(".local/share/Trash/files/config");
             f.file(".local/share/Trash/files/config/app/settings.ini");
             f.file(".local/share/Trash/files/gone.txt");
         },
         Item::Trash,
         {"home/.local/share/Trash/files/config/app/settings.ini"},
         {"home/.local/share/Trash/files/gone.txt"}},
        {"the config home deep in a trashed folder: the item stays whole with its info",
         [](EngineFixture &f) {
             // One level deeper than in the row above, and the outcome differs from the cache
             // rows: there, junk beside a protected folder is removed, while a trash item goes
             // whole or not at all. So old/junk.txt stays, and old.trashinfo with it, as the item
             // still needs its record.
             f.env.configHome = f.path(".local/share/Trash/files/old/config");
             f.file(".local/share/Trash/files/old/config/app/settings.ini");
             f.file(".local/share/Trash/files/old/junk.txt");
             f.file(".local/share/Trash/info/old.trashinfo");
             f.file(".local/share/Trash/files/gone.txt");
         },
         Item::Trash,
         {"home/.local/share/Trash/files/old/config/app/settings.ini",
          "home/.local/share/Trash/files/old/junk.txt", "home/.local/share/Trash/info/old.trashinfo"},
         {"home/.local/share/Trash/files/gone.txt"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EngineFixture f;
        // Must run before the clean, because the rows rewrite env as well as create files.
        c.arrange(f);
        const QString root = f.home.root() + '/';
        f.clean(c.item);
        for (const QString &kept : c.kept)
            EXPECT_TRUE(f.exists(root + kept)) << kept.toStdString();
        for (const QString &removed : c.removed)
            EXPECT_FALSE(f.exists(root + removed)) << removed.toStdString();
    }
}

// A root that is a mount point is cleaned only when a whole file system is mounted there; a bind mount of a
// folder from elsewhere is refused, and a trash's files and info must be on the trash's own file system.
TEST(EngineSafety, BindMountAtARootIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting needs root";
    const struct
    {
        const char *root;
        Item item;
        // True mounts a new tmpfs, false binds the fixture's outside folder. The same path can be
        // accepted with one and refused with the other.
        bool wholeFileSystem;
    } cases[] = {
        {".cache", Item::Junk, false},
        {".config/SomeApp/Cache", Item::AppJunk, false},
        {".config/SomeApp", Item::AppJunk, false},
        {".local/share/Trash/files", Item::Trash, false},
        {".local/share/Trash/files", Item::Trash, true},
        {".local/share/Trash/info", Item::Trash, false},
        {".local/share/Trash", Item::Trash, false},
        {".cache", Item::Junk, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.root) + (c.wholeFileSystem ? " (tmpfs)" : " (bind)"));
        EngineFixture f;
        f.file(".local/share/Trash/files/item.txt");
        f.file(".local/share/Trash/info/item.txt.trashinfo");
        f.file("outside/precious.txt");
        f.file("outside/Cache/precious.txt");
        // The names mirror the trash's own item and its info file, so a clean that went through
        // the bind mount would find matching entries to remove.
        f.file("outside/item.txt");
        f.file("outside/item.txt.trashinfo");
        const QString point = f.dir(c.root);
        Mount mount(c.wholeFileSystem ? QStringLiteral("none") : f.path("outside"), point,
                    c.wholeFileSystem ? "tmpfs" : nullptr, c.wholeFileSystem ? 0 : MS_BIND);
        ASSERT_TRUE(mount.mounted);
        // These files have to be written after mounting. In the bind rows the content is already
        // there, as outside shows through.
        if (c.wholeFileSystem) {
            f.file(QString(c.root) + "/item.txt");
            f.file(QString(c.root) + "/item.txt.trashinfo");
        }

        const engine::ItemResult cleaned = f.clean(c.item);
        const QString lines = cleaned.skipped.join('\n');
        // The one accepted case in the table: a whole file system mounted on .cache. The tmpfs on
        // the trash's files folder does not qualify and falls through to the refusal checks.
        if (c.wholeFileSystem && c.item == Item::Junk) {
            EXPECT_TRUE(cleaned.clean()) << lines.toStdString();
            EXPECT_FALSE(f.exists(QString(c.root) + "/item.txt"));
            continue;
        }
        EXPECT_FALSE(cleaned.clean());
        // The reason depends on the place, not on the kind of mount: a root ending in /files or
        // /info is compared with its trash, so bind and tmpfs give the same message there. Trash
        // itself, .cache and the application folders get the bind mount message.
        const bool trashPart = QString(c.root).endsWith("/files") || QString(c.root).endsWith("/info");
        EXPECT_TRUE(lines.contains(trashPart ? "on another file system than its trash" : "a bind mount of "))
            << lines.toStdString();
        for (const char *name : {"precious.txt", "Cache/precious.txt", "item.txt", "item.txt.trashinfo"})
            EXPECT_TRUE(f.exists(QString("outside/") + name)) << name;
        if (c.wholeFileSystem) {
            EXPECT_TRUE(f.exists(QString(c.root) + "/item.txt"));
        }
    }
}

// A root that cannot be read is a skip with its reason, not "removed 0".
TEST(EngineSafety, UnreadableRootIsReportedAsSkipped)
{
    // Rows start at the fixture's root, not the home, because tmp lies beside the home.
    const RootCase cases[] = {
        {"home/.cache", Item::Junk},
        {"tmp", Item::Junk},
        {"home/.config/SomeApp/Cache", Item::AppJunk},
        {"home/.local/share/Trash", Item::Trash},
        {"home/.local/share/Trash/files", Item::Trash},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.root);
        EngineFixture f;
        const QString root = f.home.root() + '/' + c.root;
        // Has to be written before the chmod, while the folder can still be entered.
        f.file(root + "/inside.txt");
        ASSERT_EQ(chmod(QFile::encodeName(root).constData(), 0), 0);
        engine::ScanResult scan;
        engine::ItemResult cleaned;
        withoutPermissionOverride([&] {
            scan = f.scan();
            cleaned = f.clean(c.item);
        });
        chmod(QFile::encodeName(root).constData(), 0700);
        // Preview and clean must tell the same story, so both results go through the same checks.
        for (const engine::ItemResult &r : {scan.items.value(c.item), cleaned}) {
            EXPECT_FALSE(r.clean());
            EXPECT_GE(r.skippedCount, 1);
            // Searched in the joined text because the line begins with the fixture's own root,
            // which c.root leaves out.
            EXPECT_TRUE(r.skipped.join('\n').contains(c.root + QStringLiteral(": permission denied")))
                << r.skipped.join('\n').toStdString();
        }
        EXPECT_TRUE(f.exists(root + "/inside.txt"));
    }
}

// The same as an ordinary user, without root's rights at all.
TEST(EngineSafety, UnreadableRootIsReportedAsSkippedForAnOrdinaryUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "becoming another user needs root";
    const RootCase cases[] = {
        {".cache", Item::Junk},
        {".config/SomeApp/Cache", Item::AppJunk},
        {".local/share/Trash/files", Item::Trash},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.root);
        EngineFixture f;
        f.file(QString(c.root) + "/inside.txt");
        const QByteArray root = QFile::encodeName(f.path(c.root));
        // The outcome comes back as a number: 10 if the folder could not be locked, 1 if a result
        // looked clean, 2 if the reason was missing, 3 if the file was lost and 0 if all held.
        const int status = asOrdinaryUser(f, [&] {
            if (chmod(root.constData(), 0) != 0)
                return 10;
            const engine::ItemResult scanned = f.scan().items.value(c.item);
            const engine::ItemResult cleaned = f.clean(c.item);
            for (const engine::ItemResult &r : {scanned, cleaned}) {
                if (r.clean())
                    return 1; // "removed 0" as if all went well
                if (!r.skipped.join('\n').contains(f.path(c.root) + ": permission denied"))
                    return 2;
            }
            chmod(root.constData(), 0700);
            return f.exists(QString(c.root) + "/inside.txt") ? 0 : 3;
        });
        EXPECT_EQ(status, 0);
    }
}

// A root must be the user's own folder.
TEST(EngineSafety, RootOwnedByAnotherUserIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a folder away needs root";
    const RootCase cases[] = {
        {".cache", Item::Junk},
        {".config/SomeApp/Cache", Item::AppJunk},
        {".local/share/Trash", Item::Trash},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.root);
        EngineFixture f;
        // The extra files folder gives the trash row an entry where trash items live. For the
        // other two rows it is just nested content.
        f.file(QString(c.root) + "/files/inside.txt");
        // Changes the owner of the root alone. What lies inside still belongs to the user running
        // the test, so a check made on the entries and not on the root would let them go.
        ASSERT_EQ(chown(QFile::encodeName(f.path(c.root)).constData(), 65534, 65534), 0);
        const engine::ItemResult cleaned = f.clean(c.item);
        // Compares a whole list entry, not a part of it, so the path, the wording and the uid must
        // all match.
        EXPECT_TRUE(cleaned.skipped.contains(f.path(c.root) + ": owned by another user (uid 65534)"))
            << cleaned.skipped.join('\n').toStdString();
        EXPECT_TRUE(f.exists(QString(c.root) + "/files/inside.txt"));
    }
}

// Folder names are bytes: an application folder whose name is not UTF-8 is cleaned like any other.
TEST(EngineSafety, ApplicationFolderWithANameThatIsNotUtf8IsCleaned)
{
    EngineFixture f;
    // A lone 0xE9 byte is not valid UTF-8. The folder is therefore made with raw system calls on
    // bytes, as a QString would not carry the name through unchanged.
    const QByteArray app = QFile::encodeName(f.home.configHome()) + "/caf\xe9";
    ASSERT_EQ(::mkdir(app.constData(), 0700), 0);
    ASSERT_EQ(::mkdir((app + "/Cache").constData(), 0700), 0);
    ::close(::open((app + "/Cache/junk").constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
    // What a lossy reading of the name gives is another folder, which is no target.
    f.file(f.home.configHome() + "/" + QFile::decodeName("caf\xe9") + "/kept.txt");

    EXPECT_EQ(f.scan().count(Item::AppJunk), 1);
    const engine::ItemResult cleaned = f.clean(Item::AppJunk);
    EXPECT_EQ(cleaned.count, 1);
    EXPECT_TRUE(cleaned.clean());
    struct stat st;
    // Looked up with lstat on the raw bytes, because f.exists takes a QString and would look for a
    // different name. Any result but 0 means the file is gone.
    EXPECT_NE(lstat((app + "/Cache/junk").constData(), &st), 0);
    // The target folder itself stays, empty, just as .cache does in the junk tests.
    EXPECT_EQ(lstat((app + "/Cache").constData(), &st), 0);
    EXPECT_TRUE(f.exists(f.home.configHome() + "/" + QFile::decodeName("caf\xe9") + "/kept.txt"));
}
