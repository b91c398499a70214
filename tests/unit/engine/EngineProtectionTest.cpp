// SPDX-License-Identifier: GPL-3.0-or-later
// What the engine protects, decided on what each path really is: a table per rule, each row a home that
// would show the rule's breach. Every case cleans every item and checks what stayed and what went.
#include "EngineFixture.h"

#include "engine/core/Report.h"

#include <QDir>
#include <QDirIterator>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <functional>

using engine::Item;

namespace {

constexpr int kDay = 24 * 60 * 60;

struct ProtectionCase
{
    const char *name;
    std::function<void(EngineFixture &)> arrange;
    QStringList stays; // relative to the home, absolute, "T/..." in the temporary folder, "R/..." the root
    QStringList goes;  // shows that the clean did run where it may
};

// Cleans every item of each case's home; what must stay stays, what may go went.
void expectEach(const std::vector<ProtectionCase> &cases, const engine::RunControl &control = {})
{
    // Each case gets a home of its own, so nothing left by one row can hide a breach in the next.
    // The clock is set before arrange() runs, and the engine is asked for only after it, when the
    // home and its environment are complete.
    for (const ProtectionCase &c : cases) {
        SCOPED_TRACE(c.name);
        EngineFixture f;
        f.env.now = time(nullptr) + 3 * kDay; // every temporary file made counts as old
        c.arrange(f);
        f.engine().clean(engine::allItems(), control);
        // "T/": the stand-in for the temporary folder; "R/": the fixture's root.
        const auto where = [&](const QString &path) {
            // mid(1) drops the letter and keeps the slash: "T/old.txt" becomes the temporary
            // folder followed by "/old.txt". Any other path is handed on as it is.
            return path.startsWith(QLatin1String("T/"))   ? f.home.tmp() + path.mid(1)
                   : path.startsWith(QLatin1String("R/")) ? f.home.root() + path.mid(1)
                                                          : path;
        };
        for (const QString &path : c.stays)
            EXPECT_TRUE(f.exists(where(path))) << "gone: " << path.toStdString();
        for (const QString &path : c.goes)
            EXPECT_FALSE(f.exists(where(path))) << "left: " << path.toStdString();
    }
}

// Moves the folder at rel elsewhere and leaves a link naming it where it was.
void relocate(EngineFixture &f, const QString &rel, const QString &to)
{
    // The rename needs the parent of the new place to exist, and the link can only be made once
    // the old name is free. After relocate(f, ".ssh", ".cache/ssh") the files lie in .cache/ssh
    // and .ssh is a link to it. The new place may be given as an absolute path too, as the cases
    // with the temporary folder do.
    QDir().mkpath(QFileInfo(f.path(to)).absolutePath());
    ASSERT_EQ(rename(QFile::encodeName(f.path(rel)).constData(), QFile::encodeName(f.path(to)).constData()),
              0);
    f.symlink(f.path(to), rel);
}

// Writes a profiles.ini with a single profile and replaces the one before. With relative set, the
// path is meant from the folder of profiles.ini, so "." names that folder itself; otherwise it
// must be absolute.
void writeProfilesIni(EngineFixture &f, const QString &path, bool relative)
{
    f.home.write(".mozilla/firefox/profiles.ini",
                 "[Profile0]\nName=p\nIsRelative=" + QByteArray(relative ? "1" : "0") +
                     "\nPath=" + QFile::encodeName(path) + "\n");
}

// Goes by the path in the environment, the same one the engine is given, and replaces a list
// written earlier.
void keep(EngineFixture &f, const QByteArray &lines)
{
    f.home.write(f.env.keepListFile, lines);
}

// A trashed folder album (one.jpg, sub/two.jpg) and a trashed file letter.txt, each with its info.
void trashSome(EngineFixture &f)
{
    const QString trash = f.home.dataHome() + "/Trash/";
    for (const char *file : {"files/album/one.jpg", "files/album/sub/two.jpg", "files/letter.txt"})
        f.home.write(trash + file, "x");
    for (const char *info : {"info/album.trashinfo", "info/letter.txt.trashinfo"})
        f.home.write(trash + info, "[Trash Info]\nPath=/home/u/x\n");
}

// Relative to the home and with a slash at the end, so that a name can be added directly and a
// path can be tested for lying inside the trash.
const QString kTrash = QStringLiteral(".local/share/Trash/");

} // namespace

