// SPDX-License-Identifier: GPL-3.0-or-later
// The home trash and the per-volume trashes: what counts as an item, and what an emptying removes.
#include "EngineFixture.h"

#include "engine/core/Trash.h"

#include <QDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <future>

using engine::Item;

namespace {

void trashItem(const EngineFixture &f, const QString &trash, const QString &name, bool folder = false)
{
    if (folder)
        f.home.write(trash + "/files/" + name + "/inside.txt", "x");
    else
        f.home.write(trash + "/files/" + name, "x");
    f.home.write(trash + "/info/" + name + ".trashinfo", "[Trash Info]\nPath=" + name.toUtf8() + "\n");
}

} // namespace

TEST(Trash, VolumeTrashesFollowTheStickyRule)
{
    EngineFixture f;
    const QString uid = QString::number(f.env.uid);
    // Volume A: a sticky .Trash with the user's folder. Volume B: .Trash is not sticky, so .Trash-uid.
    // Volume C: .Trash is a link to a sticky folder, so it does not count. Volume "with space" is escaped.
    const QString a = f.dir("volumes/a"), b = f.dir("volumes/b"), c = f.dir("volumes/c"),
                  d = f.dir("volumes/with space");
    chmod(QFile::encodeName(f.dir("volumes/a/.Trash")).constData(), 01777);
    trashItem(f, a + "/.Trash/" + uid, "in-shared");
    trashItem(f, a + "/.Trash-" + uid, "ignored-beside-shared");
    f.dir("volumes/b/.Trash");
    trashItem(f, b + "/.Trash/" + uid, "not-sticky");
    trashItem(f, b + "/.Trash-" + uid, "in-b");
    chmod(QFile::encodeName(f.dir("volumes/elsewhere")).constData(), 01777);
    trashItem(f, f.path("volumes/elsewhere/") + uid, "through-link");
    f.symlink(f.path("volumes/elsewhere"), "volumes/c/.Trash");
    trashItem(f, c + "/.Trash-" + uid, "in-c", true);
    trashItem(f, d + "/.Trash-" + uid, "in-d");
    trashItem(f, f.home.dataHome() + "/Trash", "in-home");

    QByteArray mounts = "proc /proc proc rw 0 0\n";
    for (const QString &v : {a, b, c})
        mounts += "/dev/sdx " + QFile::encodeName(v) + " ext4 rw 0 0\n";
    mounts += "/dev/sdy " + QFile::encodeName(f.path("volumes/with\\040space")) + " ext4 rw 0 0\n";
    f.env.mountsFile = f.home.write("mounts", mounts);

    const QList<engine::TrashFolder> folders = engine::findTrashFolders(f.env);
    QStringList paths;
    for (const engine::TrashFolder &t : folders)
        paths << t.path;
    EXPECT_EQ(paths, (QStringList{f.home.dataHome() + "/Trash", a + "/.Trash/" + uid, b + "/.Trash-" + uid,
                                  c + "/.Trash-" + uid, d + "/.Trash-" + uid}));
    EXPECT_EQ(f.scan().count(Item::Trash), 5);

    EXPECT_EQ(f.clean(Item::Trash).count, 5);
    EXPECT_FALSE(f.exists(a + "/.Trash/" + uid + "/files/in-shared"));
    EXPECT_FALSE(f.exists(c + "/.Trash-" + uid + "/files/in-c"));
    EXPECT_TRUE(f.exists(a + "/.Trash-" + uid + "/files/ignored-beside-shared"));
    EXPECT_TRUE(f.exists(b + "/.Trash/" + uid + "/files/not-sticky"));
    EXPECT_TRUE(f.exists(f.path("volumes/elsewhere/") + uid + "/files/through-link"));
}

