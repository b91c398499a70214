// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/browsers/Browsers.h"

#include "engine/core/SafeFile.h"
#include "engine/core/UniqueFd.h"
#include "engine/core/browsers/PathChecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>

#include <dirent.h>
#include <sys/stat.h>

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
    // With an empty relative part this is the base alone, without a trailing slash.
    QString path() const { return relative.isEmpty() ? base : base + QLatin1Char('/') + relative; }
    bool isRealDirectory() const { return paths::isRealDirectoryBelow(base, relative); }
    // Keeps the base, so a check of the longer path again covers every component below the same
    // folder. Needs a non-empty relative part: the slash is added without looking, and an empty
    // one would give a relative path that starts with a slash.
    Location below(const QString &rel) const { return {base, relative + QLatin1Char('/') + rel}; }
};

// One row of the table below. A null flatpakId or snapName means no such package is looked for;
// the code tests both before use.
struct ChromiumBrowser
{
    const char *name;
    // May span several levels, as "BraveSoftware/Brave-Browser" does; chromiumHomes uses the whole
    // path, browserConfigRoots only its first level.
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

// Relative to a profile folder. addChromiumProfiles tries each one both below the cache roots and
// inside the profile itself.
const char *const kChromiumCacheFolders[] = {"Cache", "Code Cache", "GPUCache",
                                             "Service Worker/CacheStorage"};
const QString kFirefoxFlatpak = QStringLiteral("org.mozilla.firefox");

QString readLink(const QString &path)
{
    char buffer[PATH_MAX];
    // readlink adds no terminating null, so the string is built from the returned length. A
    // failure (-1) comes back as an empty string, which is what the callers test for.
    const ssize_t n = readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer - 1);
    return n > 0 ? QFile::decodeName(QByteArray(buffer, qsizetype(n))) : QString();
}

bool isLink(const QString &path)
{
    // Looks at the link itself and not its target, so a dangling link counts too. The browsers'
    // lock links are of that sort: their target is text, not a file.
    struct stat st;
    return paths::lstatPath(path, &st) && S_ISLNK(st.st_mode);
}