// Rule: protection follows links; a walk never does. Whatever is protected is resolved through every link,
// and the folder it really is stays, whichever target it lies in.
TEST(EngineProtection, ProtectionFollowsLinksAndTheWalkNever)
{
    expectEach({
        {"a Firefox profile linked into the cache",
         [](EngineFixture &f) {
             // The profile's files end up as plain files below .cache, where a junk clean would
             // take them. Only following the link from .mozilla shows what they are. other.txt
             // beside them must go, or the case would pass with a clean that did nothing.
             for (const char *name : {"prefs.js", "logins.json", "key4.db"})
                 f.file(QStringLiteral(".mozilla/firefox/p.default/") + name);
             relocate(f, ".mozilla/firefox/p.default", ".cache/ffp");
             f.file(".cache/other.txt");
         },
         {".cache/ffp/logins.json", ".cache/ffp/key4.db", ".mozilla/firefox/p.default"},
         {".cache/other.txt"}},
        {"a profiles.ini path through a link into the cache",
         [](EngineFixture &f) {
             for (const char *name : {"prefs.js", "logins.json"})
                 f.file(QStringLiteral(".cache/ffm/main/") + name);
             // Here the profile was in the cache all along and no link stands in its usual place.
             // The only trace is the path in profiles.ini, which has to be resolved through ff to
             // .cache/ffm/main.
             f.symlink(f.path(".cache/ffm"), "ff");
             writeProfilesIni(f, f.path("ff/main"), false);
             f.file(".cache/other.txt");
         },
         {".cache/ffm/main/logins.json", ".cache/ffm/main/prefs.js"},
         {".cache/other.txt"}},
        {"a Chrome user-data folder linked into the cache",
         [](EngineFixture &f) {
             for (const char *name : {"Preferences", "Login Data", "Bookmarks"})
                 f.file(QStringLiteral(".config/google-chrome/Default/") + name);
             // The whole user-data folder is moved, so the profile is found only below the
             // resolved folder. The Chromium case after it moves a single profile and leaves the
             // folder above it in place.
             relocate(f, ".config/google-chrome", ".cache/chrome-data");
             f.file(".cache/other.txt");
         },
         {".cache/chrome-data/Default/Login Data", ".cache/chrome-data/Default/Bookmarks"},
         {".cache/other.txt"}},
        {"Chromium's Default profile linked into the cache",
         [](EngineFixture &f) {
             for (const char *name : {"Preferences", "Login Data"})
                 f.file(QStringLiteral(".config/chromium/Default/") + name);
             relocate(f, ".config/chromium/Default", ".cache/cr-default");
             f.file(".cache/other.txt");
         },
         {".cache/cr-default/Login Data", ".cache/cr-default/Preferences"},
         {".cache/other.txt"}},
        {"a profile that a sync tool keeps in the temporary folder",
         [](EngineFixture &f) {
             for (const char *name : {"prefs.js", "key4.db"})
                 f.file(QStringLiteral(".mozilla/firefox/x.default/") + name);
             // The same rule in another target: the clock is three days ahead, so these files
             // count as old and nothing but their being a profile saves them. old.txt shows that
             // age alone is enough to go.
             relocate(f, ".mozilla/firefox/x.default", f.home.tmp() + "/psd-x.default");
             f.file(f.home.tmp() + "/old.txt");
         },
         {"T/psd-x.default/key4.db", "T/psd-x.default/prefs.js"},
         {"T/old.txt"}},
        {"a folder of a profile linked into the cache",
         [](EngineFixture &f) {
             f.file(".mozilla/firefox/p.default/prefs.js");
             f.file(".mozilla/firefox/p.default/storage/default/data.sqlite");
             // The profile itself stays where it was and only its storage folder is a link.
             // Resolving the profile's own path is not enough, the links inside it have to be
             // followed too.
             relocate(f, ".mozilla/firefox/p.default/storage", ".cache/ffstorage");
             f.file(".cache/other.txt");
         },
         {".cache/ffstorage/default/data.sqlite"},
         {".cache/other.txt"}},
        {"a profile only Local State names, linked into the cache",
         [](EngineFixture &f) {
             // The folder holds no Preferences file, so nothing in it marks it as a profile. Its
             // name in the info_cache of Local State is what tells.
             f.home.write(".config/chromium/Local State",
                          R"({"profile": {"info_cache": {"Profile 3": {}}}})");
             f.file(".config/chromium/Profile 3/Login Data");
             relocate(f, ".config/chromium/Profile 3", ".cache/p3");
             f.file(".cache/other.txt");
         },
         {".cache/p3/Login Data"},
         {".cache/other.txt"}},
        {"Documents linked into the cache",
         [](EngineFixture &f) {
             f.file("Documents/letter.odt");
             relocate(f, "Documents", ".cache/docs");
             f.file(".cache/other.txt");
         },
         {".cache/docs/letter.odt"},
         {".cache/other.txt"}},
        {"a program's settings linked into the cache by a dotfile manager",
         [](EngineFixture &f) {
             f.file(".config/nvim/init.lua");
             // No browser and no user folder this time: a program's folder directly below .config
             // is protected through its link in the same way.
             relocate(f, ".config/nvim", ".cache/dotfiles/nvim");
             f.file(".cache/other.txt");
         },
         {".cache/dotfiles/nvim/init.lua"},
         {".cache/other.txt"}},
        {"the keyrings linked into the cache",
         [](EngineFixture &f) {
             f.file(".local/share/keyrings/login.keyring");
             relocate(f, ".local/share/keyrings", ".cache/kr");
             f.file(".cache/other.txt");
         },
         {".cache/kr/login.keyring"},
         {".cache/other.txt"}},
        {"the data directory linked into the temporary folder",
         [](EngineFixture &f) {
             f.file(".local/share/Kalu Software/Kalu TAVI/plist.plist");
             relocate(f, ".local/share/Kalu Software/Kalu TAVI", f.home.tmp() + "/kalu");
             f.file(f.home.tmp() + "/old.txt");
         },
         {"T/kalu/plist.plist"},
         {"T/old.txt"}},
        {"a link in the cache to a profile: the link goes, never what it names",
         [](EngineFixture &f) {
             f.file(".mozilla/firefox/p.default/prefs.js");
             f.file(".mozilla/firefox/p.default/logins.json");
             // The link points the other way here. It is itself an entry of the cache and goes,
             // and the walk must remove the link without stepping through it into the profile.
             f.symlink(f.path(".mozilla/firefox/p.default"), ".cache/to-profile");
         },
         {".mozilla/firefox/p.default/logins.json"},
         {".cache/to-profile"}},
    });
}