TEST(Trash, EmptyingRemovesItemsWithTheirInfoAndSizeLines)
{
    EngineFixture f;
    const QString trash = f.home.dataHome() + "/Trash";
    trashItem(f, trash, "a file.txt");
    trashItem(f, trash, "Photos", true);
    f.home.write(trash + "/info/orphan.trashinfo", "[Trash Info]\nPath=/x\n");
    f.home.write(trash + "/directorysizes", "4096 1700000000 Photos\n8192 1700000001 Old%20Folder\n");
    f.file("outside/precious.txt");
    f.symlink(f.path("outside"), QString(trash + "/files/a link"));
    f.home.write(trash + "/info/a link.trashinfo", "[Trash Info]\nPath=/x\n");

    EXPECT_EQ(f.scan().count(Item::Trash), 3);
    const engine::ItemResult cleaned = f.clean(Item::Trash);
    EXPECT_EQ(cleaned.count, 3);
    EXPECT_TRUE(cleaned.clean());
    EXPECT_TRUE(QDir(trash + "/files").isEmpty());
    EXPECT_EQ(QDir(trash + "/info").entryList(QDir::Files), QStringList{"orphan.trashinfo"});
    QFile sizes(trash + "/directorysizes");
    ASSERT_TRUE(sizes.open(QIODevice::ReadOnly));
    EXPECT_EQ(sizes.readAll(), "8192 1700000001 Old%20Folder\n");
    EXPECT_TRUE(f.exists("outside/precious.txt"));
}

// The trash's size is that of the files in its items, as du counts them; a clean frees the same.
TEST(Trash, ItemsAreMeasuredInBytes)
{
    EngineFixture f;
    const QString trash = f.home.dataHome() + "/Trash";
    trashItem(f, trash, "notes.txt");
    f.home.write(trash + "/files/notes.txt", QByteArray(70000, 'n'));
    trashItem(f, trash, "Photos", true);
    f.home.write(trash + "/files/Photos/deeper/one.png", QByteArray(9000, 'p'));
    const qint64 expected = f.blocks(trash + "/files/notes.txt") +
                            f.blocks(trash + "/files/Photos/inside.txt") +
                            f.blocks(trash + "/files/Photos/deeper/one.png");
    ASSERT_GT(expected, 70000);

    const engine::ItemResult counted = f.scan().items.value(Item::Trash);
    EXPECT_EQ(counted.count, 2);
    EXPECT_EQ(counted.bytes, expected);
    ASSERT_EQ(counted.details.size(), 1);
    EXPECT_EQ(counted.details.first().bytes, expected);
    EXPECT_EQ(f.clean(Item::Trash).bytes, expected);
}

TEST(Trash, ItemThatCannotBeRemovedKeepsItsInfo)
{
    EngineFixture f;
    const QString trash = f.home.dataHome() + "/Trash";
    trashItem(f, trash, "Stuck", true);
    f.home.write(trash + "/files/Stuck/locked/deep.txt", "x");
    trashItem(f, trash, "gone.txt");
    chmod(QFile::encodeName(trash + "/files/Stuck/locked").constData(), 0);

    engine::ItemResult cleaned;
    withoutPermissionOverride([&] { cleaned = f.clean(Item::Trash); });
    chmod(QFile::encodeName(trash + "/files/Stuck/locked").constData(), 0700);

    EXPECT_EQ(cleaned.count, 1);
    EXPECT_EQ(cleaned.skippedCount, 1);
    EXPECT_TRUE(f.exists(trash + "/info/Stuck.trashinfo"));
    EXPECT_TRUE(f.exists(trash + "/files/Stuck/locked/deep.txt"));
    EXPECT_FALSE(f.exists(trash + "/files/gone.txt"));
}

