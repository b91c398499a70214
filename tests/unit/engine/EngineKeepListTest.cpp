// SPDX-License-Identifier: GPL-3.0-or-later
// The keep-list: what it names is neither counted nor cleaned by any item; what it cannot read is reported.
#include "EngineFixture.h"
#include "StoreFixtures.h"

#include "engine/core/Report.h"
#include "platform/KeepList.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using engine::Item;

namespace {

// A home with something kept, and its like beside it that is not.
struct KeptHome : EngineFixture
{
    // Builds the shared home: four files below .cache/app, three trashed files that make up two
    // single items and the folder album, and two Firefox profiles with 3 and 2 cookies. No
    // keep-list is written here, so a test can scan the home unkept first. The counts in the tests
    // are worked out from this layout, and a file added here shifts them.
    KeptHome()
    {
        file(".cache/app/keep/k1");
        file(".cache/app/keep/deep/k2");
        file(".cache/app/kept-file.bin");
        file(".cache/app/drop");
        trashed("letter.txt");
        trashed("other.txt");
        trashed("album/one.jpg");
        firefox("abc.default-release", 3);
        firefox("xyz.default", 2);
        file(".cache/mozilla/firefox/abc.default-release/startupCache/s");
    }

    // name: the item, or a file of a trashed folder ("album/one.jpg").
    void trashed(const QString &name) const
    {
        // The restore information belongs to the top-level item, not to a file inside it:
        // "album/one.jpg" gives the item "album" and so info/album.trashinfo, while "letter.txt"
        // has no slash and is its own item.
        const QString item = name.section('/', 0, 0);
        home.write(home.dataHome() + "/Trash/files/" + name, "x");
        home.write(home.dataHome() + "/Trash/info/" + item + ".trashinfo",
                   "[Trash Info]\nPath=/home/u/" + item.toUtf8() + "\n");
    }
    // The cookie database gets its schema first and then one INSERT for each cookie. arg(i) fills
    // both %1 marks, so i = 2 adds the row ('c2', 'v', 'h2'). The number of rows is what the
    // cookie counts are checked against.
    void firefox(const QString &name, int cookies) const
    {
        file(".mozilla/firefox/" + name + "/prefs.js");
        file(".cache/mozilla/firefox/" + name + "/cache2/entries/E1");
        const QString db = path(".mozilla/firefox/" + name + "/cookies.sqlite");
        fixtures::makeDatabase(db, fixtures::kFirefoxCookiesSchema);
        for (int i = 0; i < cookies; ++i)
            fixtures::makeDatabase(db, QStringLiteral("INSERT INTO moz_cookies (name, value, host) VALUES "
                                                      "('c%1', 'v', 'h%1');")
                                           .arg(i)
                                           .toUtf8()
                                           .constData());
    }
    QString keepListPath() const { return home.configHome() + "/Kalu Software/keep-list"; }
    // Takes raw bytes, not a QString, so that a test can write a list that is not valid UTF-8 or
    // that starts with a byte-order mark.
    void keep(const QByteArray &contents) const { home.write(keepListPath(), contents); }
    QString trash(const QString &rel) const { return home.dataHome() + "/Trash/" + rel; }
    bool there(const QString &absolute) const { return QFileInfo::exists(absolute); }
};

// Eight lines that yield six paths: the comment and the blank line name nothing, and the last path
// does not exist yet must still be listed. The order matters, because the parsed paths are
// compared as an ordered list.
const QByteArray kList = "# kept by hand\n"
                         "~/.cache/app/keep\n"
                         "\n"
                         "~/.cache/app/kept-file.bin\n"
                         "~/.local/share/Trash/files/letter.txt\n"
                         "~/.local/share/Trash/files/album/one.jpg\n"
                         "~/.mozilla/firefox/abc.default-release\n"
                         "~/not/there\n";

} // namespace