// The XDG homes are protected as the programs given the variables see them: a value the engine refuses
// (a link) still names the programs' folder.
TEST(EngineProtection, AnXdgHomeGivenThroughALinkIsProtected)
{
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
        SCOPED_TRACE(variable);
        EngineFixture f;
        f.file(".cache/xdg/App/settings.ini");
        f.file(".cache/other.txt");
        f.symlink(f.path(".cache/xdg"), "xdg-link");
        // The variable is read while the environment is being made and must name the link just
        // then. It is put back at once, so the next round and other tests see the old value.
        const QByteArray old = qgetenv(variable);
        qputenv(variable, QFile::encodeName(f.path("xdg-link")));
        engine::Environment env = engine::Environment::fromProcess();
        qputenv(variable, old);
        // fromProcess() brings in the machine's own temporary and crash folders. The fixture's
        // take their place before the clean, which would otherwise reach outside the test's home.
        env.tmp = f.home.tmp();
        env.varTmp = f.home.varTmp();
        env.varCrash = f.home.varCrash();
        env.mountsFile.clear();
        engine::Engine(env).clean(engine::allItems());
        // settings.ini lies below .cache by its real path and would go as junk. It stays only if
        // the link named by the variable was followed for protection, even where the engine does
        // not take it as one of its homes.
        EXPECT_TRUE(f.exists(".cache/xdg/App/settings.ini"));
        EXPECT_FALSE(f.exists(".cache/other.txt"));
    }
}

