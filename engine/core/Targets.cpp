// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/Targets.h"

#include "engine/core/UniqueFd.h"
#include "engine/core/browsers/PathChecks.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>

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

struct Subfolder
{
    QByteArray name; // as the file system has it, whatever its encoding
    bool isLink = false;
};

// The folders directly inside path, and the links among its entries that lead to a folder (those are
// reported when they hold a target, never followed).
QList<Subfolder> subfolders(const Environment &env, const QByteArray &path)
{
    QList<Subfolder> found;
    QString refusal;
    OpenedDir dir = openRoot(env.rootPath(path), env.userRules(), &refusal);
    if (!dir.isOpen())
        return found;
    DIR *listing = fdopendir(dir.fd.get());
    if (!listing)
        return found;
    dir.fd.release(); // closed with the listing
    while (const dirent *entry = readdir(listing)) {
        if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, ".."))
            continue;
        struct stat st;
        if (fstatat(dirfd(listing), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            found.append({QByteArray(entry->d_name), false});
        else if (S_ISLNK(st.st_mode) && fstatat(dirfd(listing), entry->d_name, &st, 0) == 0 &&
                 S_ISDIR(st.st_mode))
            found.append({QByteArray(entry->d_name), true});
    }
    closedir(listing);
    std::sort(found.begin(), found.end(),
              [](const Subfolder &a, const Subfolder &b) { return a.name < b.name; });
    return found;
}