TEST(EngineKeepList, KeptFoldersFilesAndProfilesAreNeitherCountedNorCleaned)
{
    KeptHome f;
    const engine::ScanResult unkept = f.scan();
    // The baseline: k1, k2, kept-file.bin, drop and the startupCache file make 5. The cache2
    // entries are not among them, they count for the Cache item.
    EXPECT_EQ(unkept.count(Item::Junk), 5);
    EXPECT_EQ(unkept.count(Item::Cookies), 5);

    f.keep(kList);
    const engine::ScanResult scan = f.scan();
    EXPECT_EQ(scan.count(Item::Junk), 1); // .cache/app/drop
    // other.txt alone. letter.txt is kept by name, and album drops out as a whole because one.jpg
    // in it is kept.
    EXPECT_EQ(scan.count(Item::Trash), 1);
    EXPECT_EQ(scan.count(Item::Cache), 1); // xyz's
    EXPECT_EQ(scan.count(Item::Cookies), 2);
    for (Item item : engine::allItems())
        EXPECT_TRUE(scan.items.value(item).clean()) << engine::itemName(item).toStdString();

    // Listed, the missing one too.
    const QStringList paths = {f.path(".cache/app/keep"),
                               f.path(".cache/app/kept-file.bin"),
                               f.trash("files/letter.txt"),
                               f.trash("files/album/one.jpg"),
                               f.path(".mozilla/firefox/abc.default-release"),
                               f.path("not/there")};
    EXPECT_EQ(scan.keepList.paths, paths);
    EXPECT_TRUE(scan.keepList.unusable.isEmpty());
    // The flag adds the kept paths to the table. The newline in the searched text makes the match
    // end where the path ends, so a longer path that begins the same does not pass for it.
    const QByteArray table = engine::previewTable(scan, true);
    for (const QString &p : paths)
        EXPECT_TRUE(table.contains("kept: " + p.toUtf8() + '\n')) << table.toStdString();
    EXPECT_FALSE(engine::previewTable(scan, false).contains("kept: "));
    const QJsonObject json = QJsonDocument::fromJson(engine::previewJson(scan, true)).object();
    EXPECT_EQ(json.value("kept").toArray().size(), paths.size());
    const QJsonObject details = json.value("details").toObject();
    // One entry must meet all three conditions: the path of the kept profile, a note that begins
    // with "kept" and a count of 0. The profile thus stays visible in the details.
    bool keptProfileListed = false;
    for (const QJsonValue &v : details.value("cookies").toObject().value("locations").toArray())
        keptProfileListed |= v.toObject().value("path").toString().endsWith("abc.default-release") &&
                             v.toObject().value("note").toString().startsWith("kept") &&
                             v.toObject().value("count").toInt() == 0;
    EXPECT_TRUE(keptProfileListed);

    // Filled by clean() with the list it went by, which must hold the same paths as the scan's.
    engine::KeepListState honoured;
    const auto cleaned = f.engine().clean(engine::allItems(), {}, &honoured);
    EXPECT_EQ(honoured.paths, paths);
    EXPECT_EQ(cleaned.value(Item::Junk).count, 1);
    EXPECT_EQ(cleaned.value(Item::Trash).count, 1);
    EXPECT_EQ(cleaned.value(Item::Cookies).count, 2);
    for (Item item : engine::allItems())
        EXPECT_TRUE(cleaned.value(item).clean()) << engine::itemName(item).toStdString();
    EXPECT_TRUE(engine::cleanTable(engine::allItems(), cleaned, honoured, true)
                    .contains("kept: " + f.path(".cache/app/keep").toUtf8()));
    // The list names the profile by its path under .mozilla only. That must also keep the
    // profile's cache folder, which lies in another tree under .cache.
    for (const char *kept : {".cache/app/keep/k1", ".cache/app/keep/deep/k2", ".cache/app/kept-file.bin",
                             ".cache/mozilla/firefox/abc.default-release/cache2/entries/E1",
                             ".cache/mozilla/firefox/abc.default-release/startupCache/s"})
        EXPECT_TRUE(f.exists(kept)) << kept;
    EXPECT_FALSE(f.exists(".cache/app/drop"));
    EXPECT_FALSE(f.exists(".cache/mozilla/firefox/xyz.default/cache2/entries/E1"));
    EXPECT_TRUE(f.there(f.trash("files/letter.txt")));
    EXPECT_TRUE(f.there(f.trash("info/letter.txt.trashinfo")));
    // The folder holding a kept file is kept whole, with what tells where it came from.
    EXPECT_TRUE(f.there(f.trash("files/album/one.jpg")));
    EXPECT_TRUE(f.there(f.trash("info/album.trashinfo")));
    EXPECT_FALSE(f.there(f.trash("files/other.txt")));
    EXPECT_FALSE(f.there(f.trash("info/other.txt.trashinfo")));
    // Cookies go as rows, not as files: the kept profile still has its 3, and the other has a
    // database that can be queried and holds none.
    EXPECT_EQ(fixtures::queryInt(f.path(".mozilla/firefox/abc.default-release/cookies.sqlite"),
                                 "SELECT count(*) FROM moz_cookies"),
              3);
    EXPECT_EQ(fixtures::queryInt(f.path(".mozilla/firefox/xyz.default/cookies.sqlite"),
                                 "SELECT count(*) FROM moz_cookies"),
              0);
}