// Rule: a kept path keeps what lies below it, in every item, decided by what the path really is.
TEST(EngineProtection, AKeptPathKeepsEverythingBelowItInEveryItem)
{
    expectEach({
        {"the home kept: nothing in it goes, the trash included",
         [](EngineFixture &f) {
             trashSome(f);
             f.file(".cache/app/junk");
             f.file(".config/App/Cache/c");
             // The temporary folder is not inside the home, so keeping "~/" says nothing about it
             // and old.txt goes.
             f.file(f.home.tmp() + "/old.txt");
             keep(f, "~/\n");
         },
         {kTrash + "files/letter.txt", kTrash + "info/letter.txt.trashinfo", ".cache/app/junk",
          ".config/App/Cache/c"},
         {"T/old.txt"}},
        {"the data home kept: the trash stays",
         [](EngineFixture &f) {
             trashSome(f);
             f.file(".cache/junk");
             keep(f, "~/.local/share\n");
         },
         {kTrash + "files/letter.txt", kTrash + "files/album/sub/two.jpg", kTrash + "info/album.trashinfo"},
         {".cache/junk"}},
        {"the data home kept through an alias: the trash stays",
         [](EngineFixture &f) {
             trashSome(f);
             f.file(".config/App/Cache/c");
             // The list names ~/l/share, which as text has nothing in common with
             // .local/share/Trash. The two meet only once the link l is resolved, and the same
             // holds for ~/c/App.
             f.symlink(f.path(".local"), "l");
             f.symlink(f.path(".config"), "c");
             keep(f, "~/l/share\n~/c/App\n");
         },
         {kTrash + "files/letter.txt", kTrash + "info/letter.txt.trashinfo", ".config/App/Cache/c"},
         {}},
        {"the trash's files kept: the trash stays",
         [](EngineFixture &f) {
             trashSome(f);
             // The trash folder itself is not named, only files in it. The restore information
             // lies beside that folder and must stay too, for without it the kept items could not
             // be put back.
             keep(f, "~/.local/share/Trash/files\n");
         },
         {kTrash + "files/letter.txt", kTrash + "info/letter.txt.trashinfo", kTrash + "files/album/one.jpg"},
         {}},
        {"a file of a trashed folder kept through an alias: the item stays whole with its info",
         [](EngineFixture &f) {
             trashSome(f);
             f.symlink(f.home.dataHome() + "/Trash", "t");
             // Keeping one file deep in album holds the whole item back, one.jpg and the
             // information included, since a trashed folder is removed or left as one. letter.txt
             // is another item and goes.
             keep(f, "~/t/files/album/sub/two.jpg\n");
         },
         {kTrash + "files/album/one.jpg", kTrash + "files/album/sub/two.jpg",
          kTrash + "info/album.trashinfo"},
         {kTrash + "files/letter.txt", kTrash + "info/letter.txt.trashinfo"}},
        {"a file of a trashed folder kept with HOME given as an alias",
         [](EngineFixture &f) {
             trashSome(f);
             const QString alias = f.home.root() + "/homelink";
             ASSERT_EQ(::symlink(QFile::encodeName(f.home.home()).constData(),
                                 QFile::encodeName(alias).constData()),
                       0);
             // "~" now stands for the link, while the trash may be reached by the real path. Both
             // spellings have to lead to the same file for the line to take effect.
             f.env.home = alias;
             keep(f, "~/.local/share/Trash/files/album/one.jpg\n");
         },
         {kTrash + "files/album/one.jpg", kTrash + "files/album/sub/two.jpg",
          kTrash + "info/album.trashinfo"},
         {kTrash + "files/letter.txt"}},
        {"a kept path that is a link keeps the link and the folder it names",
         [](EngineFixture &f) {
             f.file(".cache/real/data.bin");
             // Two things are kept by one line: the entry klink, which as a link in the cache
             // would go, and the folder real, which the list does not name.
             f.symlink(f.path(".cache/real"), ".cache/klink");
             f.file(".cache/other.txt");
             keep(f, "~/.cache/klink\n");
         },
         {".cache/klink", ".cache/real/data.bin"},
         {".cache/other.txt"}},
        {"a kept folder spelled loosely",
         [](EngineFixture &f) {
             f.file(".cache/app/keep/k1");
             f.file(".cache/app/drop");
             // The folder x is never made, so the path as written could not be opened. It has to
             // be tidied to ~/.cache/app/keep before it is compared, and the slash at the end must
             // make no difference.
             keep(f, "~/.cache/x/../app/keep/\n");
         },
         {".cache/app/keep/k1"},
         {".cache/app/drop"}},
    });
}

