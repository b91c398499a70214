// SPDX-License-Identifier: GPL-3.0-or-later
// Where the engine looks, from the process environment.
#include "support/TempHome.h"

#include "engine/core/Environment.h"

#include "engine/core/Engine.h"
#include "engine/core/Report.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets a variable for the scope of one test.
struct Variable
{
    QByteArray name, old;
    bool wasSet;
    Variable(const char *n, const QByteArray &value)
        : name(n), old(qgetenv(n)), wasSet(qEnvironmentVariableIsSet(n))
    {
        qputenv(n, value);
    }
    ~Variable()
    {
        if (wasSet)
            qputenv(name.constData(), old);
        else
            qunsetenv(name.constData());
    }
};

} // namespace

TEST(Environment, XdgFoldersAndStandInsComeFromTheEnvironment)
{
    TempHome home;
    Variable config("XDG_CONFIG_HOME", "relative/is/ignored");
    Variable tmp("KALU_SWEEP_TMP", "/stand/in/tmp");
    Variable mounts("KALU_SWEEP_MOUNTS", "");
    const engine::Environment env = engine::Environment::fromProcess();
    EXPECT_EQ(env.home, home.home());
    EXPECT_EQ(env.cacheHome, home.cacheHome());
    EXPECT_EQ(env.dataHome, home.dataHome());
    EXPECT_EQ(env.configHome, home.home() + "/.config");
    EXPECT_EQ(env.tmp, "/stand/in/tmp");
    EXPECT_EQ(env.varTmp, "/var/tmp");
    EXPECT_TRUE(env.mountsFile.isEmpty());
    EXPECT_EQ(env.resultsStorePath(), home.resultsStore());
}

// The account's home as the user database would give it: the test's own, never this machine's.
static QString accountHomeOfTheTest;
static QByteArray testAccountHome(uid_t)
{
    return QFile::encodeName(accountHomeOfTheTest);
}

TEST(Environment, RootIsNeverTakenAsTheHome)
{
    TempHome home;
    accountHomeOfTheTest = home.home();
    Variable root("HOME", "/");
    Variable cache("XDG_CACHE_HOME", "");
    Variable data("XDG_DATA_HOME", "");
    Variable config("XDG_CONFIG_HOME", "");
    const engine::Environment env = engine::Environment::fromProcess(&testAccountHome);
    EXPECT_EQ(env.home, home.home());
    EXPECT_NE(env.cacheHome, "/.cache");
    EXPECT_NE(env.home, "/");
    // An account whose home is "/" gives no home at all.
    accountHomeOfTheTest = QStringLiteral("/");
    const engine::Environment none = engine::Environment::fromProcess(&testAccountHome);
    EXPECT_TRUE(none.home.isEmpty() || none.home != "/");
    EXPECT_FALSE(none.homeRefusal.isEmpty());
}

