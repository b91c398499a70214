// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/Environment.h"

#include "engine/core/UniqueFd.h"
#include "engine/core/browsers/PathChecks.h"
#include "platform/KeepList.h"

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

namespace {

// Trees of the system that no XDG home may be (or lie in), unless they hold the home itself.
const char *const kSystemTrees[] = {"/usr",   "/etc",   "/dev",    "/proc", "/sys", "/boot", "/bin", "/lib",
                                    "/lib32", "/lib64", "/libx32", "/sbin", "/var", "/run",  "/opt", "/srv"};

// The user's own folders when user-dirs.dirs does not name them.
const char *const kUserDirs[] = {"Desktop",  "Documents", "Downloads", "Music",
                                 "Pictures", "Public",    "Templates", "Videos"};

// Folders of the home that hold keys and secrets.
const char *const kPrivateFolders[] = {".ssh", ".gnupg", ".pki", ".password-store", ".local/share/keyrings"};

// Compares identities taken from stat, not path text, so a folder reached through a link or under
// another spelling still matches.
bool contains(const std::vector<FileId> &ids, FileId id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Links are followed because there is no O_NOFOLLOW, so the descriptor stands for the folder a
// path really leads to. O_PATH needs no read permission on that folder. A missing path or a
// non-directory gives an invalid descriptor, which callers must test before using fstat.
UniqueFd openFollowing(const QByteArray &path)
{
    return UniqueFd(open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// Runs on the raw value, before QDir::cleanPath: cleanPath drops ".." by text alone, while the
// kernel would go up from a link's target, so the two could name different folders. An empty value
// fails at the first test. Doubled slashes pass, since "/a//b" only yields an empty part.
bool isPlainAbsolute(const QByteArray &value)
{
    if (!value.startsWith('/'))
        return false;
    for (const QByteArray &part : value.split('/'))
        if (part == "." || part == "..")
            return false;
    return true;
}

// Paths are kept as QString, so bytes that do not survive the round trip would later be encoded
// into the name of a different folder.
bool survivesAsText(const QByteArray &bytes)
{
    return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
}

// The folders user-dirs.dirs files name ("$HOME/..." or absolute), each with its label.
void addUserDirs(QList<NamedFolder> &folders, const QByteArray &home, const QStringList &configHomes)
{
    // Every readable file adds its lines, and one that cannot be read is passed over. The added
    // newline keeps the last line of one file from running into the first line of the next.
    QByteArray contents;
    for (const QString &config : configHomes) {
        QByteArray more;
        QString reason;
        if (paths::readFile(config + QStringLiteral("/user-dirs.dirs"), &more, &reason) == paths::Read::Ok)
            contents += more + '\n';
    }
    for (QByteArray line : contents.split('\n')) {
        line = line.trimmed();
        // indexOf gives -1 when the line has no "=", which the test below drops along with comment
        // lines.
        const qsizetype eq = line.indexOf('=');
        if (!line.startsWith("XDG_") || eq <= 0)
            continue;
        QByteArray value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        // With the home /home/u, the value "$HOME/Music" loses its quotes, then its first five
        // characters, and becomes /home/u/Music.
        if (value.startsWith("$HOME"))
            value = home + value.mid(5);
        // Whatever is still relative here names no definite folder and is dropped.
        if (value.startsWith('/')) {
            const QString path = QFile::decodeName(value);
            folders.append({path, QStringLiteral("one of your own folders (%1)").arg(path)});
        }
    }
}

} // namespace

// folderAndAbove must hold the folder itself as well as its ancestors. With the home /var/home/u,
// the folder /var/home/u/.cache has the home in its chain and passes before /var is compared,
// while /var/cache does not and is refused.
bool isSystemFolder(const std::vector<FileId> &folderAndAbove, FileId home)
{
    // A home kept in a system tree (/var/home) makes its own folders fine.
    if (contains(folderAndAbove, home))
        return false;
    // stat follows links, so where /bin is a link to /usr/bin it is the target that is compared. A
    // tree this system lacks fails stat and is skipped.
    for (const char *tree : kSystemTrees) {
        struct stat st;
        if (stat(tree, &st) == 0 && contains(folderAndAbove, fileIdOf(st)))
            return true;
    }
    return false;
}

// The list may name folders that do not exist and may name one twice; xdgFolderRefusal skips those
// it cannot open. Without a home the list stays empty, as the joined paths would otherwise start
// at the root.
QList<NamedFolder> Environment::userFolders() const
{
    QList<NamedFolder> folders;
    if (home.isEmpty())
        return folders;
    for (const char *name : kUserDirs)
        folders.append({home + QLatin1Char('/') + QLatin1String(name),
                        QStringLiteral("one of your own folders (%1)").arg(QLatin1String(name))});
    // Programs look for user-dirs.dirs where XDG_CONFIG_HOME points, even if that value was
    // refused here, so the recorded values are read besides the config home in use and the default
    // one. The contains tests avoid reading the same file twice.
    QStringList configs{configHome};
    for (const auto &[variable, value] : xdgValues)
        if (variable == "XDG_CONFIG_HOME" && !configs.contains(value))
            configs << value;
    if (!configs.contains(home + QStringLiteral("/.config")))
        configs << home + QStringLiteral("/.config");
    addUserDirs(folders, QFile::encodeName(home), configs);
    QStringList privates;
    for (const char *name : kPrivateFolders)
        privates << home + QLatin1Char('/') + QLatin1String(name);
    // With the default data home this repeats an entry above; it matters once the data home has
    // been moved.
    privates << dataHome + QStringLiteral("/keyrings");
    for (const QString &path : privates)
        folders.append({path, QStringLiteral("a folder of keys and secrets (%1)").arg(path)});
    folders.append(
        {home + QStringLiteral("/.local/bin"), QStringLiteral("your programs (%1/.local/bin)").arg(home)});
    return folders;
}

// An empty result means the folder is accepted. The text of the value is checked first, then the
// folder it opens, and the first reason found is the one reported.
QString xdgFolderRefusal(const Environment &env, const QByteArray &value, const QList<NamedFolder> &others)
{
    if (!value.startsWith('/'))
        return QStringLiteral("not an absolute path");
    if (!isPlainAbsolute(value))
        return QStringLiteral("not a plain path (holds . or ..)");
    if (!survivesAsText(value))
        return QStringLiteral("not valid UTF-8");
    RootRules rules = env.userRules();
    rules.anyOwner = true; // judged below, after what the folder is
    QString refusal;
    // The later checks use this one descriptor, so they all judge the same folder even if the path
    // is changed meanwhile.
    UniqueFd fd(openRoot(env.rootPath(value), rules, &refusal).fd);
    if (!fd)
        return refusal.isEmpty() ? QStringLiteral("does not exist") : refusal;
    struct stat st;
    if (fstat(fd.get(), &st) != 0)
        return QStringLiteral("cannot be examined");
    const FileId id = fileIdOf(st);
    const UniqueFd homeFd = openFollowing(QFile::encodeName(env.home));
    struct stat homeSt;
    if (!homeFd || fstat(homeFd.get(), &homeSt) != 0)
        return QStringLiteral("the home cannot be examined");
    // For /home/u this holds /home/u, /home and the root, so a value of "/" is refused here too.
    const std::vector<FileId> homeAndAbove = folderAndAncestors(homeFd.get());
    if (contains(homeAndAbove, id))
        return QStringLiteral("the home or a folder above it");
    const std::vector<FileId> above = folderAndAncestors(fd.get());
    if (isSystemFolder(above, fileIdOf(homeSt)))
        return QStringLiteral("a system folder");
    // Both bits are needed, as on a /tmp of mode 1777. This comes before the owner test so that
    // such a folder, normally owned by root, is reported for what it is.
    if ((st.st_mode & S_ISVTX) && (st.st_mode & S_IWOTH))
        return QStringLiteral("a folder shared by every user");
    if (st.st_uid != env.uid)
        return QStringLiteral("owned by another user (uid %1)").arg(st.st_uid);
    for (const NamedFolder &other : others) {
        const UniqueFd otherFd = openFollowing(QFile::encodeName(other.path));
        struct stat otherSt;
        // A folder that cannot be opened has no identity to compare, so it rules nothing out.
        if (!otherFd || fstat(otherFd.get(), &otherSt) != 0)
            continue;
        const FileId otherId = fileIdOf(otherSt);
        // A user's folder set to the home ("$HOME/") says nothing about the folders in it.
        if (contains(homeAndAbove, otherId))
            continue;
        // Three relations are tested by identity. If Documents is a link to /mnt/d/docs, then
        // /mnt/d/docs is that folder, /mnt/d/docs/cache is inside it, and /mnt/d holds it.
        if (otherId == id)
            return other.label;
        if (contains(above, otherId))
            return QStringLiteral("inside ") + other.label;
        if (contains(folderAndAncestors(otherFd.get()), id))
            return QStringLiteral("holds ") + other.label;
    }
    return {};
}

// Splits a path into a base and the names below it. The home is tried first and wins over an XDG
// home inside it, and only the home sets followBase. The added slash keeps /home/u2 from counting
// as below /home/u.
RootPath Environment::rootPath(const QByteArray &path) const
{
    RootPath root;
    const QByteArray homeBytes = QFile::encodeName(home);
    QByteArray best;
    if (!homeBytes.isEmpty() && (path == homeBytes || path.startsWith(homeBytes + '/'))) {
        best = homeBytes;
        root.followBase = true;
    } else {
        for (const QString &base : {cacheHome, configHome, dataHome, stateHome}) {
            const QByteArray b = QFile::encodeName(base);
            // Only a longer base can replace the one found, so the innermost matching home wins
            // whatever the order of this list.
            if (b.isEmpty() || b.size() <= best.size())
                continue;
            if (path == b || path.startsWith(b + '/'))
                best = b;
        }
    }
    // Outside every known home, the whole path is the base and nothing is listed below it.
    if (best.isEmpty()) {
        root.base = path;
        return root;
    }
    root.base = best;
    // With the base /data/cache, the path /data/cache/a/b leaves "/a/b", whose leading slash
    // yields an empty part; skipping it gives a and b.
    for (const QByteArray &part : path.mid(best.size()).split('/'))
        if (!part.isEmpty())
            root.below << part;
    return root;
}

RootPath Environment::rootPath(const QString &path) const
{
    return rootPath(QFile::encodeName(path));
}

// Returns a fresh copy, so a caller can loosen it for one use, as xdgFolderRefusal does with
// anyOwner.
RootRules Environment::userRules(const WalkHook *hook) const
{
    RootRules rules;
    rules.owner = uid;
    rules.hook = hook;
    return rules;
}

// getpwuid returns storage that a later call may overwrite, so the path is copied out at once. An
// unknown uid gives an empty array, which fromProcess treats as no home.
QByteArray Environment::accountHome(uid_t uid)
{
    const struct passwd *account = getpwuid(uid);
    return account && account->pw_dir ? QByteArray(account->pw_dir) : QByteArray();
}

// Always returns an environment: when no home is usable, home is empty and homeRefusal says why,
// so callers must look at it. The order matters: the home is settled first, then the default
// folders, then the XDG values that are judged against them.
Environment Environment::fromProcess(QByteArray (*accountHome)(uid_t))
{
    Environment env;
    env.uid = getuid();
    QByteArray home = qgetenv("HOME");
    // Started without a usable HOME: the account's own home, never "/" (whose snap and cache folders are
    // the system's).
    if (!home.startsWith('/') || QDir::cleanPath(QFile::decodeName(home)) == QLatin1String("/")) {
        home = accountHome(env.uid);
    }
    // The account's own entry gets the same test, since service accounts may have "/" as their
    // home.
    if (!home.startsWith('/') || QDir::cleanPath(QFile::decodeName(home)) == QLatin1String("/")) {
        env.homeRefusal = QStringLiteral("no home folder");
    } else if (!survivesAsText(home)) {
        // Its text would name another folder (or none): nothing below it is looked at.
        env.homeRefusal = QStringLiteral("the home %1 is not valid UTF-8").arg(QFile::decodeName(home));
    } else {
        const QString path = QDir::cleanPath(QFile::decodeName(home));
        // The owner is read from the opened folder. A process running as root with HOME still set
        // to another user's folder is refused here.
        const UniqueFd fd(open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st;
        if (!fd || fstat(fd.get(), &st) != 0)
            env.homeRefusal = path + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(errno));
        else if (st.st_uid != env.uid)
            env.homeRefusal = path + QStringLiteral(": owned by another user (uid %1)").arg(st.st_uid);
        else
            env.home = path;
    }
    // Gives an empty string without a home, so the defaults never turn into paths such as
    // "/.cache" at the root.
    auto below = [&](const char *rel) {
        return env.home.isEmpty() ? QString() : env.home + QLatin1String(rel);
    };
    // The cache home must stay last: its check compares it with the other three as they were
    // finally settled. Its null name is also what marks it for that extra check.
    const struct
    {
        const char *variable;
        QString *field;
        const char *fallback;
        const char *name; // how a report names this home
    } xdg[] = {{"XDG_DATA_HOME", &env.dataHome, "/.local/share", "the data home"},
               {"XDG_CONFIG_HOME", &env.configHome, "/.config", "the config home"},
               {"XDG_STATE_HOME", &env.stateHome, "/.local/state", "the state home"},
               {"XDG_CACHE_HOME", &env.cacheHome, "/.cache", nullptr}};
    // A separate first pass, because judging any one variable reads the other homes and xdgValues
    // through userFolders. Values refused later are recorded here as well.
    for (const auto &x : xdg) {
        *x.field = below(x.fallback);
        const QByteArray value = qgetenv(x.variable);
        if (isPlainAbsolute(value) && survivesAsText(value))
            env.xdgValues.append({QByteArray(x.variable), QDir::cleanPath(QFile::decodeName(value))});
    }
    // Receives the variable as it was set, not env.configHome, which at this point still holds the
    // default.
    env.keepListFile = platform::keeplist::filePath(env.home, qgetenv("XDG_CONFIG_HOME"));
    for (const auto &x : xdg) {
        const QByteArray value = qgetenv(x.variable);
        if (value.isEmpty() || env.home.isEmpty())
            continue; // unset or empty means the default
        // Nothing is cleaned in the state home: it is only protected, as the programs that use it see it.
        if (x.field == &env.stateHome) {
            // An unusable value leaves the default in place and adds nothing to refusedXdg.
            if (isPlainAbsolute(value) && survivesAsText(value))
                env.stateHome = QDir::cleanPath(QFile::decodeName(value));
            continue;
        }
        // Rebuilt on each turn, since an earlier turn may have moved the data or config home. If
        // XDG_CACHE_HOME names the same existing folder as the data home, the entry added below
        // gets it refused.
        QList<NamedFolder> others = env.userFolders();
        // The cache home is emptied: it also keeps clear of the other homes, as they are used.
        for (const auto &h : xdg)
            if (!x.name && h.name)
                others.append({*h.field, QStringLiteral("%1 (%2)").arg(QLatin1String(h.name), *h.field)});
        // On refusal the field keeps the default from the first pass, which is the path the note
        // names as used instead.
        const QString refusal = xdgFolderRefusal(env, value, others);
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
                     {"KALU_SWEEP_MOUNTS", &env.mountsFile},
                     {"KALU_SWEEP_PUBLIC_SUFFIXES", &env.publicSuffixFile},
                     {"KALU_SWEEP_PRESSURE", &env.pressureFile},
                     {"KALU_SWEEP_DISKSTATS", &env.diskStatsFile}};
    // Tests whether the variable is set, not whether it has text, so an empty value does replace
    // the default.
    for (const auto &o : overrides)
        if (qEnvironmentVariableIsSet(o.variable))
            *o.field = qEnvironmentVariable(o.variable);
    // Only ever later than the clock: an earlier "now" would make fresh files look old.
    bool ok = false;
    // An unset or malformed value leaves ok false, and env.now is then not touched.
    const qint64 now = qEnvironmentVariable("KALU_SWEEP_NOW").toLongLong(&ok);
    if (ok && now > qint64(time(nullptr)))
        env.now = now;
    return env;
}

// Takes the folders as given: it does not check that the home exists or who owns it, and reads no
// XDG variables, so xdgValues and refusedXdg get no entries.
Environment Environment::forHome(const QString &home, const QString &tmp, const QString &varTmp,
                                 const QString &varCrash)
{
    Environment env;
    env.home = QDir::cleanPath(home);
    env.dataHome = env.home + QStringLiteral("/.local/share");
    env.configHome = env.home + QStringLiteral("/.config");
    env.cacheHome = env.home + QStringLiteral("/.cache");
    env.stateHome = env.home + QStringLiteral("/.local/state");
    env.keepListFile = platform::keeplist::filePath(env.home, QFile::encodeName(env.configHome));
    env.tmp = tmp;
    env.varTmp = varTmp;
    env.varCrash = varCrash;
    // No volume trashes unless a test lists its own mounts, and no public suffixes unless it gives some.
    env.mountsFile = QString();
    env.publicSuffixFile = QString();
    env.pressureFile = QString();
    env.diskStatsFile = QString();
    // Ownership rules built by userRules still refer to the user running the process, whoever owns
    // the given home.
    env.uid = getuid();
    return env;
}

} // namespace engine
