// Where the engine looks, from the process environment.
#include "support/TempHome.h"

#include "engine/core/Environment.h"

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