// Rule: no target takes in the user's own data. A user's folder that user-dirs.dirs places inside a target
// is never entered, and a target that is one, or lies in one, is refused.
TEST(EngineProtection, NoTargetTakesInTheUsersOwnFolders)
{
    // Turns a key and a path into one line, "DOCUMENTS" and "$HOME/.cache/docs" into
    // XDG_DOCUMENTS_DIR="$HOME/.cache/docs". The file is written anew each time, so a case has one
    // such folder at a time.
    const auto userDir = [](EngineFixture &f, const char *key, const QString &path) {
        f.home.write(".config/user-dirs.dirs",
                     "XDG_" + QByteArray(key) + "_DIR=\"" + QFile::encodeName(path) + "\"\n");
    };
    expectEach({
        {"Documents inside the cache",
         [&](EngineFixture &f) {
             f.file(".cache/docs/letter.odt");
             f.file(".cache/other.txt");
             userDir(f, "DOCUMENTS", "$HOME/.cache/docs");
         },
         {".cache/docs/letter.odt"},
         {".cache/other.txt"}},
        {"Downloads inside the temporary folder",
         [&](EngineFixture &f) {
             f.file(f.home.tmp() + "/dl/installer.iso");
             f.file(f.home.tmp() + "/old.txt");
             userDir(f, "DOWNLOAD", f.home.tmp() + "/dl");
         },
         {"T/dl/installer.iso"},
         {"T/old.txt"}},
        {"Downloads are the temporary folder",
         [&](EngineFixture &f) {
             f.file(f.home.tmp() + "/installer.iso");
             // The target as a whole is the user's folder, so there is no part left that may go,
             // and goes stays empty. In the case before, only the folder dl inside the target was
             // left out.
             userDir(f, "DOWNLOAD", f.home.tmp());
         },
         {"T/installer.iso"},
         {}},
        {"Pictures inside an application's cache",
         [&](EngineFixture &f) {
             f.file(".config/App/Cache/pics/photo.jpg");
             f.file(".config/App/Cache/c");
             // A folder of the user's deep inside a target is passed over, while the file c next
             // to it still goes: the target is not given up for its sake.
             userDir(f, "PICTURES", "$HOME/.config/App/Cache/pics");
         },
         {".config/App/Cache/pics/photo.jpg"},
         {".config/App/Cache/c"}},
        {"Music is the thumbnails folder",
         [&](EngineFixture &f) {
             f.file(".thumbnails/song.ogg");
             userDir(f, "MUSIC", "$HOME/.thumbnails");
         },
         {".thumbnails/song.ogg"},
         {}},
        {"the trash lies in Documents",
         [&](EngineFixture &f) {
             trashSome(f);
             // The trash is neither the folder named nor a parent of it but lies two levels below,
             // and that is enough to refuse it.
             userDir(f, "DOCUMENTS", "$HOME/.local");
         },
         {kTrash + "files/letter.txt", kTrash + "info/letter.txt.trashinfo"},
         {}},
        {"a folder of keys linked into the cache",
         [&](EngineFixture &f) {
             f.file(".ssh/id_ed25519");
             // The folder .ssh does not appear in user-dirs.dirs. It is protected by what it is,
             // and through its link.
             relocate(f, ".ssh", ".cache/ssh");
             f.file(".cache/other.txt");
         },
         {".cache/ssh/id_ed25519"},
         {".cache/other.txt"}},
        {"Desktop set to the home says nothing of the folders in it",
         [&](EngineFixture &f) {
             f.file(".cache/other.txt");
             // In user-dirs.dirs a folder set to the home means that there is none. Taken
             // literally it would make everything in the home the user's own, and no target there
             // could be cleaned.
             userDir(f, "DESKTOP", "$HOME/");
         },
         {},
         {".cache/other.txt"}},
    });
}