bool processIsAlive(qint64 pid)
{
    // kill takes zero and negative numbers as process groups, and a number above INT_MAX would
    // turn into another one in the cast to pid_t.
    if (pid <= 0 || pid > INT_MAX)
        return false;
    // Signal 0 delivers nothing and only checks that the process exists. EPERM means it exists but
    // may not be signalled by us, as with another user's process, so it counts as alive.
    return kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

QString hostName()
{
    // Zero-filled, with the last byte withheld from gethostname, so the text ends in a null even
    // if the name was cut short.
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
    // An empty target covers a missing "current" as well as one that is not a link. A slash, "."
    // or ".." would lead out of the snap's own folder or name that folder itself.
    if (target.isEmpty() || target.contains(QLatin1Char('/')) || target == QLatin1String("..") ||
        target == QLatin1String("."))
        return QString();
    // Relative to the home, ready to become part of a Location: for the snap "brave" with
    // "current" pointing to "412" this gives "snap/brave/412".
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
        // A link left behind by a dead process proves nothing, so the check goes on to .parentlock
        // instead of returning here.
        if (ok && processIsAlive(pid))
            return QStringLiteral("Firefox is running (process %1)").arg(pid);
    }
    // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps it from hanging if the name
    // belongs to a FIFO. If the file cannot be opened, no lock is reported.
    const UniqueFd lockFile(open(QFile::encodeName(profile + QStringLiteral("/.parentlock")).constData(),
                                 O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!lockFile)
        return QString();
    const int fd = lockFile.get();
    struct flock probe = {};
    // Asks whether a write lock could be placed, since that conflicts with read and write locks
    // alike. Start and length stay zero, which means the whole file. Nothing is locked by asking.
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    // An open-file-description probe also sees locks held by this very process.
    int rc = fcntl(fd, F_OFD_GETLK, &probe);
    // EINVAL is the answer where open-file-description locks are not supported. The request is
    // then built anew for the classic probe, which does not report locks held by this process
    // itself.
    if (rc != 0 && errno == EINVAL) {
        probe = {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        rc = fcntl(fd, F_GETLK, &probe);
    }
    // The kernel sets l_type to F_UNLCK when nothing stands in the way; otherwise it fills the
    // struct with the conflicting lock. A failed probe gives no reason.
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
    // The last dash is the separator, because host names may hold dashes: "my-host-1234" splits at
    // index 7 into "my-host" and 1234.
    const qsizetype dash = target.lastIndexOf(QLatin1Char('-'));
    // Rules out a target without a dash (-1) and one with an empty host part (0).
    if (dash <= 0)
        return QString();
    bool ok = false;
    const qint64 pid = target.mid(dash + 1).toLongLong(&ok);
    // A process number only has meaning on the host that issued it, so the host is compared before
    // the number is looked up here.
    if (!ok || target.left(dash) != hostName() || !processIsAlive(pid))
        return QString();
    return QStringLiteral("%1 is running (process %2)").arg(QString::fromUtf8(browser)).arg(pid);
}

// Where profiles lie and where their caches lie. A profile's path relative to the first is
// appended to the second to find its cache.
struct FirefoxRoot
{
    Location profiles;
    Location cache;
};

// Lists candidates without checking that they exist; addFirefoxProfiles drops the missing ones,
// while collectBrowserFolders takes them all. Two pairs of roots share one cache location.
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
    // Stays true when the section has no IsRelative line; only the value "0" makes it false.
    bool relative = true;
};

QList<IniProfile> readProfilesIni(const QString &file)
{
    QList<IniProfile> result;
    // Through a link too: it only names folders, and a profile folder is cleaned only when reached without
    // one.
    safefile::Options options;
    options.followLink = true;
    const safefile::ReadResult read = safefile::read(file, options);
    // A file that is missing or cannot be read gives an empty list, the same as one without
    // profiles.
    if (!read.ok())
        return result;
    const QByteArray &contents = read.bytes;
    bool inProfile = false;
    IniProfile current;
    // Stores the section just finished, if it was a profile with a path, and resets the fields so
    // that nothing carries over into the next one.
    const auto flush = [&] {
        if (inProfile && !current.path.isEmpty())
            result << current;
        current = IniProfile();
    };
    for (QByteArray line : contents.split('\n')) {
        // Trimming also removes the carriage return of files with Windows line ends.
        line = line.trimmed();
        if (line.startsWith('[')) {
            flush();
            // Matches "[Profile0]", "[Profile1]" and so on. Keys in other sections are skipped, so
            // a Path there is not taken for a profile.
            inProfile = line.startsWith("[Profile");
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        // Drops lines without "=" (-1) and those with nothing before it (0).
        if (!inProfile || eq <= 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        const QString value = QString::fromUtf8(line.mid(eq + 1).trimmed());
        if (key == "Path")
            current.path = value;
        else if (key == "IsRelative")
            current.relative = value != QLatin1String("0");
    }
    // The last section has no header after it to trigger the flush, so without this call its
    // profile would be lost.
    flush();
    return result;
}

bool escapesFolder(const QString &relative)
{
    // Compares whole components, so "a..b" passes while "a/../b" does not. "." is refused because
    // it names the folder itself. An empty string passes; callers rule it out beforehand.
    return relative.startsWith(QLatin1Char('/')) || relative == QLatin1String(".") ||
           relative.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

// Whether folder holds the file a profile of its browser always has (prefs.js, Preferences), links on the
// way to it followed.
bool looksLikeProfile(const QString &folder, BrowserKind kind)
{
    struct stat st;
    const QString marker =
        kind == BrowserKind::Firefox ? QStringLiteral("/prefs.js") : QStringLiteral("/Preferences");
    return stat(QFile::encodeName(folder + marker).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether an absolute profile path may be taken as a Firefox profile to clean: reached without a link, a
// profile by its contents, and neither the home, nor a folder above it, nor a system folder.
bool isAbsoluteProfile(const Environment &env, const QString &path)
{
    // The added slash keeps a sibling with a longer name out: with the home "/home/ann",
    // "/home/annex/p" is not inside it.
    const bool inHome = path.startsWith(env.home + QLatin1Char('/'));
    // Inside the home only the part below it is checked, so a home that is itself reached through
    // a link still works. Elsewhere the check starts at the root.
    const bool linkFree = inHome ? paths::isRealDirectoryBelow(env.home, path.mid(env.home.size() + 1))
                                 : paths::isRealDirectoryBelow(QStringLiteral("/"), path.mid(1));
    if (!linkFree || !looksLikeProfile(path, BrowserKind::Firefox))
        return false;
    // O_PATH is enough to identify a folder and needs no read permission on it. If either folder
    // cannot be opened, the path is refused.
    const UniqueFd folder(open(QFile::encodeName(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const UniqueFd home(open(QFile::encodeName(env.home).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat homeSt;
    if (!folder || !home || fstat(home.get(), &homeSt) != 0)
        return false;
    // Folders are compared by file id, not by spelling, so the same folder reached under another
    // path is recognised too. With the home "/home/ann", both "/home/ann" and "/home" are refused
    // by the loop.
    const std::vector<FileId> above = folderAndAncestors(folder.get());
    for (const FileId &id : folderAndAncestors(home.get()))
        if (id == above.front())
            return false;
    return !isSystemFolder(above, fileIdOf(homeSt));
}

void addFirefoxProfiles(const Environment &env, const FirefoxRoot &root, QList<BrowserProfile> &out)
{
    // A root that is missing or reached through a link yields no profiles.
    if (!root.profiles.isRealDirectory())
        return;
    const QString rootPath = root.profiles.path();
    // relative name (for the cache folder) or an absolute path, keyed by the profile's path
    QMap<QString, QString> found;
    // Two sources feed the map: the entries of profiles.ini, then the direct subfolders that hold
    // a prefs.js. As the path is the key, a profile found by both appears once.
    for (const IniProfile &p : readProfilesIni(rootPath + QStringLiteral("/profiles.ini"))) {
        if (p.relative) {
            // Cleaned first, so that "Profiles//a/" and "Profiles/a" give the same key and ".."
            // parts that stay inside are resolved before escapesFolder looks.
            const QString rel = QDir::cleanPath(p.path);
            if (!escapesFolder(rel) && root.profiles.below(rel).isRealDirectory())
                found.insert(rootPath + QLatin1Char('/') + rel, rel);
        } else {
            const QString abs = QDir::cleanPath(p.path);
            if (abs.startsWith(QLatin1Char('/')) && isAbsoluteProfile(env, abs))
                found.insert(abs, QString());
        }
    }
    // Finds profiles that profiles.ini does not list. If an absolute entry named the same folder,
    // this insert replaces its empty value with the name, and the cache is then looked up by that
    // name.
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
        // A relative profile is named by its whole relative path, such as "Profiles/ab.default",
        // an absolute one by its last component.
        profile.name = it.value().isEmpty() ? QFileInfo(it.key()).fileName() : it.value();
        // The cache follows the profile's relative path; a profile kept elsewhere caches in itself.
        if (!it.value().isEmpty()) {
            // Two lists are filled here: cacheHomeFolders gets the profile's folder below the
            // cache root, cacheFolders only the "cache2" inside it. For "ab.default" these are
            // ".../ab.default" and ".../ab.default/cache2".
            const Location own = root.cache.below(it.value());
            if (own.isRealDirectory())
                profile.cacheHomeFolders << own.path();
            const Location cache = root.cache.below(it.value() + QStringLiteral("/cache2"));
            if (cache.isRealDirectory())
                profile.cacheFolders << cache.path();
        }
        if (paths::isRealDirectory(it.key() + QStringLiteral("/cache2")))
            profile.cacheFolders << it.key() + QStringLiteral("/cache2");
        // Firefox locks each profile by itself, so the check is made per profile, unlike the one
        // per user-data folder for Chromium.
        profile.inUseReason = firefoxInUseReason(it.key());
        profile.inUse = !profile.inUseReason.isEmpty();
        out << profile;
    }
}

// One user-data folder with the cache roots that may belong to it. There can be several, since a
// snap revision has its own cache and a common one.
struct ChromiumHome
{
    Location userData;
    QList<Location> caches;
};

// Builds candidates only: the plain install comes first, then Flatpak and snap where the table
// names them. Whether a folder exists is checked by the caller.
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
        // Empty when the snap has no usable "current" link; its revision folder is then unknown
        // and left out.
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
    // The lock lies in the user-data folder, which all profiles in it share, so it is read once
    // and the answer is copied to each.
    const QString inUse = chromiumInUseReason(userData, b.name);
    for (const QString &name : paths::realSubfolders(userData)) {
        const QString profilePath = userData + QLatin1Char('/') + name;
        // User data also holds folders of the browser's own; only those with a Preferences file
        // are taken as profiles.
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
        // Tries every cache name below each cache root, then in the profile itself, and keeps only
        // real directories reached without a link.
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
        addFirefoxProfiles(env, root, profiles);
    for (const ChromiumBrowser &b : kChromiumBrowsers) {
        for (const ChromiumHome &home : chromiumHomes(env, b))
            addChromiumProfiles(b, home, profiles);
    }
    // One profile reached twice (a root inside another) is listed once.
    QSet<QString> seen;
    QList<BrowserProfile> unique;
    for (const BrowserProfile &p : profiles) {
        // The first find wins along with its name, user-data path and cache folders, and the order
        // of discovery is kept.
        if (!seen.contains(p.profilePath)) {
            seen.insert(p.profilePath);
            unique << p;
        }
    }
    return unique;
}

QStringList browserNames(const QList<BrowserProfile> &profiles)
{
    // Names appear in the order their first profile does, so the result follows the order of the
    // given list.
    QStringList names;
    for (const BrowserProfile &p : profiles) {
        if (!names.contains(p.browser))
            names << p.browser;
    }
    return names;
}

// Paths are built from the table and the environment alone; none is checked for existence.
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

namespace {

// The profile folders a Chromium "Local State" lists (its profile.info_cache), inside userData.
QStringList localStateProfiles(const QString &userData)
{
    QStringList found;
    safefile::Options options;
    options.maxSize = 16 * 1024 * 1024;
    options.followLink = true; // what it lists is only protected
    const safefile::ReadResult read = safefile::read(userData + QStringLiteral("/Local State"), options);
    if (!read.ok())
        return found;
    // Broken JSON, a missing key or a value of another type gives an empty object at that step, so
    // the loop below simply has nothing to visit.
    const QJsonObject cache = QJsonDocument::fromJson(read.bytes)
                                  .object()
                                  .value(QLatin1String("profile"))
                                  .toObject()
                                  .value(QLatin1String("info_cache"))
                                  .toObject();
    // A key is taken only if it is one plain folder name: "Profile 1" passes, while an empty key,
    // "..", "." and "a/b" do not.
    for (auto it = cache.begin(); it != cache.end(); ++it)
        if (!it.key().isEmpty() && !escapesFolder(it.key()) && !it.key().contains(QLatin1Char('/')))
            found << userData + QLatin1Char('/') + it.key();
    return found;
}

} // namespace

namespace {
// Declared here because the function below calls it before its definition. It appends to both
// lists and clears neither, so it can run once for each environment.
void collectBrowserFolders(const Environment &env, QStringList &folders, QStringList &holders);
} // namespace

QStringList browserProtectedFolders(const Environment &env, const QList<BrowserProfile> &profiles)
{
    // A browser that does not follow XDG_CONFIG_HOME keeps its folders in ~/.config all the same.
    Environment usual = env;
    usual.configHome = env.home + QStringLiteral("/.config");
    // The second view is added only if it differs, which spares the same walk twice. The pointers
    // refer to env and the local copy, both of which outlive the loop.
    const QList<const Environment *> views = usual.configHome == env.configHome
                                                 ? QList<const Environment *>{&env}
                                                 : QList<const Environment *>{&env, &usual};
    QStringList folders;
    QStringList holders; // folders whose linked entries are the browser's too: the roots, the profiles
    for (const Environment *view : views)
        collectBrowserFolders(*view, folders, holders);
    // Adds the profiles already found, which may lie outside every root when profiles.ini gave an
    // absolute path.
    for (const BrowserProfile &profile : profiles) {
        folders << profile.profilePath << profile.userDataPath;
        holders << profile.profilePath;
    }
    // Done before the loop so that each holder is searched for links only once, however many ways
    // it was collected.
    holders.removeDuplicates();
    for (const QString &holder : holders)
        folders << paths::linkedFolders(holder);
    // The sources overlap: the config root of Chromium, for instance, is also its user-data
    // folder.
    folders.removeDuplicates();
    return folders;
}

namespace {

// Takes in more than findBrowserProfiles does: roots and listed profiles are added even when they
// are missing or reached through a link.
void collectBrowserFolders(const Environment &env, QStringList &folders, QStringList &holders)
{
    folders << browserConfigRoots(env);
    // A folder of a profiles root or a user-data folder is a profile, or the browser's own, wherever its
    // links lead.
    const auto holdAll = [&](const QString &folder) {
        holders << folder;
        // QDir::Dirs also lists links that lead to folders, and QDir::Hidden those whose names
        // start with a dot. A missing folder gives an empty list, leaving just the folder itself.
        for (const QString &name : QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
            holders << folder + QLatin1Char('/') + name;
    };
    for (const FirefoxRoot &root : firefoxRoots(env)) {
        const QString rootPath = root.profiles.path();
        folders << rootPath;
        holdAll(rootPath);
        for (const IniProfile &p : readProfilesIni(rootPath + QStringLiteral("/profiles.ini"))) {
            // Firefox's own folder lists the relative ones; an absolute one must look like a profile.
            if (p.relative && !escapesFolder(QDir::cleanPath(p.path)))
                folders << rootPath + QLatin1Char('/') + QDir::cleanPath(p.path);
            else if (!p.relative && p.path.startsWith(QLatin1Char('/')) &&
                     looksLikeProfile(QDir::cleanPath(p.path), BrowserKind::Firefox))
                folders << QDir::cleanPath(p.path);
        }
    }
    for (const ChromiumBrowser &b : kChromiumBrowsers) {
        for (const ChromiumHome &home : chromiumHomes(env, b)) {
            const QString userData = home.userData.path();
            folders << userData;
            holdAll(userData);
            // Covers profiles the browser has on record even if their folder has no Preferences
            // file and addChromiumProfiles therefore passed them over.
            for (const QString &profile : localStateProfiles(userData)) {
                folders << profile;
                holders << profile;
            }
        }
    }
}

} // namespace

} // namespace engine
