// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/browsers/Browsers.h"

#include "engine/core/UniqueFd.h"
#include "engine/core/browsers/PathChecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace engine {

namespace {

// A location given as a trusted base folder and a path below it in which no component may be a link.
struct Location
{
    QString base;
    QString relative;
    QString path() const { return relative.isEmpty() ? base : base + QLatin1Char('/') + relative; }
    bool isRealDirectory() const { return paths::isRealDirectoryBelow(base, relative); }
    Location below(const QString &rel) const { return {base, relative + QLatin1Char('/') + rel}; }
};

struct ChromiumBrowser
{
    const char *name;
    const char *configDir; // below the config home
    const char *flatpakId;
    const char *snapName;
};

constexpr ChromiumBrowser kChromiumBrowsers[] = {
    {"Chromium", "chromium", "org.chromium.Chromium", "chromium"},
    {"Google Chrome", "google-chrome", "com.google.Chrome", nullptr},
    {"Google Chrome Beta", "google-chrome-beta", nullptr, nullptr},
    {"Google Chrome Dev", "google-chrome-unstable", "com.google.ChromeDev", nullptr},
    {"Brave", "BraveSoftware/Brave-Browser", "com.brave.Browser", "brave"},
    {"Vivaldi", "vivaldi", "com.vivaldi.Vivaldi", "vivaldi"},
    {"Microsoft Edge", "microsoft-edge", "com.microsoft.Edge", nullptr},
};

const char *const kChromiumCacheFolders[] = {"Cache", "Code Cache", "GPUCache",
                                             "Service Worker/CacheStorage"};
const QString kFirefoxFlatpak = QStringLiteral("org.mozilla.firefox");

QString readLink(const QString &path)
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer - 1);
    return n > 0 ? QFile::decodeName(QByteArray(buffer, qsizetype(n))) : QString();
}

bool isLink(const QString &path)
{
    struct stat st;
    return paths::lstatPath(path, &st) && S_ISLNK(st.st_mode);
}

bool processIsAlive(qint64 pid)
{
    if (pid <= 0 || pid > INT_MAX)
        return false;
    return kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

QString hostName()
{
    char buffer[256] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0)
        return QString();
    return QString::fromLocal8Bit(buffer);
}

// A snap's "current" is a link to the revision folder; it is the one link we resolve, and only to a
// plain sibling name.
QString snapRevisionFolder(const Environment &env, const QString &snap)
{
    const QString current = env.home + QStringLiteral("/snap/") + snap + QStringLiteral("/current");
    const QString target = readLink(current);
    if (target.isEmpty() || target.contains(QLatin1Char('/')) || target == QLatin1String("..") ||
        target == QLatin1String("."))
        return QString();
    return QStringLiteral("snap/") + snap + QLatin1Char('/') + target;
}