// An XDG folder is taken only when it is a real folder of the user's that is none of the home, a folder
// above it, a system folder or one of the user's own folders; otherwise the default applies and the reason
// is kept. Decided on the opened folder, never on the text.
TEST(Environment, XdgFoldersAreCheckedOnTheFolderItself)
{
    TempHome home;
    const QByteArray h = QFile::encodeName(home.home());
    const QByteArray root = QFile::encodeName(home.root());
    const QByteArray parent = QFile::encodeName(QFileInfo(home.home()).path());
    home.mkdir("Documents");
    home.mkdir("Tunes");
    home.mkdir("data/letters");
    home.mkdir("cache");
    home.mkdir(home.root() + "/elsewhere");
    home.mkdir(home.root() + "/shared");
    chmod((root + "/shared").constData(), 01777);
    home.write("a-file");
    home.write(home.configHome() + "/user-dirs.dirs",
               "# written by xdg-user-dirs-update\nXDG_MUSIC_DIR=\"$HOME/Tunes\"\n"
               "XDG_DOCUMENTS_DIR=\"$HOME/data/letters\"\nXDG_DESKTOP_DIR=\"$HOME/\"\n");
    ::symlink(h.constData(), (h + "/link-to-home").constData());
    ::symlink("/usr", (h + "/link-to-usr").constData());
    ::mkdir((h + "/odd-\xff").constData(), 0700);
    const bool root0 = geteuid() == 0;
    if (root0) {
        home.mkdir(home.root() + "/theirs");
        chown((root + "/theirs").constData(), 65534, 65534);
    }

    const struct
    {
        QByteArray value;
        QByteArray reason; // empty: accepted
    } cases[] = {
        {"/", "the home or a folder above it"},
        {"//", "the home or a folder above it"},
        {h, "the home or a folder above it"},
        {h + "/", "the home or a folder above it"},
        {parent, "the home or a folder above it"},
        {h + "/.", "not a plain path"},
        {parent + "/x/..", "not a plain path"},
        {"/tmp/../", "not a plain path"},
        {"/proc/self/..", "not a plain path"},
        {"relative/cache", "not an absolute path"},
        {"/usr", "a system folder"},
        {"/usr/share", "a system folder"},
        {"/etc", "a system folder"},
        {"/dev", "a system folder"},
        {"/proc/self/root/usr", "a system folder"},          // the text hides /usr; the folder does not
        {root + "/shared", "a folder shared by every user"}, // like /tmp, whoever owns it
        {h + "/link-to-home", "a symbolic link to " + h + ", not followed"},
        {h + "/link-to-usr", "a symbolic link to /usr, not followed"},
        {h + "/Documents", "one of your own folders (Documents)"},
        {h + "/Tunes", "one of your own folders (" + h + "/Tunes)"},
        {h + "/data", "one of your own folders (" + h + "/data/letters)"},
        {h + "/nothing-here", "does not exist"},
        {h + "/a-file", "not a folder"},
        {h + "/odd-\xff", "not valid UTF-8"},
        {h + "/cache", ""},
        {root + "/elsewhere", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.constData());
        // A value taken for one home may not be another home too: the others stay unset then.
        Variable cache("XDG_CACHE_HOME", c.value);
        Variable config("XDG_CONFIG_HOME", c.reason.isEmpty() ? QByteArray() : c.value);
        Variable data("XDG_DATA_HOME", c.reason.isEmpty() ? QByteArray() : c.value);
        const engine::Environment env = engine::Environment::fromProcess();
        if (c.reason.isEmpty()) {
            EXPECT_EQ(env.cacheHome, QFile::decodeName(c.value));
            EXPECT_TRUE(env.refusedXdg.isEmpty());
            continue;
        }
        EXPECT_EQ(env.cacheHome, home.home() + "/.cache");
        EXPECT_EQ(env.configHome, home.home() + "/.config");
        EXPECT_EQ(env.dataHome, home.home() + "/.local/share");
        ASSERT_EQ(env.refusedXdg.size(), 3);
        EXPECT_EQ(env.refusedXdg[2].first, "XDG_CACHE_HOME");
        EXPECT_TRUE(env.refusedXdg[2].second.contains(QFile::decodeName(c.reason)))
            << env.refusedXdg[2].second.toStdString();
        EXPECT_TRUE(env.refusedXdg[2].second.endsWith(home.home() + "/.cache is used instead"));
    }
    // Another user's folder: as root one given away, as anyone else one of root's that is no system folder.
    struct stat mnt;
    const bool rootsFolder = stat("/mnt", &mnt) == 0 && S_ISDIR(mnt.st_mode) && mnt.st_uid == 0;
    if (root0 || rootsFolder) {
        Variable cache("XDG_CACHE_HOME", root0 ? root + "/theirs" : QByteArray("/mnt"));
        const engine::Environment env = engine::Environment::fromProcess();
        EXPECT_EQ(env.cacheHome, home.home() + "/.cache");
        ASSERT_EQ(env.refusedXdg.size(), 1);
        EXPECT_TRUE(env.refusedXdg[0].second.contains(root0 ? "owned by another user (uid 65534)"
                                                            : "owned by another user (uid 0)"))
            << env.refusedXdg[0].second.toStdString();
    }
}

// The cache home is emptied: it may not be, hold or lie in the user's own folders, the folders of keys
// and secrets, or the other XDG homes as they are used (rule of the folder, not of the text).
TEST(Environment, CacheHomeKeepsClearOfTheUsersData)
{
    TempHome home;
    const QByteArray h = QFile::encodeName(home.home());
    for (const char *folder : {".local/bin", ".local/state", ".ssh", "Documents/work", "stuff/letters",
                               "real/cache", "cfg/conf", "st/state", "plain"})
        home.mkdir(folder);
    home.write(home.configHome() + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/stuff/letters\"\n");
    ::symlink((h + "/real").constData(), (h + "/lnk").constData());

    const struct
    {
        const char *cache;
        const char *config; // XDG_CONFIG_HOME, when set
        const char *state;  // XDG_STATE_HOME, when set
        QString reason;     // empty: taken
    } cases[] = {
        {"/.local", nullptr, nullptr, "holds "},
        {"/.ssh", nullptr, nullptr, "a folder of keys and secrets (" + home.home() + "/.ssh)"},
        {"/Documents/work", nullptr, nullptr, "inside one of your own folders (Documents)"},
        {"/stuff", nullptr, nullptr, "holds one of your own folders (" + home.home() + "/stuff/letters)"},
        {"/stuff/letters/c", nullptr, nullptr,
         "inside one of your own folders (" + home.home() + "/stuff/letters)"},
        {"/.local/share/c", nullptr, nullptr, "inside the data home (" + home.dataHome() + ")"},
        {"/cfg/conf", "/cfg/conf", nullptr, "the config home (" + home.home() + "/cfg/conf)"},
        {"/cfg", "/cfg/conf", nullptr, "holds the config home (" + home.home() + "/cfg/conf)"},
        {"/st", nullptr, "/st/state", "holds the state home (" + home.home() + "/st/state)"},
        // A link above the folder: reached from the home, it is refused like a link at the folder.
        {"/lnk/cache", nullptr, nullptr, home.home() + "/lnk is a symbolic link to " + home.home() + "/real"},
        {"/plain", nullptr, nullptr, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cache);
        home.mkdir(home.home() + c.cache);
        Variable cache("XDG_CACHE_HOME", h + c.cache);
        Variable config("XDG_CONFIG_HOME", c.config ? h + c.config : QByteArray());
        Variable state("XDG_STATE_HOME", c.state ? h + c.state : QByteArray());
        Variable data("XDG_DATA_HOME", QByteArray());
        const engine::Environment env = engine::Environment::fromProcess();
        if (c.reason.isEmpty()) {
            EXPECT_EQ(env.cacheHome, QFile::decodeName(h + c.cache));
            EXPECT_TRUE(env.refusedXdg.isEmpty());
            continue;
        }
        EXPECT_EQ(env.cacheHome, home.cacheHome());
        ASSERT_FALSE(env.refusedXdg.isEmpty());
        EXPECT_EQ(env.refusedXdg.last().first, "XDG_CACHE_HOME");
        EXPECT_TRUE(env.refusedXdg.last().second.contains("refused (" + c.reason))
            << env.refusedXdg.last().second.toStdString();
    }
}

