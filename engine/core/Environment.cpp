#include "engine/core/Environment.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <unistd.h>

#include <ctime>

namespace engine {

namespace {

// An XDG variable counts only when it holds an absolute path below or beside the home; otherwise the
// default applies. The cache home's contents are junk, so "/", the home itself or one of its ancestors
// would make the whole home (or system) a target.
QString xdgOr(const char *variable, const QString &home, const QString &fallback)
{
    const QString raw = qEnvironmentVariable(variable);
    if (!raw.startsWith(QLatin1Char('/')))
        return fallback;
    const QString value = QDir::cleanPath(raw);
    if (value == QLatin1String("/"))
        return fallback;
    if (!home.isEmpty() && (home == value || home.startsWith(value + QLatin1Char('/'))))
        return fallback;
    return value;
}

} // namespace

Environment Environment::fromProcess()
{
    Environment env;
    QString home = qEnvironmentVariable("HOME");
    // Started without a usable HOME: the account's own home, never "/" (whose snap and cache folders are
    // the system's).
    if (!home.startsWith(QLatin1Char('/')) || QDir::cleanPath(home) == QLatin1String("/")) {
        const struct passwd *account = getpwuid(getuid());
        home = account && account->pw_dir ? QFile::decodeName(account->pw_dir) : QString();
    }
    home = QDir::cleanPath(home);
    // No home at all: nothing below it is looked at.
    env.home = home.startsWith(QLatin1Char('/')) && home != QLatin1String("/") ? home : QString();
    auto below = [&](const char *rel) {
        return env.home.isEmpty() ? QString() : env.home + QLatin1String(rel);
    };
    env.dataHome = xdgOr("XDG_DATA_HOME", env.home, below("/.local/share"));
    env.configHome = xdgOr("XDG_CONFIG_HOME", env.home, below("/.config"));
    env.cacheHome = xdgOr("XDG_CACHE_HOME", env.home, below("/.cache"));
    env.uid = getuid();
    // Stand-ins for the system folders, for sandboxes and the integration tests; an empty
    // KALU_SWEEP_MOUNTS means no volume trashes.
    const struct
    {
        const char *variable;
        QString *field;
    } overrides[] = {{"KALU_SWEEP_TMP", &env.tmp},
                     {"KALU_SWEEP_VAR_TMP", &env.varTmp},
                     {"KALU_SWEEP_VAR_CRASH", &env.varCrash},
                     {"KALU_SWEEP_MOUNTS", &env.mountsFile}};
    for (const auto &o : overrides)
        if (qEnvironmentVariableIsSet(o.variable))
            *o.field = qEnvironmentVariable(o.variable);
    // Only ever later than the clock: an earlier "now" would make fresh files look old.
    bool ok = false;
    const qint64 now = qEnvironmentVariable("KALU_SWEEP_NOW").toLongLong(&ok);
    if (ok && now > qint64(time(nullptr)))
        env.now = now;
    return env;
}

Environment Environment::forHome(const QString &home, const QString &tmp, const QString &varTmp,
                                 const QString &varCrash)
{
    Environment env;
    env.home = QDir::cleanPath(home);
    env.dataHome = env.home + QStringLiteral("/.local/share");
    env.configHome = env.home + QStringLiteral("/.config");
    env.cacheHome = env.home + QStringLiteral("/.cache");
    env.tmp = tmp;
    env.varTmp = varTmp;
    env.varCrash = varCrash;
    // No volume trashes unless a test lists its own mounts.
    env.mountsFile = QString();
    env.uid = getuid();
    return env;
}

} // namespace engine