// A refused target says why.
TEST(EngineProtection, ATargetInAUsersFolderIsRefusedAndReported)
{
    EngineFixture f;
    f.file(f.home.tmp() + "/installer.iso");
    f.home.write(".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"" + QFile::encodeName(f.home.tmp()) + "\"\n");
    const engine::ItemResult junk = f.clean(Item::Junk);
    EXPECT_TRUE(
        junk.skipped.contains(f.home.tmp() + ": one of your own folders (" + f.home.tmp() + "), not cleaned"))
        << junk.skipped.join('\n').toStdString();
    trashSome(f);
    // The second half uses the same fixture with the file written anew. The first message is for a
    // target that is the user's folder, this one for a target that lies inside it, and the folder
    // named in brackets is then .local and not the trash.
    f.home.write(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/.local\"\n");
    const engine::ItemResult trash = f.clean(Item::Trash);
    EXPECT_TRUE(trash.skipped.contains(f.home.dataHome() + "/Trash: inside one of your own folders (" +
                                       f.path(".local") + "), not cleaned"))
        << trash.skipped.join('\n').toStdString();
}

// Rule: a profile is a profile. profiles.ini may name any folder; one is taken only when it looks like a
// profile and is neither the home, nor above it, nor a system folder.
TEST(EngineProtection, AProfilesIniPathIsTakenOnlyForAProfile)
{
    expectEach({
        {"the home",
         [](EngineFixture &f) {
             f.file("cache2/notes.txt");
             // prefs.js makes the home look like a profile, so its looks cannot be the reason for
             // refusing it. cache2 is the folder that a profile's cache clean would empty, here
             // with a note of the user's in it.
             f.file("prefs.js");
             writeProfilesIni(f, f.home.home(), false);
         },
         {"cache2/notes.txt"},
         {}},
        {"a folder above the home",
         [](EngineFixture &f) {
             f.file(f.home.root() + "/cache2/notes.txt");
             f.file(f.home.root() + "/prefs.js");
             writeProfilesIni(f, f.home.root(), false);
         },
         {"R/cache2/notes.txt"},
         {}},
        {"a folder that does not look like a profile",
         [](EngineFixture &f) {
             // No prefs.js here: a folder that merely has a cache2 in it is not taken for a
             // profile, although profiles.ini names it.
             f.file("Projects/cache2/build.o");
             writeProfilesIni(f, f.path("Projects"), false);
         },
         {"Projects/cache2/build.o"},
         {}},
        {"the profiles folder itself",
         [](EngineFixture &f) {
             f.file(".mozilla/firefox/cache2/x");
             f.file(".mozilla/firefox/prefs.js");
             writeProfilesIni(f, ".", true);
         },
         {".mozilla/firefox/cache2/x"},
         {}},
        {"a profile elsewhere is a profile",
         [](EngineFixture &f) {
             // The counterpart to the refusals: a real profile outside .mozilla is accepted, its
             // cache goes and its settings stay. Without this row a clean that ignored
             // profiles.ini would pass.
             f.file("elsewhere/ff/prefs.js");
             f.file("elsewhere/ff/cache2/entries/E1");
             writeProfilesIni(f, f.path("elsewhere/ff"), false);
         },
         {"elsewhere/ff/prefs.js"},
         {"elsewhere/ff/cache2/entries/E1"}},
    });
}

// ... nor a system folder. A folder below /dev/shm lies in a system tree and can be made by anyone.
TEST(EngineProtection, AProfileInASystemFolderIsNoProfile)
{
    // Removed with its contents when the test ends, as it lies outside the fixture's home. The
    // folder looks like a profile in every way, so its place is the one thing that speaks against
    // it.
    QTemporaryDir shm(QStringLiteral("/dev/shm/engine-protection-XXXXXX"));
    if (!shm.isValid())
        GTEST_SKIP() << "no /dev/shm to make a folder in";
    EngineFixture f;
    f.file(shm.path() + "/prefs.js");
    f.file(shm.path() + "/cache2/entry");
    writeProfilesIni(f, shm.path(), false);
    f.clean(Item::Cache);
    EXPECT_TRUE(f.exists(shm.path() + "/cache2/entry"));
}

