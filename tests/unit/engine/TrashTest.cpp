// SPDX-License-Identifier: GPL-3.0-or-later
// The home trash and the per-volume trashes: what counts as an item, and what an emptying removes.
#include "EngineFixture.h"

#include "engine/core/Trash.h"

#include <QDateTime>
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

namespace {

// A trashed file whose .trashinfo says it was trashed at `when` (local time, as file managers write it), or
// the info given as it is.
void trashedAt(const EngineFixture &f, const QString &trash, const QString &name, qint64 when)
{
    f.home.write(trash + "/files/" + name, "x");
    f.home.write(trash + "/info/" + name + ".trashinfo",
                 "[Trash Info]\nPath=/home/u/" + name.toUtf8() + "\nDeletionDate=" +
                     QDateTime::fromSecsSinceEpoch(when).toString(Qt::ISODate).toUtf8() + "\n");
}

qint64 keptFor(const engine::ItemResult &r, const char *reason)
{
    for (const engine::KeptEntries &k : r.kept)
        if (k.reason == QLatin1String(reason))
            return k.count;
    return 0;
}

} // namespace

// Automatic runs empty only what was trashed more than N days ago, by the .trashinfo's DeletionDate; an
// item without a readable date stays. Per-volume trashes too.
TEST(Trash, TheAgeRuleEmptiesOnlyWhatWasTrashedLongEnoughAgo)
{
    EngineFixture f;
    const qint64 now = time(nullptr);
    const qint64 day = 24 * 60 * 60;
    f.env.now = now;
    const QString trash = f.home.dataHome() + "/Trash";
    trashedAt(f, trash, "now.txt", now);
    trashedAt(f, trash, "three days.txt", now - 3 * day);
    trashedAt(f, trash, "just under a week.txt", now - 7 * day + 60);
    trashedAt(f, trash, "just over a week.txt", now - 7 * day - 60);
    trashedAt(f, trash, "ten days.txt", now - 10 * day);
    f.home.write(trash + "/files/Old Folder/inside.txt", "x");
    f.home.write(trash + "/info/Old Folder.trashinfo",
                 "[Trash Info]\nPath=/x\nDeletionDate=" +
                     QDateTime::fromSecsSinceEpoch(now - 30 * day).toString(Qt::ISODate).toUtf8() + "\n");
    // Without a readable date: no info, no date, a date that is none, the date outside its section.
    f.home.write(trash + "/files/no info.txt", "x");
    f.home.write(trash + "/files/no date.txt", "x");
    f.home.write(trash + "/info/no date.txt.trashinfo", "[Trash Info]\nPath=/x\n");
    f.home.write(trash + "/files/bad date.txt", "x");
    f.home.write(trash + "/info/bad date.txt.trashinfo", "[Trash Info]\nPath=/x\nDeletionDate=yesterday\n");
    f.home.write(trash + "/files/wrong section.txt", "x");
    f.home.write(trash + "/info/wrong section.txt.trashinfo", "[Other]\nDeletionDate=2001-01-01T00:00:00\n");
    // A volume's trash.
    const QString volume = f.dir("volumes/usb");
    const QString volumeTrash = volume + "/.Trash-" + QString::number(f.env.uid);
    trashedAt(f, volumeTrash, "old on usb.txt", now - 20 * day);
    trashedAt(f, volumeTrash, "new on usb.txt", now - day);
    f.env.mountsFile = f.home.write("mounts", "/dev/sdz " + QFile::encodeName(volume) + " vfat rw 0 0\n");

    engine::RunControl control;
    control.trashOlderThanDays = 7;
    const engine::ScanResult scan = f.scan(control);
    EXPECT_EQ(scan.count(Item::Trash), 4);
    const engine::ItemResult &counted = scan.items.value(Item::Trash);
    EXPECT_EQ(keptFor(counted, "trashedRecently"), 4);
    EXPECT_EQ(keptFor(counted, "noDeletionDate"), 4);
    for (const engine::KeptEntries &k : counted.kept)
        EXPECT_EQ(k.days, 7);

    const engine::ItemResult cleaned = f.clean(Item::Trash, control);
    EXPECT_EQ(cleaned.count, 4);
    EXPECT_EQ(cleaned.kept, counted.kept);
    EXPECT_TRUE(cleaned.clean());
    EXPECT_EQ(QDir(trash + "/files").entryList(QDir::Files, QDir::Name),
              QStringList({"bad date.txt", "just under a week.txt", "no date.txt", "no info.txt", "now.txt",
                           "three days.txt", "wrong section.txt"}));
    EXPECT_EQ(
        QDir(trash + "/info").entryList(QDir::Files, QDir::Name),
        QStringList({"bad date.txt.trashinfo", "just under a week.txt.trashinfo", "no date.txt.trashinfo",
                     "now.txt.trashinfo", "three days.txt.trashinfo", "wrong section.txt.trashinfo"}));
    EXPECT_EQ(QDir(volumeTrash + "/files").entryList(QDir::Files), QStringList({"new on usb.txt"}));

    // No rule, or a rule of 0 days: the whole trash, as a run the user starts.
    control.trashOlderThanDays = 0;
    EXPECT_EQ(f.scan(control).count(Item::Trash), 8);
    EXPECT_EQ(f.clean(Item::Trash, control).count, 8);
    EXPECT_TRUE(QDir(trash + "/files").isEmpty());
}

// A DeletionDate is local time; one that names its zone is taken in that zone.
TEST(Trash, DeletionDatesAreReadInLocalTimeOrTheirOwnZone)
{
    EngineFixture f;
    const qint64 now = time(nullptr);
    f.env.now = now;
    const QString trash = f.home.dataHome() + "/Trash";
    const QDateTime twoDaysAgo = QDateTime::fromSecsSinceEpoch(now - 2 * 24 * 3600);
    f.home.write(trash + "/files/local.txt", "x");
    f.home.write(trash + "/info/local.txt.trashinfo",
                 "[Trash Info]\r\nDeletionDate=" + twoDaysAgo.toString("yyyy-MM-ddThh:mm:ss").toUtf8() +
                     "\r\n");
    f.home.write(trash + "/files/utc.txt", "x");
    f.home.write(trash + "/info/utc.txt.trashinfo",
                 "[Trash Info]\nDeletionDate=" + twoDaysAgo.toUTC().toString(Qt::ISODate).toUtf8() + "\n");
    engine::RunControl control;
    control.trashOlderThanDays = 1;
    EXPECT_EQ(f.scan(control).count(Item::Trash), 2);
    control.trashOlderThanDays = 3;
    EXPECT_EQ(f.scan(control).count(Item::Trash), 0);
}