// Whether something (through links) is at path: a root met through a link is reported only then.
bool leadsToFolder(const QByteArray &path)
{
    struct stat st;
    return stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool contains(const std::vector<FileId> &ids, FileId id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The folder at path as it really is, through every link; no value when there is none.
std::optional<FileId> resolvedFolder(const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    const UniqueFd fd(open(QFile::encodeName(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat st;
    if (!fd || fstat(fd.get(), &st) != 0)
        return std::nullopt;
    return fileIdOf(st);
}

const QString kProtectedRefusal =
    QStringLiteral("a protected folder (the home, an XDG home, a browser's folder or "
                   "profile, or the data directory), not cleaned");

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

TargetPlan::TargetPlan(const Environment &env, const QList<BrowserProfile> &profiles, const WalkHook *hook,
                       const KeptPaths *kept)
    : kept_(kept)
{
    const QStringList browserRoots = browserConfigRoots(env);
    const RootRules rules = env.userRules(hook);
    RootRules systemRules = rules;
    systemRules.rootMayOwn = true;
    auto enc = [](const QString &path) { return QFile::encodeName(path); };

    // The protected set comes first, so that no target can have one of its folders as root. Each folder is
    // protected as what it really is: a link on the way to it leads the protection, never a walk.
    if (!env.home.isEmpty())
        protect(env.home);
    // The XDG homes as used, and as programs that do not read the variables use them.
    QStringList homes{env.dataHome, env.configHome, env.stateHome};
    if (!env.home.isEmpty())
        for (const char *usual : {"/.local/share", "/.config", "/.local/state"})
            if (!homes.contains(env.home + QLatin1String(usual)))
                homes << env.home + QLatin1String(usual);
    for (const QString &home : homes) {
        protect(home);
        // A program's folder there that is a link (a dotfile manager's) holds its settings elsewhere.
        for (const QString &folder : paths::linkedFolders(home))
            protect(folder);
    }
    // The front end's data directory: where it is, and where a front end that was not given the data home
    // keeps it.
    protect(env.dataDirectory());
    if (!env.home.isEmpty()) {
        Environment usual = env;
        usual.dataHome = env.home + QStringLiteral("/.local/share");
        protect(usual.dataDirectory());
    }
    protect(env.cacheHome, true);
    for (const auto &[variable, value] : env.xdgValues)
        protect(value, variable == "XDG_CACHE_HOME");
    for (const QString &folder : browserProtectedFolders(env, profiles))
        protect(folder);
    // The user's own and private folders: no target is one or lies in one, no walk enters one. One set to
    // the home or above it says nothing about the folders in it.
    std::vector<FileId> homeAndAbove;
    if (const UniqueFd home(open(enc(env.home).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC)); home)
        homeAndAbove = folderAndAncestors(home.get());
    for (const NamedFolder &folder : env.userFolders()) {
        const std::optional<FileId> id = resolvedFolder(folder.path);
        if (!id || contains(homeAndAbove, *id))
            continue;
        exclude.insert(*id);
        protected_.insert(*id);
        noTargetInside_.emplace(*id, folder.label);
    }
    {
        QString refusal;
        OpenedDir cache = openRoot(env.rootPath(env.cacheHome), rules, &refusal);
        for (const QString &name : cacheKeepList()) {
            if (cache.isOpen())
                keptEntries.push_back({cache.id, enc(name)});
            protect(env.cacheHome + QLatin1Char('/') + name);
        }
        cache.fd.reset();
    }

    auto contents = [&](Item item, const QByteArray &path, bool throughLink = false) {
        if (throughLink && !leadsToFolder(path))
            return;
        Target t;
        t.item = item;
        t.path = QFile::decodeName(path);
        addRoot(std::move(t), env.rootPath(path), rules);
    };

    for (const BrowserProfile &profile : profiles) {
        for (const QString &folder : profile.cacheFolders) {
            Target t;
            t.item = Item::Cache;
            t.path = folder;
            t.kept = profile.kept;
            t.inUse = profile.inUse;
            t.inUseReason = profile.inUseReason;
            t.browser = profile.browser;
            addRoot(std::move(t), env.rootPath(folder), rules);
        }
    }

    // A running browser's profile folder in the cache home is not junk while it runs: a target of its
    // own, so the junk walk never enters it, that the run reports as left alone.
    // A kept profile's folder there is the profile's too.
    for (const BrowserProfile &profile : profiles) {
        if (!profile.inUse && !profile.kept)
            continue;
        for (const QString &folder : profile.cacheHomeFolders) {
            if (!folder.startsWith(env.cacheHome + QLatin1Char('/')))
                continue;
            Target t;
            t.item = Item::Junk;
            t.path = folder;
            t.kept = profile.kept;
            t.inUse = profile.inUse;
            t.inUseReason = profile.inUseReason;
            t.browser = profile.browser;
            addRoot(std::move(t), env.rootPath(folder), rules);
        }
    }
    if (!env.cacheHome.isEmpty())
        contents(Item::Junk, enc(env.cacheHome));
    if (!env.home.isEmpty()) {
        contents(Item::Junk, enc(env.home) + "/.thumbnails");
        RootPath home;
        home.base = enc(env.home);
        home.followBase = true;
        for (const char *name : {".xsession-errors", ".xsession-errors.old"}) {
            QString refusal;
            OpenedDir dir = openRoot(home, rules, &refusal);
            struct stat st;
            if (!dir.isOpen() || fstatat(dir.fd.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            Target t;
            t.item = Item::Junk;
            t.kind = Target::Kind::File;
            t.fileName = QString::fromLatin1(name);
            t.path = env.home + QLatin1Char('/') + t.fileName;
            t.kept = kept && (kept->covers(t.path) || kept->contains(fileIdOf(st)));
            t.dir = std::move(dir);
            add(std::move(t));
        }
    }
    for (const QString &tmp : {env.tmp, env.varTmp}) {
        if (tmp.isEmpty())
            continue;
        Target t;
        t.item = Item::Junk;
        t.kind = Target::Kind::TmpFiles;
        t.path = tmp;
        RootPath root;
        root.base = enc(tmp);
        addRoot(std::move(t), root, systemRules);
    }

    const QByteArray config = enc(env.configHome);
    for (const Subfolder &app : config.isEmpty() ? QList<Subfolder>() : subfolders(env, config)) {
        for (const char *sub : kAppJunkFolders) {
            const QByteArray path = config + '/' + app.name + '/' + sub;
            if (!isUnderAny(QFile::decodeName(path), browserRoots))
                contents(Item::AppJunk, path, app.isLink);
        }
    }
    const QByteArray flatpak = env.home.isEmpty() ? QByteArray() : enc(env.home) + "/.var/app";
    for (const Subfolder &id : flatpak.isEmpty() ? QList<Subfolder>() : subfolders(env, flatpak)) {
        const QByteArray path = flatpak + '/' + id.name + "/cache";
        if (!isUnderAny(QFile::decodeName(path), browserRoots))
            contents(Item::AppJunk, path, id.isLink);
    }
    const QByteArray snap = env.home.isEmpty() ? QByteArray() : enc(env.home) + "/snap";
    for (const Subfolder &name : snap.isEmpty() ? QList<Subfolder>() : subfolders(env, snap)) {
        const QByteArray folder = snap + '/' + name.name;
        if (isUnderAny(QFile::decodeName(folder), browserRoots))
            continue;
        contents(Item::AppJunk, folder + "/common/.cache", name.isLink);
        // "current" is the snap's own link to its revision folder beside it; taken only in that form.
        QString refusal;
        OpenedDir dir = openRoot(env.rootPath(folder), rules, &refusal);
        if (!dir.isOpen())
            continue;
        char revision[256];
        const ssize_t n = readlinkat(dir.fd.get(), "current", revision, sizeof revision - 1);
        dir.fd.reset();
        const QByteArray rev = n > 0 ? QByteArray(revision, qsizetype(n)) : QByteArray();
        if (!rev.isEmpty() && !rev.contains('/') && rev != "." && rev != "..") {
            Target t;
            t.item = Item::AppJunk;
            t.path = QFile::decodeName(folder + "/current/.cache");
            addRoot(std::move(t), env.rootPath(folder + '/' + rev + "/.cache"), rules);
        }
    }
    if (!env.varCrash.isEmpty()) {
        Target t;
        t.item = Item::AppJunk;
        t.kind = Target::Kind::CrashReports;
        t.path = env.varCrash;
        RootPath root;
        root.base = enc(env.varCrash);
        addRoot(std::move(t), root, systemRules);
    }
}

void TargetPlan::protect(const QString &path, bool mayBeTarget)
{
    // Whoever owns it, and however it is reached, a protected folder stays protected.
    const std::optional<FileId> id = resolvedFolder(path);
    if (!id)
        return;
    exclude.insert(*id);
    if (!mayBeTarget)
        protected_.insert(*id);
}

std::vector<FileId> TargetPlan::ancestors(const OpenedDir &dir) const
{
    std::vector<FileId> up{dir.id};
    UniqueFd current(fcntl(dir.fd.get(), F_DUPFD_CLOEXEC, 0));
    for (int depth = 0; depth < 4096; ++depth) {
        const auto known = parents_.find(up.back());
        if (known != parents_.end()) {
            if (known->second == up.back())
                return up; // "/"
            up.push_back(known->second);
            current.reset(); // the rest is known, or found from here on
            continue;
        }
        if (!current)
            return up; // a chain known only in part (an error cut it short)
        UniqueFd parent(openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat st;
        if (!parent || fstat(parent.get(), &st) != 0)
            return up;
        parents_[up.back()] = fileIdOf(st);
        if (fileIdOf(st) == up.back())
            return up;
        up.push_back(fileIdOf(st));
        current = std::move(parent);
    }
    return up;
}

TargetPlan::Verdict TargetPlan::judge(const OpenedDir &dir, const QString &path, QString *refusal) const
{
    const std::vector<FileId> up = ancestors(dir);
    if (kept_ && !kept_->isEmpty()) {
        if (kept_->coversText(path))
            return Verdict::Kept;
        for (const FileId &id : up)
            if (kept_->contains(id))
                return Verdict::Kept;
    }
    for (const FileId &id : up) {
        const auto inside = noTargetInside_.find(id);
        if (inside == noTargetInside_.end())
            continue;
        *refusal = (id == dir.id ? inside->second : QStringLiteral("inside ") + inside->second) +
                   QStringLiteral(", not cleaned");
        return Verdict::Refused;
    }
    if (protected_.count(dir.id)) {
        *refusal = kProtectedRefusal;
        return Verdict::Refused;
    }
    return Verdict::Clean;
}

void TargetPlan::addRoot(Target target, const RootPath &root, const RootRules &rules)
{
    target.dir = openRoot(root, rules, &target.refusal);
    if (!target.dir.isOpen() && target.refusal.isEmpty())
        return; // not there
    QString refusal;
    const Verdict verdict = target.dir.isOpen() ? judge(target.dir, target.path, &refusal)
                            : kept_ && kept_->coversText(target.path) ? Verdict::Kept
                                                                      : Verdict::Clean;
    // A kept root is reported, never walked; protected so that no other walk enters it.
    if (target.kept || verdict == Verdict::Kept) {
        if (target.dir.isOpen())
            exclude.insert(target.dir.id);
        target.dir.fd.reset();
        target.kept = true;
        target.refusal.clear();
        targets.push_back(std::move(target));
        return;
    }
    if (verdict == Verdict::Refused) {
        target.dir.fd.reset();
        target.refusal = refusal;
    }
    add(std::move(target));
}

void TargetPlan::add(Target target)
{
    if (!target.dir.isOpen()) {
        targets.push_back(std::move(target)); // refused: reported by the item
        return;
    }
    if (target.kind != Target::Kind::File) {
        for (const Target &t : targets) {
            if (t.kind != Target::Kind::File && t.dir.isOpen() && t.dir.id == target.dir.id) {
                return; // the same folder reached twice: it belongs to the first item
            }
        }
        exclude.insert(target.dir.id);
    }
    targets.push_back(std::move(target));
}

OpenedDir TargetPlan::take(int index)
{
    return std::move(targets[index].dir);
}

} // namespace engine