// Rule: a folder that leaves a target during a clean is left alone, with everything it holds then, and said.
// Amid a folder's own files at most one batch more goes before the next check finds it moved.
TEST(EngineProtection, AFolderThatLeavesATargetDuringACleanIsLeftAlone)
{
    constexpr int kBatch = 64;
    const struct
    {
        const char *name;
        engine::WalkHookPoint point;
        const char *entry; // the hook's entry at which it moves (empty: the 10th of that point)
        const char *from, *to;
        // The first three rows move the folder as a subfolder is about to be opened, and not one
        // file may go after that. The last moves it between unlinks, where up to a batch may still
        // follow.
        int mayGo; // of what the moved folder held at the move
    } cases[] = {
        {"a folder moved into Documents while the clean is inside it", engine::WalkHookPoint::BeforeOpen,
         "sub", ".cache/big", "Documents/moved", 0},
        {"the cache home moved away", engine::WalkHookPoint::BeforeOpen, "sub", ".cache",
         "Documents/oldcache", 0},
        {"an item restored from the trash while it is emptied", engine::WalkHookPoint::BeforeOpen, "sub",
         ".local/share/Trash/files/album", "Documents/restored", 0},
        {"a folder moved amid its own files", engine::WalkHookPoint::BeforeUnlink, "", ".cache/many",
         "Documents/moved", kBatch},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EngineFixture f;
        // An empty entry selects the row that counts calls instead of waiting for a name. Its 300
        // files are several batches of 64, so a clean that failed to notice the move would remove
        // far more than the row allows.
        const bool many = !*c.entry;
        if (many) {
            for (int i = 0; i < 300; ++i)
                f.file(QStringLiteral(".cache/many/f%1").arg(i));
        } else {
            for (const char *file : {".cache/big/a1", ".cache/big/sub/b1", ".cache/big/later/c1",
                                     ".cache/big/later/deeper/d1", ".cache/big/zz/z1"})
                f.file(file);
            trashSome(f);
            // Puts a folder below album/sub, so the walk of the trashed item still has something
            // ahead of it when "sub" is opened.
            f.file(kTrash + "files/album/sub/deeper/three.jpg");
        }
        QStringList atMove;
        int seen = 0;
        engine::RunControl control;
        // With one thread the walk has a single order, and the hook can change atMove and seen
        // without a lock.
        control.threads = 1;
        control.hook = [&](engine::WalkHookPoint point, int, const char *name) {
            // Once atMove is filled the folder has moved and the hook does nothing more. The point
            // is tested before ++seen, so only calls for that point are counted and the tenth of
            // them makes the move.
            if (!atMove.isEmpty() || point != c.point || (many ? ++seen != 10 : strcmp(name, c.entry) != 0))
                return;
            QDir().mkpath(QFileInfo(f.path(c.to)).absolutePath());
            ASSERT_EQ(rename(QFile::encodeName(f.path(c.from)).constData(),
                             QFile::encodeName(f.path(c.to)).constData()),
                      0);
            // Listed right after the rename and at the new place, so it holds just the files that
            // were still there at the move. Those removed earlier went rightly and are not counted
            // against the clean.
            for (QDirIterator it(f.path(c.to), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
                atMove << it.next();
        };
        const Item item = QString(c.from).startsWith(kTrash) ? Item::Trash : Item::Junk;
        const engine::ItemResult cleaned = f.clean(item, control);
        // An empty list means that the hook never matched, and the checks below would then pass
        // without having tested anything.
        ASSERT_FALSE(atMove.isEmpty());
        int gone = 0;
        for (const QString &file : atMove)
            gone += !f.exists(file);
        EXPECT_LE(gone, c.mayGo) << atMove.size() << " there at the move";
        EXPECT_TRUE(cleaned.skipped.join('\n').contains("moved during the run, left alone"))
            << cleaned.skipped.join('\n').toStdString();
    }
}

// Rule: a link above a root refuses the roots below it, however the root's own home is named.
TEST(EngineProtection, ALinkAboveARootRefusesTheRootsBelowIt)
{
    EngineFixture f;
    trashSome(f);
    f.file(".config/App/Cache/c");
    // The links stand above the roots, not at them: Trash and App/Cache are ordinary folders whose
    // paths run through .local and .config. After the move their files lie outside the usual
    // places.
    relocate(f, ".local", "elsewhere/local");
    relocate(f, ".config", "elsewhere/config");
    const auto results = f.engine().clean({Item::Trash, Item::AppJunk});
    // The message names the link that caused the refusal and where it leads, not the trash below
    // it, so the user can see which folder to look at.
    EXPECT_TRUE(results.value(Item::Trash)
                    .skipped.join('\n')
                    .contains(f.path(".local") + " is a symbolic link to " + f.path("elsewhere/local")))
        << results.value(Item::Trash).skipped.join('\n').toStdString();
    EXPECT_TRUE(f.exists("elsewhere/local/share/Trash/files/letter.txt"));
    EXPECT_TRUE(f.exists("elsewhere/config/App/Cache/c"));
}

// Running as root, a target may hold other users' files: left alone, and said.
TEST(EngineProtection, OtherUsersFilesInATargetAreLeftWhenRunAsRoot)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "files of another user can only be made as root";
    EngineFixture f;
    const struct
    {
        const char *path;
        Item item;
    } cases[] = {{".cache/app/theirs.bin", Item::Junk},
                 {".config/App/Cache/theirs.bin", Item::AppJunk},
                 {".local/share/Trash/files/theirs.txt", Item::Trash}};
    for (const auto &c : cases) {
        f.file(c.path);
        // lchown changes the entry itself and would not follow a link. All three files are handed
        // over before the first clean.
        ASSERT_EQ(lchown(QFile::encodeName(f.path(c.path)).constData(), 65534, 65534), 0);
    }
    // Lies in the same folder as theirs.bin. It must go in the Junk clean, which shows that a
    // foreign file holds back itself and not its neighbours.
    f.file(".cache/app/mine.bin");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const engine::ItemResult cleaned = f.clean(c.item);
        EXPECT_TRUE(f.exists(c.path));
        EXPECT_TRUE(
            cleaned.skipped.contains(f.path(c.path) + ": owned by another user (uid 65534), left alone"))
            << cleaned.skipped.join('\n').toStdString();
    }
    EXPECT_FALSE(f.exists(".cache/app/mine.bin"));
}

