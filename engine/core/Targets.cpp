#include "engine/core/Targets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <algorithm>

namespace engine {

namespace {

// Folders that applications keep inside their own config folder for caches, crash dumps and logs.
const char *const kAppJunkFolders[] = {
    "Cache",
    "Code Cache",
    "GPUCache",
    "CachedData",
    "DawnCache",
    "Service Worker/CacheStorage",
    "Crashpad/completed",
    "Crashpad/pending",
    "logs",
};

bool isUnder(const QString &path, const QString &root)
{
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

bool isUnderAny(const QString &path, const QStringList &roots)
{
    return std::any_of(roots.begin(), roots.end(), [&](const QString &r) { return isUnder(path, r); });
}

// Real folders (no links) directly inside path.
QStringList subfolders(const QString &path)
{
    if (path.isEmpty())
        return {};
    return QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                                QDir::Name);
}

void closeDir(OpenedDir &dir)
{
    if (dir.fd >= 0)
        close(dir.fd);
    dir.fd = -1;
}

} // namespace

const QStringList &cacheKeepList()
{
    // Each holds something the user made or is still in transit; the README lists the reasons.
    static const QStringList list = {
        QStringLiteral("ibus"),      // learned phrases of input methods (libpinyin, ...)
        QStringLiteral("JetBrains"), // the IDEs' Local History of edits
        QStringLiteral("evolution"), // offline mail and changes not yet sent to the server
        QStringLiteral("rclone"),    // files written to a mount and not yet uploaded
        QStringLiteral("obexd"),     // Bluetooth transfers being received
        QStringLiteral("keepassxc"), // which password databases were open, and key-file choices
    };
    return list;
}

OpenedDir openUnderHome(const Environment &env, const QString &path)
{
    QStringList bases = {env.cacheHome, env.configHome, env.dataHome, env.home};
    std::sort(bases.begin(), bases.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &base : bases) {
        if (base.isEmpty())
            continue;
        if (path == base)
            return openDirectory(base);
        if (path.startsWith(base + QLatin1Char('/')))
            return openDirectory(base, path.mid(base.size() + 1));
    }
    const int slash = int(path.lastIndexOf(QLatin1Char('/')));
    if (slash <= 0)
        return {};
    return openDirectory(path.left(slash), path.mid(slash + 1));
}

TargetPlan::TargetPlan(const Environment &env, const QList<BrowserProfile> &profiles)
{
    const QStringList browserRoots = browserConfigRoots(env);

    auto addContents = [&](Item item, const QString &path, OpenedDir dir) {
        if (!dir.isOpen())
            return;
        Target t;
        t.item = item;
        t.path = path;
        t.dir = dir;
        add(t);
    };

    for (const BrowserProfile &profile : profiles) {
        for (const QString &folder : profile.cacheFolders) {
            Target t;
            t.item = Item::Cache;
            t.path = folder;
            t.dir = openUnderHome(env, folder);
            t.inUse = profile.inUse;
            t.inUseReason = profile.inUseReason;
            if (t.dir.isOpen())
                add(t);
        }
    }

    // A running browser's profile folder in the cache home is not junk while it runs: a target of its
    // own, so the junk walk never enters it, that the run reports as left alone.
    for (const BrowserProfile &profile : profiles) {
        if (!profile.inUse)
            continue;
        for (const QString &folder : profile.cacheHomeFolders) {
            if (!folder.startsWith(env.cacheHome + QLatin1Char('/')))
                continue;
            Target t;
            t.item = Item::Junk;
            t.path = folder;
            t.dir = openDirectory(env.cacheHome, folder.mid(env.cacheHome.size() + 1));
            t.inUse = true;
            t.inUseReason = profile.inUseReason;
            if (t.dir.isOpen())
                add(t);
        }
    }
    addContents(Item::Junk, env.cacheHome, openDirectory(env.cacheHome));
    addContents(Item::Junk, env.home + QStringLiteral("/.thumbnails"),
                openDirectory(env.home, QStringLiteral(".thumbnails")));
    for (const char *name : {".xsession-errors", ".xsession-errors.old"}) {
        Target t;
        t.item = Item::Junk;
        t.kind = Target::Kind::File;
        t.fileName = QString::fromLatin1(name);
        t.path = env.home + QLatin1Char('/') + t.fileName;
        if (!QFileInfo::exists(t.path) && !QFileInfo(t.path).isSymLink())
            continue;
        t.dir = openDirectory(env.home);
        if (t.dir.isOpen())
            add(t);
    }
    for (const QString &tmp : {env.tmp, env.varTmp}) {
        if (tmp.isEmpty())
            continue;
        Target t;
        t.item = Item::Junk;
        t.kind = Target::Kind::TmpFiles;
        t.path = tmp;
        t.dir = openDirectory(tmp);
        if (t.dir.isOpen())
            add(t);
    }

    for (const QString &app : subfolders(env.configHome)) {
        for (const char *sub : kAppJunkFolders) {
            const QString rel = app + QLatin1Char('/') + QString::fromLatin1(sub);
            const QString path = env.configHome + QLatin1Char('/') + rel;
            if (isUnderAny(path, browserRoots))
                continue;
            addContents(Item::AppJunk, path, openDirectory(env.configHome, rel));
        }
    }
    const QString flatpak = env.home.isEmpty() ? QString() : env.home + QStringLiteral("/.var/app");
    for (const QString &id : subfolders(flatpak)) {
        const QString path = flatpak + QLatin1Char('/') + id + QStringLiteral("/cache");
        if (!isUnderAny(path, browserRoots))
            addContents(Item::AppJunk, path,
                        openDirectory(env.home, QStringLiteral(".var/app/") + id + QStringLiteral("/cache")));
    }
    const QString snap = env.home.isEmpty() ? QString() : env.home + QStringLiteral("/snap");
    for (const QString &name : subfolders(snap)) {
        if (isUnderAny(snap + QLatin1Char('/') + name, browserRoots))
            continue;
        const QString base = QStringLiteral("snap/") + name;
        addContents(Item::AppJunk, snap + QLatin1Char('/') + name + QStringLiteral("/common/.cache"),
                    openDirectory(env.home, base + QStringLiteral("/common/.cache")));
        // "current" is the snap's own link to its revision folder beside it; taken only in that form.
        const QString revision =
            QFile::symLinkTarget(snap + QLatin1Char('/') + name + QStringLiteral("/current"));
        const QString revisionName = QFileInfo(revision).fileName();
        if (!revisionName.isEmpty() && QFileInfo(revision).absolutePath() == snap + QLatin1Char('/') + name)
            addContents(
                Item::AppJunk, snap + QLatin1Char('/') + name + QStringLiteral("/current/.cache"),
                openDirectory(env.home, base + QLatin1Char('/') + revisionName + QStringLiteral("/.cache")));
    }
    if (!env.varCrash.isEmpty()) {
        Target t;
        t.item = Item::AppJunk;
        t.kind = Target::Kind::CrashReports;
        t.path = env.varCrash;
        t.dir = openDirectory(env.varCrash);
        if (t.dir.isOpen())
            add(t);
    }

    // Entered by no walk: kept caches, the browsers' own folders, the front end's data.
    auto excludeFolder = [&](OpenedDir dir) {
        if (!dir.isOpen())
            return;
        exclude.push_back(dir.id);
        closeDir(dir);
    };
    for (const QString &name : cacheKeepList())
        excludeFolder(openDirectory(env.cacheHome, name));
    for (const QString &root : browserRoots)
        excludeFolder(openUnderHome(env, root));
    excludeFolder(openUnderHome(env, env.dataDirectory()));
}

void TargetPlan::add(Target target)
{
    if (target.kind != Target::Kind::File) {
        for (const Target &t : targets) {
            if (t.kind != Target::Kind::File && t.dir.isOpen() && t.dir.id == target.dir.id) {
                closeDir(target.dir); // the same folder reached twice: it belongs to the first item
                return;
            }
        }
        exclude.push_back(target.dir.id);
    }
    targets << target;
}

OpenedDir TargetPlan::take(int index)
{
    OpenedDir dir = targets[index].dir;
    targets[index].dir.fd = -1;
    return dir;
}

void TargetPlan::closeAll()
{
    for (Target &t : targets)
        closeDir(t.dir);
    targets.clear();
}

TargetPlan::~TargetPlan()
{
    closeAll();
}

TargetPlan::TargetPlan(TargetPlan &&other) noexcept
    : targets(std::move(other.targets)), exclude(std::move(other.exclude))
{
    other.targets.clear();
}

TargetPlan &TargetPlan::operator=(TargetPlan &&other) noexcept
{
    if (this != &other) {
        closeAll();
        targets = std::move(other.targets);
        exclude = std::move(other.exclude);
        other.targets.clear();
    }
    return *this;
}

} // namespace engine
