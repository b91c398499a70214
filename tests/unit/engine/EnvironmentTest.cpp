// Where the engine looks, from the process environment.
#include "support/TempHome.h"

#include "engine/core/Environment.h"

#include <QFileInfo>

#include <gtest/gtest.h>
#include <pwd.h>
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

TEST(Environment, RootIsNeverTakenAsTheHome)
{
    TempHome home;
    Variable root("HOME", "/");
    Variable cache("XDG_CACHE_HOME", "");
    Variable data("XDG_DATA_HOME", "");
    Variable config("XDG_CONFIG_HOME", "");
    const engine::Environment env = engine::Environment::fromProcess();
    const struct passwd *account = getpwuid(getuid());
    const QString expected =
        account && QByteArray(account->pw_dir) != "/" ? QString::fromLocal8Bit(account->pw_dir) : QString();
    EXPECT_EQ(env.home, expected);
    EXPECT_NE(env.cacheHome, "/.cache");
    EXPECT_NE(env.home, "/");
}

// The cache home's contents are junk: an XDG folder that is "/", the home or one of its ancestors would
// make the whole home a target, so the default below the home applies instead.
TEST(Environment, XdgFoldersCoveringTheHomeAreIgnored)
{
    TempHome home;
    const QByteArray h = home.home().toLocal8Bit();
    const QByteArray parent = QFileInfo(home.home()).path().toLocal8Bit();
    const QByteArray rejected[] = {"/", "//", h, h + "/", h + "/.", parent, parent + "/x/..", "/tmp/../"};
    for (const QByteArray &value : rejected) {
        SCOPED_TRACE(value.constData());
        Variable cache("XDG_CACHE_HOME", value);
        Variable config("XDG_CONFIG_HOME", value);
        Variable data("XDG_DATA_HOME", value);
        const engine::Environment env = engine::Environment::fromProcess();
        EXPECT_EQ(env.cacheHome, home.home() + "/.cache");
        EXPECT_EQ(env.configHome, home.home() + "/.config");
        EXPECT_EQ(env.dataHome, home.home() + "/.local/share");
    }
    // Folders below the home or beside it are the user's choice; a name that merely starts like the home
    // is not its ancestor.
    const QByteArray accepted[] = {h + "/cache", h + "-elsewhere", "/srv/cache"};
    for (const QByteArray &value : accepted) {
        SCOPED_TRACE(value.constData());
        Variable cache("XDG_CACHE_HOME", value);
        EXPECT_EQ(engine::Environment::fromProcess().cacheHome, QString::fromLocal8Bit(value));
    }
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