// A keep-list that is there but cannot be used: what the user keeps is not known, so a clean removes
// nothing, by any item, and every item says why. A scan still counts, with what could be read kept.
TEST(EngineKeepList, KeepListThatCannotBeUsedCleansNothing)
{
    const struct
    {
        const char *name;
        // ASSERT_* inside one of these functions leaves only that function; the failure is
        // recorded and the test goes on with the case.
        std::function<void(const KeptHome &)> make;
        const char *reason;               // the start of what is said of the file
        bool needsPermissionBits = false; // which root overrides
    } cases[] = {
        {"a link to a folder",
         [](const KeptHome &f) {
             f.home.mkdir("elsewhere/folder");
             QDir().mkpath(QFileInfo(f.keepListPath()).absolutePath());
             ASSERT_TRUE(QFile::link(f.home.absolute("elsewhere/folder"), f.keepListPath()));
         },
         "is a symbolic link to "},
        {"a link to nothing",
         [](const KeptHome &f) {
             QDir().mkpath(QFileInfo(f.keepListPath()).absolutePath());
             ASSERT_TRUE(QFile::link(f.home.absolute("elsewhere/gone"), f.keepListPath()));
         },
         "is a symbolic link to "},
        {"a folder of its own that is a link to nothing",
         [](const KeptHome &f) {
             // Here the folder that should hold the list is itself the broken link. That must not
             // pass for a home without a keep-list, in which a clean would go ahead.
             ASSERT_TRUE(
                 QFile::link(f.home.absolute("elsewhere/gone"), f.home.configHome() + "/Kalu Software"));
         },
         "lies in "},
        {"a folder", [](const KeptHome &f) { QDir().mkpath(f.keepListPath()); },
         "is a folder, not a regular file"},
        {"a FIFO",
         [](const KeptHome &f) {
             QDir().mkpath(QFileInfo(f.keepListPath()).absolutePath());
             // A plain open of a FIFO for reading waits until someone opens it for writing, which
             // nobody does here. The type has to be settled without such an open, or this case
             // hangs instead of failing.
             ASSERT_EQ(mkfifo(QFile::encodeName(f.keepListPath()).constData(), 0600), 0);
         },
         "is a FIFO, not a regular file"},
        {"over the size cap",
         [](const KeptHome &f) { f.keep("~/.cache/app/keep\n" + QByteArray(17 * 1024 * 1024, '#')); },
         "is larger than 16 MB"},
        {"unreadable",
         [](const KeptHome &f) {
             f.keep("~/.cache/app/keep\n");
             // The line in the list is fine, only the mode stands in the way. Root reads a file of
             // mode 0 all the same, hence the flag at the end of the row.
             chmod(QFile::encodeName(f.keepListPath()).constData(), 0);
         },
         "cannot be read (Permission denied)", true},
        {"a relative line", [](const KeptHome &f) { f.keep("~/.cache/app/keep\nrelative/path\n"); },
         "has a line that cannot be understood (line 2, not an absolute path: relative/path)"},
        {"another user's home", [](const KeptHome &f) { f.keep("~ann/.cache/app/drop\n"); },
         "has a line that cannot be understood (line 1, not an absolute path: ~ann/.cache/app/drop)"},
        {"a name that is not text", [](const KeptHome &f) { f.keep("~/.cache/app/caf\xe9\n"); },
         "has a line that cannot be understood (line 1, not a valid file name"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        KeptHome f;
        c.make(f);
        engine::ScanResult scan;
        QMap<Item, engine::ItemResult> cleaned;
        engine::KeepListState honoured;
        const auto run = [&] {
            scan = f.scan();
            cleaned = f.engine().clean(engine::allItems(), {}, &honoured);
        };
        if (c.needsPermissionBits)
            withoutPermissionOverride(run);
        else
            run();
        // Done for each case with the result ignored: for a link to nothing there is no file whose
        // mode could change.
        chmod(QFile::encodeName(f.keepListPath()).constData(), 0600);

        EXPECT_TRUE(scan.keepList.unusable.startsWith(c.reason)) << scan.keepList.unusable.toStdString();
        // With nothing read from the list, all 5 junk files count. Where only the second line is
        // bad, the first still holds, so k1 and k2 drop out and 3 remain, the lowest count
        // allowed.
        EXPECT_GE(scan.count(Item::Junk), 3); // counted, with what could be read kept
        // Built from the reason the scan gave and compared with what the clean says, so this also
        // checks that the two judge the list alike.
        const QString line =
            f.keepListPath() + ": " + scan.keepList.unusable + "; nothing is cleaned until it is fixed";
        EXPECT_EQ(honoured.blockedLine(), line);
        for (Item item : engine::allItems()) {
            SCOPED_TRACE(engine::itemName(item).toStdString());
            EXPECT_EQ(cleaned.value(item).count, 0);
            EXPECT_EQ(cleaned.value(item).skipped, QStringList{line});
            EXPECT_FALSE(cleaned.value(item).clean());
        }
        for (const char *left : {".cache/app/drop", ".cache/app/keep/k1", ".cache/app/kept-file.bin",
                                 ".cache/mozilla/firefox/xyz.default/cache2/entries/E1"})
            EXPECT_TRUE(f.exists(left)) << left;
        EXPECT_TRUE(f.there(f.trash("files/other.txt")));
        EXPECT_EQ(fixtures::queryInt(f.path(".mozilla/firefox/xyz.default/cookies.sqlite"),
                                     "SELECT count(*) FROM moz_cookies"),
                  2);
        const QJsonObject details =
            QJsonDocument::fromJson(
                engine::detailsFile(engine::RunKind::Clean, engine::allItems(), cleaned, honoured))
                .object();
        EXPECT_EQ(details.value("keepList").toObject().value("unusable").toString(), scan.keepList.unusable);
    }
}

// Reading is not deleting: a keep-list that a dotfile manager links in, with a byte-order mark or CRLF line
// ends, is read and honoured.
TEST(EngineKeepList, LinkedOrWindowsStyleKeepListIsHonoured)
{
    const struct
    {
        const char *name;
        std::function<void(const KeptHome &)> make;
    } cases[] = {
        {"a link to a file of the user's",
         [](const KeptHome &f) {
             // The link leads to a regular file of the same user, which sets it apart from the
             // links to a folder or to nothing that block a clean.
             const QString target = f.home.write("dotfiles/keep-list", "~/.cache/app/keep\n");
             QDir().mkpath(QFileInfo(f.keepListPath()).absolutePath());
             ASSERT_TRUE(QFile::link(target, f.keepListPath()));
         }},
        {"a linked folder of its own",
         [](const KeptHome &f) {
             f.home.write("dotfiles/Kalu Software/keep-list", "~/.cache/app/keep\n");
             ASSERT_TRUE(QFile::link(f.home.absolute("dotfiles/Kalu Software"),
                                     f.home.configHome() + "/Kalu Software"));
         }},
        {"a byte-order mark and CRLF line ends",
         [](const KeptHome &f) { f.keep("\xEF\xBB\xBF# mine\r\n~/.cache/app/keep\r\n\r\n"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        KeptHome f;
        c.make(f);
        const engine::ScanResult scan = f.scan();
        EXPECT_TRUE(scan.keepList.unusable.isEmpty()) << scan.keepList.unusable.toStdString();
        // The path must come out without the carriage return, which would otherwise name a
        // different file. The line that holds only CRLF must count as blank, and the mark before
        // the # must not turn the comment into a path.
        EXPECT_EQ(scan.keepList.paths, QStringList{f.path(".cache/app/keep")});
        const engine::ItemResult cleaned = f.clean(Item::Junk);
        EXPECT_TRUE(cleaned.clean()) << cleaned.skipped.join('\n').toStdString();
        EXPECT_TRUE(f.exists(".cache/app/keep/k1"));
        // This tells a list that was honoured from one that blocked the clean, for k1 stays in
        // both cases.
        EXPECT_FALSE(f.exists(".cache/app/drop"));
    }
}

// The window and the engine find the list in one place, also when XDG_CONFIG_HOME names a linked folder
// (the engine refuses such a folder as its config home, yet reads the list where the window writes it).
TEST(EngineKeepList, TheWindowAndTheEngineUseOneFile)
{
    KeptHome f;
    const QString real = f.home.mkdir(f.home.root() + "/dotfiles/config");
    ASSERT_TRUE(QFile::link(real, f.path("config-link")));
    // Both lookups below must happen while the variable names the link. It is put back before the
    // first check.
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(f.path("config-link")));
    const QString windows = platform::keeplist::filePath();
    engine::Environment env = engine::Environment::fromProcess();
    qputenv("XDG_CONFIG_HOME", old);
    EXPECT_EQ(env.keepListFile, windows);
    EXPECT_EQ(env.configHome, f.home.configHome()); // refused as the config home: a link
    f.home.write(windows, "~/.cache/app/keep\n");
    // An environment taken from the process has the machine's own temporary and crash folders.
    // They are replaced before the engine gets it, or the clean would work on the real ones.
    env.tmp = f.home.tmp();
    env.varTmp = f.home.varTmp();
    env.varCrash = f.home.varCrash();
    env.mountsFile.clear();
    engine::Engine(env).clean({Item::Junk});
    EXPECT_TRUE(f.exists(".cache/app/keep/k1"));
    EXPECT_FALSE(f.exists(".cache/app/drop"));
}

// A long list (a tool's, of 100,000 lines) is read whole and kept whole.
TEST(EngineKeepList, AListOfAHundredThousandLinesIsKept)
{
    KeptHome f;
    // A line is at most 34 bytes, so the list is about 3.4 MB and stays below the cap of 16 MB.
    QByteArray lines;
    for (int i = 0; i < 100000; ++i)
        lines += "~/Projects/generated/file-" + QByteArray::number(i) + ".o\n";
    f.keep(lines + "~/.cache/app/keep\n");
    const engine::ScanResult scan = f.scan();
    EXPECT_TRUE(scan.keepList.unusable.isEmpty()) << scan.keepList.unusable.toStdString();
    EXPECT_EQ(scan.keepList.paths.size(), 100001);
    f.clean(Item::Junk);
    EXPECT_TRUE(f.exists(".cache/app/keep/k1"));
    EXPECT_FALSE(f.exists(".cache/app/drop"));
}

// A keep-list owned by someone else is not the user's list; as root such a file can be made.
TEST(EngineKeepList, KeepListOfAnotherUserCleansNothing)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a file away needs root";
    KeptHome f;
    const QString target = f.home.write("elsewhere/list", "~/.cache/app/keep\n");
    // Root can read the file whoever owns it, so the refusal is not a failed read. The link is
    // made by this process; what counts is the owner of the file it leads to.
    ASSERT_EQ(chown(QFile::encodeName(target).constData(), 65534, 65534), 0);
    QDir().mkpath(QFileInfo(f.keepListPath()).absolutePath());
    ASSERT_TRUE(QFile::link(target, f.keepListPath()));
    engine::KeepListState honoured;
    const auto cleaned = f.engine().clean({Item::Junk}, {}, &honoured);
    EXPECT_TRUE(honoured.unusable.endsWith("which is owned by another user (uid 65534)"))
        << honoured.unusable.toStdString();
    EXPECT_EQ(cleaned.value(Item::Junk).count, 0);
    EXPECT_TRUE(f.exists(".cache/app/drop"));
}

// The desktop's history lists are files too: a kept one is neither read for a count nor rewritten.
TEST(EngineKeepList, KeptHistoryFileIsNeitherCountedNorRewritten)
{
    KeptHome f;
    const QByteArray xbel =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">\n"
        "  <bookmark href=\"file:///home/u/report.odt\" added=\"2024-01-01T00:00:00Z\"/>\n</xbel>\n";
    // Both history files get the same single bookmark, so the difference between the counts 0 and
    // 1 comes from the keep-list alone.
    const QString recent = f.home.write(f.home.dataHome() + "/recently-used.xbel", xbel);
    f.home.write(f.home.configHome() + "/gtk-3.0/servers", xbel);
    f.keep("~/.local/share/recently-used.xbel\n");

    const engine::ScanResult scan = f.scan();
    EXPECT_EQ(scan.count(Item::RecentDocs), 0);
    EXPECT_EQ(scan.count(Item::RecentServers), 1); // the servers list is not kept

    const auto cleaned = f.engine().clean({Item::RecentDocs, Item::RecentServers});
    EXPECT_EQ(cleaned.value(Item::RecentDocs).count, 0);
    EXPECT_EQ(cleaned.value(Item::RecentServers).count, 1);
    QFile file(recent);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared byte for byte, since a count of 0 alone would not show that the file had been
    // written anew.
    EXPECT_EQ(file.readAll(), xbel);
}