// The item goes, but what describes it cannot be tidied: said, not passed off as a clean emptying.
TEST(Trash, InfoAndSizeLinesThatCannotBeTidiedAreReported)
{
    const struct
    {
        const char *name;
        void (*spoil)(const EngineFixture &f, const QString &trash);
        const char *reported;
    } cases[] = {
        {"info folder is a link",
         [](const EngineFixture &f, const QString &trash) {
             QDir(trash + "/info").removeRecursively();
             f.symlink(f.dir("elsewhere"), trash + "/info");
         },
         "/info: "},
        {"trashinfo is a folder",
         [](const EngineFixture &f, const QString &trash) {
             QFile::remove(trash + "/info/Photos.trashinfo");
             f.home.write(trash + "/info/Photos.trashinfo/x", "x");
         },
         "/info/Photos.trashinfo: "},
        {"size lines cannot be rewritten",
         [](const EngineFixture &f, const QString &trash) {
             f.home.write(trash + "/directorysizes.kalu-sweep/x", "x");
         },
         "/directorysizes: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EngineFixture f;
        const QString trash = f.home.dataHome() + "/Trash";
        trashItem(f, trash, "Photos", true);
        f.home.write(trash + "/directorysizes", "4096 1700000000 Photos\n");
        c.spoil(f, trash);

        const engine::ItemResult cleaned = f.clean(Item::Trash);
        EXPECT_EQ(cleaned.count, 1);
        EXPECT_FALSE(f.exists(trash + "/files/Photos"));
        EXPECT_EQ(cleaned.skippedCount, 1);
        EXPECT_TRUE(cleaned.skipped.join('\n').contains(trash + c.reported))
            << cleaned.skipped.join('\n').toStdString();
    }
}

// Info files whose item is gone (a clean killed half-way, two cleans at once) go with the next emptying,
// once older than a minute: a file being trashed gets its info first. They are not items.
TEST(Trash, OrphanedInfoGoesWithTheNextEmptying)
{
    EngineFixture f;
    const QString trash = f.home.dataHome() + "/Trash";
    trashItem(f, trash, "kept.txt");
    f.home.write(trash + "/info/orphan.trashinfo", "[Trash Info]\nPath=/x\n");
    f.home.write(trash + "/info/orphan folder.trashinfo", "[Trash Info]\nPath=/y\n");
    f.home.write(trash + "/info/not-info.txt", "x");
    f.home.write(trash + "/info/dir.trashinfo/x", "x"); // not a file: left alone

    // Fresh ones may belong to an item on its way in.
    EXPECT_EQ(f.clean(Item::Trash).count, 1);
    EXPECT_TRUE(f.exists(trash + "/info/orphan.trashinfo"));

    trashItem(f, trash, "next.txt");
    f.env.now = time(nullptr) + 120;
    EXPECT_EQ(f.scan().count(Item::Trash), 1);
    const engine::ItemResult cleaned = f.clean(Item::Trash);
    EXPECT_EQ(cleaned.count, 1);
    EXPECT_TRUE(cleaned.clean());
    EXPECT_EQ(QDir(trash + "/info").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{"dir.trashinfo", "not-info.txt"}));
}

// directorysizes is read without blocking and only as a regular file of one link; anything else is
// reported and left as it is.
TEST(Trash, DirectorySizesThatIsNoPlainFileIsReportedNeverWaitedOn)
{
    const struct
    {
        const char *name;
        void (*make)(const EngineFixture &f, const QString &path);
    } cases[] = {
        {"a pipe", [](const EngineFixture &,
                      const QString &path) { mkfifo(QFile::encodeName(path).constData(), 0600); }},
        {"a hard link to an outside file",
         [](const EngineFixture &f, const QString &path) {
             const QString outside = f.home.write("outside/sizes", "4096 1700000000 Photos\n");
             ::link(QFile::encodeName(outside).constData(), QFile::encodeName(path).constData());
         }},
        {"a link",
         [](const EngineFixture &f, const QString &path) {
             f.symlink(f.home.write("outside/sizes", "4096 1700000000 Photos\n"), path);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EngineFixture f;
        const QString trash = f.home.dataHome() + "/Trash";
        trashItem(f, trash, "Photos", true);
        c.make(f, trash + "/directorysizes");

        auto run = std::async(std::launch::async, [&] { return f.clean(Item::Trash); });
        if (run.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Let a reader that waits on the pipe go, so the test ends.
            ::close(::open(QFile::encodeName(trash + "/directorysizes").constData(), O_WRONLY | O_NONBLOCK));
            FAIL() << "emptying the trash waited on directorysizes";
        }
        const engine::ItemResult cleaned = run.get();
        EXPECT_EQ(cleaned.count, 1);
        EXPECT_EQ(cleaned.skippedCount, 1);
        EXPECT_TRUE(cleaned.skipped.join('\n').contains(trash + "/directorysizes: "));
        if (f.exists("outside/sizes")) {
            QFile outside(f.path("outside/sizes"));
            ASSERT_TRUE(outside.open(QIODevice::ReadOnly));
            EXPECT_EQ(outside.readAll(), "4096 1700000000 Photos\n");
        }
    }
}
