// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/Environment.h"

#include "engine/core/UniqueFd.h"
#include "engine/core/browsers/PathChecks.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace engine {

bool liesIn(const QString &path, const QStringList &folders)
{
    for (const QString &folder : folders)
        if (path == folder ||
            path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')))
            return true;
    return false;
}

namespace {

// Trees of the system that no XDG home may be (or lie in), unless they hold the home itself.
const char *const kSystemTrees[] = {"/usr",   "/etc",   "/dev",    "/proc", "/sys", "/boot", "/bin", "/lib",
                                    "/lib32", "/lib64", "/libx32", "/sbin", "/var", "/run",  "/opt", "/srv"};

// The user's own folders when user-dirs.dirs does not name them.
const char *const kUserDirs[] = {"Desktop",  "Documents", "Downloads", "Music",
                                 "Pictures", "Public",    "Templates", "Videos"};

FileId idOf(const struct stat &st)
{
    return {st.st_dev, st.st_ino};
}

bool contains(const std::vector<FileId> &ids, FileId id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The folder open at fd and every folder above it, up to the root, as the file system has them.
std::vector<FileId> selfAndAncestors(int fd, FileId stopAt = {})
{
    std::vector<FileId> ids;
    UniqueFd current(fcntl(fd, F_DUPFD_CLOEXEC, 0));
    for (int depth = 0; current && depth < 4096; ++depth) {
        struct stat st;
        if (fstat(current.get(), &st) != 0)
            break;
        if (idOf(st) == stopAt || (!ids.empty() && ids.back() == idOf(st)))
            break; // the stop folder, or "/" (its own parent)
        ids.push_back(idOf(st));
        current.reset(openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    return ids;
}

UniqueFd openFollowing(const QByteArray &path)
{
    return UniqueFd(open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

bool isPlainAbsolute(const QByteArray &value)
{
    if (!value.startsWith('/'))
        return false;
    for (const QByteArray &part : value.split('/'))
        if (part == "." || part == "..")
            return false;
    return true;
}

bool survivesAsText(const QByteArray &bytes)
{
    return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
}

// The user's own folders: the usual ones below the home, and those user-dirs.dirs names in the config
// home asked for and in the default one (the one asked for may be what is being checked).
QList<QPair<QString, QByteArray>> userDirs(const QByteArray &home, const QByteArray &configHome)
{
    QList<QPair<QString, QByteArray>> dirs;
    for (const char *name : kUserDirs)
        dirs.append({QString::fromLatin1(name), home + '/' + name});
    QByteArray contents;
    for (const QByteArray &config : {configHome, home + "/.config"}) {
        QByteArray more;
        QString reason;
        if (paths::readFile(QFile::decodeName(config + "/user-dirs.dirs"), &more, &reason) == paths::Read::Ok)
            contents += more + '\n';
    }
    for (QByteArray line : contents.split('\n')) {
        line = line.trimmed();
        const qsizetype eq = line.indexOf('=');
        if (!line.startsWith("XDG_") || eq <= 0)
            continue;
        QByteArray value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        if (value.startsWith("$HOME"))
            value = home + value.mid(5);
        if (value.startsWith('/'))
            dirs.append({QFile::decodeName(value), value});
    }
    return dirs;
}

} // namespace

QString xdgFolderRefusal(const QByteArray &value, const QString &home, uid_t uid,
                         const QByteArray &configHome)
{
    if (!value.startsWith('/'))
        return QStringLiteral("not an absolute path");
    if (!isPlainAbsolute(value))
        return QStringLiteral("not a plain path (holds . or ..)");
    if (!survivesAsText(value))
        return QStringLiteral("not valid UTF-8");
    RootPath root;
    root.base = value;
    RootRules rules;
    rules.owner = uid;
    QString refusal;
    UniqueFd fd(openRoot(root, rules, &refusal).fd);
    if (!fd)
        return refusal.isEmpty() ? QStringLiteral("does not exist") : refusal;
    struct stat st;
    if (fstat(fd.get(), &st) != 0)
        return QStringLiteral("cannot be examined");
    const FileId id = idOf(st);
    const QByteArray homeBytes = QFile::encodeName(home);
    const UniqueFd homeFd = openFollowing(homeBytes);
    struct stat homeSt;
    if (!homeFd || fstat(homeFd.get(), &homeSt) != 0)
        return QStringLiteral("the home cannot be examined");
    if (contains(selfAndAncestors(homeFd.get()), id))
        return QStringLiteral("the home or a folder above it");
    const std::vector<FileId> above = selfAndAncestors(fd.get());
    // A home kept in a system tree (/var/home) makes its own folders fine.
    if (!contains(above, idOf(homeSt))) {
        for (const char *tree : kSystemTrees) {
            struct stat treeSt;
            if (stat(tree, &treeSt) == 0 && contains(above, idOf(treeSt)))
                return QStringLiteral("a system folder");
        }
    }
    for (const auto &[name, path] : userDirs(homeBytes, configHome)) {
        const UniqueFd dir = openFollowing(path);
        if (dir && contains(selfAndAncestors(dir.get(), idOf(homeSt)), id))
            return QStringLiteral("one of your own folders (%1)").arg(name);
    }
    return {};
}

RootPath Environment::rootPath(const QByteArray &path) const
{
    RootPath root;
    QByteArray best;
    for (const QString &base : {cacheHome, configHome, dataHome, home}) {
        const QByteArray b = QFile::encodeName(base);
        if (b.isEmpty() || b.size() <= best.size())
            continue;
        if (path == b || path.startsWith(b + '/'))
            best = b;
    }
    if (best.isEmpty()) {
        root.base = path;
        return root;
    }
    root.base = best;
    root.followBase = best == QFile::encodeName(home);
    for (const QByteArray &part : path.mid(best.size()).split('/'))
        if (!part.isEmpty())
            root.below << part;
    return root;
}

RootPath Environment::rootPath(const QString &path) const
{
    return rootPath(QFile::encodeName(path));
}

RootRules Environment::userRules(const WalkHook *hook) const
{
    RootRules rules;
    rules.owner = uid;
    rules.hook = hook;
    return rules;
}

Environment Environment::fromProcess()
{
    Environment env;
    env.uid = getuid();
    QByteArray home = qgetenv("HOME");
    // Started without a usable HOME: the account's own home, never "/" (whose snap and cache folders are
    // the system's).
    if (!home.startsWith('/') || QDir::cleanPath(QFile::decodeName(home)) == QLatin1String("/")) {
        const struct passwd *account = getpwuid(env.uid);
        home = account && account->pw_dir ? QByteArray(account->pw_dir) : QByteArray();
    }
    if (!home.startsWith('/') || QDir::cleanPath(QFile::decodeName(home)) == QLatin1String("/")) {
        env.homeRefusal = QStringLiteral("no home folder");
    } else if (!survivesAsText(home)) {
        // Its text would name another folder (or none): nothing below it is looked at.
        env.homeRefusal = QStringLiteral("the home %1 is not valid UTF-8").arg(QFile::decodeName(home));
    } else {
        const QString path = QDir::cleanPath(QFile::decodeName(home));
        const UniqueFd fd(open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st;
        if (!fd || fstat(fd.get(), &st) != 0)
            env.homeRefusal = path + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(errno));
        else if (st.st_uid != env.uid)
            env.homeRefusal = path + QStringLiteral(": owned by another user (uid %1)").arg(st.st_uid);
        else
            env.home = path;
    }
    auto below = [&](const char *rel) {
        return env.home.isEmpty() ? QString() : env.home + QLatin1String(rel);
    };
    const QByteArray configValue = qgetenv("XDG_CONFIG_HOME");
    const QByteArray userDirsConfig =
        isPlainAbsolute(configValue) ? configValue : QFile::encodeName(below("/.config"));
    const struct
    {
        const char *variable;
        QString *field;
        const char *fallback;
    } xdg[] = {{"XDG_DATA_HOME", &env.dataHome, "/.local/share"},
               {"XDG_CONFIG_HOME", &env.configHome, "/.config"},
               {"XDG_CACHE_HOME", &env.cacheHome, "/.cache"}};
    for (const auto &x : xdg) {
        *x.field = below(x.fallback);
        const QByteArray value = qgetenv(x.variable);
        if (value.isEmpty() || env.home.isEmpty())
            continue; // unset or empty means the default
        const QString refusal = xdgFolderRefusal(value, env.home, env.uid, userDirsConfig);
        if (refusal.isEmpty())
            *x.field = QDir::cleanPath(QFile::decodeName(value));
        else
            env.refusedXdg.append(
                {QByteArray(x.variable),
                 QStringLiteral("%1=%2 refused (%3); %4 is used instead")
                     .arg(QString::fromLatin1(x.variable), QFile::decodeName(value), refusal, *x.field)});
    }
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