// A program started from an old file in the temporary folder runs from it: that file is in use.
TEST(EngineProtection, TheProgramOfARunningProcessIsNoOldTemporaryFile)
{
    EngineFixture f;
    // Three days ahead, so the program copied below is old enough to go. What saves it can then
    // only be that it is in use.
    f.env.now = time(nullptr) + 3 * kDay;
    const QString program = f.home.tmp() + "/tool";
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
    chmod(QFile::encodeName(program).constData(), 0755);
    const pid_t child = fork();
    if (child == 0) {
        // A successful execl does not return. If it fails, _exit ends the child at once with 127,
        // without running the test program's exit handlers a second time.
        execl(QFile::encodeName(program).constData(), "tool", "30", static_cast<char *>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    // Until it runs the file is still only a file.
    for (int i = 0; i < 500; ++i) {
        // readlink adds no terminating zero. The buffer is zeroed and one byte is held back from
        // it, so the result is a proper string even when the path fills it.
        char exe[4096] = {};
        if (readlink(QByteArray("/proc/" + QByteArray::number(child) + "/exe").constData(), exe,
                     sizeof exe - 1) > 0 &&
            QFile::decodeName(exe) == program)
            break;
        // 500 rounds of 2 ms give the child about a second to start. The loop also ends when that
        // runs out, and the check after it sorts out a child that could not start.
        usleep(2000);
    }
    int status = 0;
    // WNOHANG returns 0 while the child is running. Getting its id back means that it has already
    // ended, so no process uses the file and there is nothing to test.
    if (waitpid(child, &status, WNOHANG) == child)
        GTEST_SKIP() << "the temporary folder does not run programs (noexec)";
    const qint64 counted = f.scan().count(Item::Junk);
    f.clean(Item::Junk);
    // Noted while the program is still running. After the kill the file is an ordinary old one
    // again, so both results are gathered first and checked once the child has been ended and
    // waited for.
    const bool stayed = f.exists(program);
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    EXPECT_EQ(counted, 0);
    EXPECT_TRUE(stayed);
}