// A refused XDG value is said in the verbose report of the items that look there.
TEST(Environment, RefusedXdgValueIsAVerboseNote)
{
    TempHome home;
    Variable cache("XDG_CACHE_HOME", "/usr");
    engine::Environment env = engine::Environment::fromProcess();
    env.tmp = home.tmp();
    env.varTmp = home.varTmp();
    env.varCrash = home.varCrash();
    env.mountsFile.clear();
    const engine::ScanResult scan = engine::Engine(env).scan();
    const QString note =
        "XDG_CACHE_HOME=/usr refused (a system folder); " + home.cacheHome() + " is used instead";
    EXPECT_EQ(scan.items.value(engine::Item::Junk).notes, QStringList{note});
    EXPECT_TRUE(scan.items.value(engine::Item::Trash).notes.isEmpty());
    EXPECT_TRUE(engine::previewTable(scan, true).contains("    note: " + note.toUtf8()));
    EXPECT_FALSE(engine::previewTable(scan, false).contains("note:"));
    EXPECT_TRUE(engine::previewJson(scan, true).contains(note.toUtf8()));
}

// A home whose bytes are not UTF-8 would be read as another folder's name: nothing is looked at, and every
// item says so.
TEST(Environment, HomeThatIsNotUtf8IsRefusedAndReported)
{
    TempHome temp;
    const QByteArray odd = QFile::encodeName(temp.root()) + "/home-\xff";
    // What a lossy reading of the name would give: a different folder, which must stay untouched.
    const QString lossy = QFile::decodeName(odd);
    ::mkdir(odd.constData(), 0700);
    temp.write(lossy + "/.cache/precious.txt", "x");
    ::mkdir((odd + "/.cache").constData(), 0700);
    ::close(::open((odd + "/.cache/junk").constData(), O_CREAT | O_WRONLY, 0600));
    Variable h("HOME", odd);
    Variable cache("XDG_CACHE_HOME", "");
    Variable data("XDG_DATA_HOME", "");
    Variable config("XDG_CONFIG_HOME", "");
    engine::Environment env = engine::Environment::fromProcess();
    EXPECT_TRUE(env.home.isEmpty());
    EXPECT_TRUE(env.cacheHome.isEmpty());
    EXPECT_TRUE(env.homeRefusal.contains("not valid UTF-8"));
    env.tmp = env.varTmp = env.varCrash = env.mountsFile = QString();

    const engine::Engine engine(env);
    const engine::ScanResult scan = engine.scan();
    for (engine::Item item : engine::allItems()) {
        SCOPED_TRACE(engine::itemName(item).toStdString());
        EXPECT_FALSE(scan.items.value(item).clean());
        EXPECT_TRUE(scan.items.value(item).skipped.join('\n').contains("HOME: the home"));
    }
    const engine::ItemResult cleaned = engine.clean({engine::Item::Junk}).value(engine::Item::Junk);
    EXPECT_EQ(cleaned.skippedCount, 1);
    EXPECT_TRUE(QFileInfo::exists(lossy + "/.cache/precious.txt"));
    struct stat st;
    EXPECT_EQ(lstat((odd + "/.cache/junk").constData(), &st), 0);
}

// A stand-in "now" may only move the clock on, never back (which would make fresh files look old).
TEST(Environment, StandInNowOnlyMovesTheClockOn)
{
    TempHome home;
    const qint64 later = qint64(time(nullptr)) + 2 * 24 * 60 * 60;
    const struct
    {
        QByteArray value;
        qint64 expected;
    } cases[] = {{QByteArray::number(later), later}, {"1000", 0}, {"soon", 0}, {"", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.constData());
        Variable now("KALU_SWEEP_NOW", c.value);
        EXPECT_EQ(engine::Environment::fromProcess().now, c.expected);
    }
}