// Firefox: the dangling `lock` link "IP:+PID" of a live process, or a held lock on .parentlock.
QString firefoxInUseReason(const QString &profile)
{
    const QString lock = profile + QStringLiteral("/lock");
    if (isLink(lock)) {
        const QString target = readLink(lock);
        const qsizetype plus = target.lastIndexOf(QStringLiteral(":+"));
        bool ok = false;
        const qint64 pid = plus >= 0 ? target.mid(plus + 2).toLongLong(&ok) : 0;
        if (ok && processIsAlive(pid))
            return QStringLiteral("Firefox is running (process %1)").arg(pid);
    }
    const UniqueFd lockFile(open(QFile::encodeName(profile + QStringLiteral("/.parentlock")).constData(),
                                 O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!lockFile)
        return QString();
    const int fd = lockFile.get();
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    // An open-file-description probe also sees locks held by this very process.
    int rc = fcntl(fd, F_OFD_GETLK, &probe);
    if (rc != 0 && errno == EINVAL) {
        probe = {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        rc = fcntl(fd, F_GETLK, &probe);
    }
    if (rc == 0 && probe.l_type != F_UNLCK)
        return QStringLiteral("Firefox holds the profile lock");
    return QString();
}

// Chromium family: the `SingletonLock` link "host-PID" of a live process on this host.
QString chromiumInUseReason(const QString &userData, const char *browser)
{
    const QString lock = userData + QStringLiteral("/SingletonLock");
    if (!isLink(lock))
        return QString();
    const QString target = readLink(lock);
    const qsizetype dash = target.lastIndexOf(QLatin1Char('-'));
    if (dash <= 0)
        return QString();
    bool ok = false;
    const qint64 pid = target.mid(dash + 1).toLongLong(&ok);
    if (!ok || target.left(dash) != hostName() || !processIsAlive(pid))
        return QString();
    return QStringLiteral("%1 is running (process %2)").arg(QString::fromUtf8(browser)).arg(pid);
}

struct FirefoxRoot
{
    Location profiles;
    Location cache;
};

QList<FirefoxRoot> firefoxRoots(const Environment &env)
{
    const QString flatpak = QStringLiteral(".var/app/") + kFirefoxFlatpak;
    const Location xdgCache{env.cacheHome, QStringLiteral("mozilla/firefox")};
    const Location flatpakCache{env.home, flatpak + QStringLiteral("/cache/mozilla/firefox")};
    return {
        {{env.home, QStringLiteral(".mozilla/firefox")}, xdgCache},
        // Newer releases keep profiles in the XDG config home.
        {{env.configHome, QStringLiteral("mozilla/firefox")}, xdgCache},
        {{env.home, QStringLiteral("snap/firefox/common/.mozilla/firefox")},
         {env.home, QStringLiteral("snap/firefox/common/.cache/mozilla/firefox")}},
        {{env.home, flatpak + QStringLiteral("/.mozilla/firefox")}, flatpakCache},
        {{env.home, flatpak + QStringLiteral("/config/mozilla/firefox")}, flatpakCache},
    };
}

struct IniProfile
{
    QString path;
    bool relative = true;
};

QList<IniProfile> readProfilesIni(const QString &file)
{
    QList<IniProfile> result;
    QByteArray contents;
    QString reason;
    if (paths::readFile(file, &contents, &reason) != paths::Read::Ok)
        return result;
    bool inProfile = false;
    IniProfile current;
    const auto flush = [&] {
        if (inProfile && !current.path.isEmpty())
            result << current;
        current = IniProfile();
    };
    for (QByteArray line : contents.split('\n')) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            flush();
            inProfile = line.startsWith("[Profile");
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (!inProfile || eq <= 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        const QString value = QString::fromUtf8(line.mid(eq + 1).trimmed());
        if (key == "Path")
            current.path = value;
        else if (key == "IsRelative")
            current.relative = value != QLatin1String("0");
    }
    flush();
    return result;
}

bool escapesFolder(const QString &relative)
{
    return relative.startsWith(QLatin1Char('/')) ||
           relative.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

void addFirefoxProfiles(const FirefoxRoot &root, QList<BrowserProfile> &out)
{
    if (!root.profiles.isRealDirectory())
        return;
    const QString rootPath = root.profiles.path();
    // relative name (for the cache folder) or an absolute path, keyed by the profile's path
    QMap<QString, QString> found;
    for (const IniProfile &p : readProfilesIni(rootPath + QStringLiteral("/profiles.ini"))) {
        if (p.relative) {
            const QString rel = QDir::cleanPath(p.path);
            if (!escapesFolder(rel) && root.profiles.below(rel).isRealDirectory())
                found.insert(rootPath + QLatin1Char('/') + rel, rel);
        } else {
            const QString abs = QDir::cleanPath(p.path);
            if (abs.startsWith(QLatin1Char('/')) && paths::isRealDirectory(abs))
                found.insert(abs, QString());
        }
    }
    for (const QString &name : paths::realSubfolders(rootPath)) {
        if (paths::isRegularFile(rootPath + QLatin1Char('/') + name + QStringLiteral("/prefs.js")))
            found.insert(rootPath + QLatin1Char('/') + name, name);
    }
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        BrowserProfile profile;
        profile.browser = QStringLiteral("Firefox");
        profile.kind = BrowserKind::Firefox;
        profile.profilePath = it.key();
        profile.userDataPath = rootPath;
        profile.name = it.value().isEmpty() ? QFileInfo(it.key()).fileName() : it.value();
        // The cache follows the profile's relative path; a profile kept elsewhere caches in itself.
        if (!it.value().isEmpty()) {
            const Location own = root.cache.below(it.value());
            if (own.isRealDirectory())
                profile.cacheHomeFolders << own.path();
            const Location cache = root.cache.below(it.value() + QStringLiteral("/cache2"));
            if (cache.isRealDirectory())
                profile.cacheFolders << cache.path();
        }
        if (paths::isRealDirectory(it.key() + QStringLiteral("/cache2")))
            profile.cacheFolders << it.key() + QStringLiteral("/cache2");
        profile.inUseReason = firefoxInUseReason(it.key());
        profile.inUse = !profile.inUseReason.isEmpty();
        out << profile;
    }
}

struct ChromiumHome
{
    Location userData;
    QList<Location> caches;
};

QList<ChromiumHome> chromiumHomes(const Environment &env, const ChromiumBrowser &b)
{
    const QString dir = QString::fromUtf8(b.configDir);
    QList<ChromiumHome> homes{{{env.configHome, dir}, {{env.cacheHome, dir}}}};
    if (b.flatpakId) {
        const QString app = QStringLiteral(".var/app/") + QString::fromUtf8(b.flatpakId);
        homes.append(ChromiumHome{{env.home, app + QStringLiteral("/config/") + dir},
                                  {{env.home, app + QStringLiteral("/cache/") + dir}}});
    }
    if (b.snapName) {
        const QString snap = QString::fromUtf8(b.snapName);
        const QString common = QStringLiteral("snap/") + snap + QStringLiteral("/common");
        const QString revision = snapRevisionFolder(env, snap);
        const Location commonCache{env.home, common + QStringLiteral("/.cache/") + dir};
        // The Chromium snap keeps its user data in the common folder.
        if (snap == QLatin1String("chromium"))
            homes.append(ChromiumHome{{env.home, common + QLatin1Char('/') + dir}, {commonCache}});
        if (!revision.isEmpty())
            homes.append(
                ChromiumHome{{env.home, revision + QStringLiteral("/.config/") + dir},
                             {{env.home, revision + QStringLiteral("/.cache/") + dir}, commonCache}});
    }
    return homes;
}

void addChromiumProfiles(const ChromiumBrowser &b, const ChromiumHome &home, QList<BrowserProfile> &out)
{
    if (!home.userData.isRealDirectory())
        return;
    const QString userData = home.userData.path();
    const QString inUse = chromiumInUseReason(userData, b.name);
    for (const QString &name : paths::realSubfolders(userData)) {
        const QString profilePath = userData + QLatin1Char('/') + name;
        if (!paths::isRegularFile(profilePath + QStringLiteral("/Preferences")))
            continue;
        BrowserProfile profile;
        profile.browser = QString::fromUtf8(b.name);
        profile.kind = BrowserKind::Chromium;
        profile.profilePath = profilePath;
        profile.userDataPath = userData;
        profile.name = name;
        for (const Location &cacheRoot : home.caches) {
            const Location own = cacheRoot.below(name);
            if (own.isRealDirectory() && !profile.cacheHomeFolders.contains(own.path()))
                profile.cacheHomeFolders << own.path();
        }
        for (const char *sub : kChromiumCacheFolders) {
            const QString rel = name + QLatin1Char('/') + QString::fromUtf8(sub);
            for (const Location &cacheRoot : home.caches) {
                const Location cache = cacheRoot.below(rel);
                if (cache.isRealDirectory() && !profile.cacheFolders.contains(cache.path()))
                    profile.cacheFolders << cache.path();
            }
            if (home.userData.below(rel).isRealDirectory())
                profile.cacheFolders << home.userData.below(rel).path();
        }
        profile.inUse = !inUse.isEmpty();
        profile.inUseReason = inUse;
        out << profile;
    }
}

} // namespace

QList<BrowserProfile> findBrowserProfiles(const Environment &env)
{
    QList<BrowserProfile> profiles;
    for (const FirefoxRoot &root : firefoxRoots(env))
        addFirefoxProfiles(root, profiles);
    for (const ChromiumBrowser &b : kChromiumBrowsers) {
        for (const ChromiumHome &home : chromiumHomes(env, b))
            addChromiumProfiles(b, home, profiles);
    }
    // One profile reached twice (a root inside another) is listed once.
    QSet<QString> seen;
    QList<BrowserProfile> unique;
    for (const BrowserProfile &p : profiles) {
        if (!seen.contains(p.profilePath)) {
            seen.insert(p.profilePath);
            unique << p;
        }
    }
    return unique;
}

QStringList browserNames(const QList<BrowserProfile> &profiles)
{
    QStringList names;
    for (const BrowserProfile &p : profiles) {
        if (!names.contains(p.browser))
            names << p.browser;
    }
    return names;
}

QStringList browserConfigRoots(const Environment &env)
{
    QStringList roots{env.home + QStringLiteral("/.mozilla"), env.configHome + QStringLiteral("/mozilla"),
                      env.home + QStringLiteral("/snap/firefox"),
                      env.home + QStringLiteral("/.var/app/") + kFirefoxFlatpak};
    for (const ChromiumBrowser &b : kChromiumBrowsers) {
        // The folder as application junk sees it: the first level below the config home.
        const QString top = QString::fromUtf8(b.configDir).section(QLatin1Char('/'), 0, 0);
        roots << env.configHome + QLatin1Char('/') + top;
        if (b.flatpakId)
            roots << env.home + QStringLiteral("/.var/app/") + QString::fromUtf8(b.flatpakId);
        if (b.snapName)
            roots << env.home + QStringLiteral("/snap/") + QString::fromUtf8(b.snapName);
    }
    roots.removeDuplicates();
    return roots;
}

} // namespace engine
