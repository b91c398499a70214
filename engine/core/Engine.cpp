// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/Engine.h"

#include "contract/DataFiles.h"
#include "contract/ResultsStore.h"
#include "engine/core/OpenFiles.h"
#include "engine/core/SafeFile.h"
#include "engine/core/Targets.h"
#include "engine/core/Trash.h"
#include "engine/core/UniqueFd.h"
#include "engine/core/browsers/Browsers.h"
#include "engine/core/history/RecentHistory.h"
#include "platform/PropertyList.h"
#include "platform/SizeText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <optional>

namespace engine {

namespace {

constexpr int kMaxSkippedLines = 50;
constexpr time_t kTmpAge = 24 * 60 * 60;
const QString kKeptNote = contract::details::keptNote;

void appendSkipped(ItemResult &result, const QStringList &lines)
{
    for (const QString &line : lines)
        if (result.skipped.size() < kMaxSkippedLines)
            result.skipped << line;
}

// A profile on the keep-list, or in a kept folder, keeps all its data.
QList<BrowserProfile> keptProfiles(QList<BrowserProfile> profiles, const KeptPaths &kept)
{
    for (BrowserProfile &profile : profiles)
        profile.kept = kept.covers(profile.profilePath);
    return profiles;
}

// One scan or clean: a single view of the targets and one hard-link set, so a file counts once.
class Run
{
public:
    Run(const Environment &env, const RunControl &control, const KeepListState &keepList)
        : env_(env), control_(control), kept_(std::make_shared<const KeptPaths>(keepList.paths)),
          sites_(keepList.sites.cbegin(), keepList.sites.cend()),
          profiles_(keptProfiles(findBrowserProfiles(env), *kept_)),
          plan_(env, profiles_, &control.hook, kept_.get())
    {
    }

    // What the browser stores keep: the keep-list's sites and, in a clean, what was written after the scan.
    StoreRules storeRules(bool remove) const
    {
        StoreRules rules;
        rules.sites = sites_;
        if (remove && control_.newerThan)
            rules.newerThanMicros = control_.newerThan->micros();
        return rules;
    }

    // The environment with what this run keeps, for the items that look at single files.
    Environment keeping() const
    {
        Environment env = env_;
        env.kept = kept_;
        return env;
    }

    const QList<BrowserProfile> &profiles() const { return profiles_; }
    const TargetPlan &plan() const { return plan_; }

    bool stopped() const { return control_.stop && control_.stop(); }

    // A file hard-linked into two targets counts under the first item in scan order. A clean that
    // leaves that item alone must leave the file too: count those items first, on a plan of their own
    // (the run's folders are for the clean), and keep what they count.
    void countElsewhere(Item cleaned, const QList<Item> &before)
    {
        auto &kept = elsewhere_[cleaned];
        kept = std::make_unique<LinkSet>();
        TargetPlan plan(env_, profiles_, &control_.hook, kept_.get());
        for (int i = 0; i < int(plan.targets.size()); ++i) {
            const Target &t = plan.targets[i];
            if (before.contains(t.item) && t.dir.isOpen() && !(t.inUse && t.item == Item::Junk))
                walkIn(plan, i, false, false, kept.get());
        }
    }

    ItemResult files(Item item, bool remove)
    {
        ItemResult result;
        for (int i = 0; i < int(plan_.targets.size()); ++i) {
            const Target &t = plan_.targets[i];
            if (t.item != item)
                continue;
            TargetDetail detail;
            detail.path = t.path;
            if (t.kept) {
                detail.note = kKeptNote;
                result.details << detail;
                continue;
            }
            // A root that is a link, a bind mount, protected or unreadable is neither counted nor cleaned.
            if (!t.refusal.isEmpty()) {
                ++result.skippedCount;
                appendSkipped(result, {t.path + QStringLiteral(": ") + t.refusal});
                detail.skipped = 1;
                detail.note = t.refusal;
                result.details << detail;
                continue;
            }
            // A running browser's caches are counted but left alone; the rest of its cache-home folder
            // is not junk while it runs, so neither counted nor removed.
            if (t.inUse && (remove || t.item == Item::Junk)) {
                if (remove) {
                    const QString line =
                        t.path + QStringLiteral(": in use (") + t.inUseReason + QLatin1Char(')');
                    ++result.skippedCount;
                    appendSkipped(result, {line});
                }
                detail.note = QStringLiteral("in use: ") + t.inUseReason;
                detail.browser = t.browser;
                result.details << detail;
                continue;
            }
            const WalkStats stats = walk(i, remove, item == Item::AppJunk);
            detail.count = stats.files;
            detail.bytes = stats.bytes;
            detail.skipped = stats.skipped;
            result.keep(contract::details::keptNewerThanScan, stats.newer);
            if (t.inUse) {
                detail.note = QStringLiteral("in use: ") + t.inUseReason;
                detail.browser = t.browser;
            }
            result.details << detail;
            result.count += stats.files;
            result.bytes += stats.bytes;
            result.skippedCount += stats.skipped;
            appendSkipped(result, stats.skippedDetails);
            if (stats.stopped) {
                result.stopped = true;
                break;
            }
        }
        return result;
    }

    // Counts or empties each trash on its own, so that the report says where each item was. A trash that
    // is kept (or lies in a kept folder) is left whole; one that is protected, or lies in one of the
    // user's own folders, is refused.
    ItemResult trash(bool remove)
    {
        ItemResult result;
        QStringList refused;
        const QList<TrashFolder> trashes = findTrashFolders(env_, &refused);
        result.skippedCount = refused.size();
        appendSkipped(result, refused);
        WalkOptions o = options(plan_, remove, false, nullptr);
        TrashRules rules;
        rules.olderThanDays = control_.trashOlderThanDays;
        if (remove)
            rules.newerThan = control_.newerThan;
        rules.now = env_.now;
        for (const TrashFolder &folder : trashes) {
            TargetDetail detail;
            detail.path = folder.path;
            QString refusal;
            OpenedDir dir = openRoot(folder.root, folder.rules, &refusal);
            const TargetPlan::Verdict verdict =
                dir.isOpen() ? plan_.judge(dir, folder.path, &refusal) : TargetPlan::Verdict::Clean;
            dir.fd.reset();
            if (verdict == TargetPlan::Verdict::Refused) {
                ++result.skippedCount;
                appendSkipped(result, {folder.path + QStringLiteral(": ") + refusal});
                detail.skipped = 1;
                detail.note = refusal;
                result.details << detail;
                continue;
            }
            TrashResult trash;
            if (verdict == TargetPlan::Verdict::Kept)
                trash.kept = true;
            else
                trash = remove ? emptyTrash({folder}, o, rules) : countTrash({folder}, o, rules);
            result.keep(contract::details::keptRecentlyTrashed, trash.recent, {}, rules.olderThanDays);
            result.keep(contract::details::keptUndated, trash.undated, {}, rules.olderThanDays);
            result.keep(contract::details::keptNewerThanScan, trash.newer);
            result.count += trash.items;
            result.bytes += trash.bytes;
            result.skippedCount += trash.skipped;
            appendSkipped(result, trash.skippedDetails);
            detail.count = trash.items;
            detail.bytes = trash.bytes;
            detail.skipped = trash.skipped;
            if (trash.kept)
                detail.note = kKeptNote;
            result.details << detail;
            if (trash.stopped) {
                result.stopped = true;
                break;
            }
        }
        return result;
    }

private:
    WalkOptions options(const TargetPlan &plan, bool remove, bool appJunk, LinkSet *links)
    {
        WalkOptions o;
        o.remove = remove;
        o.exclude = &plan.exclude;
        o.keptEntries = &plan.keptEntries;
        o.kept = &kept_->ids();
        // Running as root, a target may hold other users' files: theirs to remove, not the engine's.
        o.ownerOnly = env_.uid == 0;
        o.owner = env_.uid;
        o.links = links;
        o.progress = control_.progress;
        o.hook = control_.hook;
        o.threads = control_.threads;
        o.pace = control_.pace;
        if (remove && control_.newerThan) {
            o.newerThan = &*control_.newerThan;
            o.unlinked = &unlinked_;
        }
        if (appJunk && control_.stopAppJunk) {
            const auto stop = control_.stop;
            const auto stopAppJunk = control_.stopAppJunk;
            o.stop = [stop, stopAppJunk] { return (stop && stop()) || stopAppJunk(); };
        } else {
            o.stop = control_.stop;
        }
        return o;
    }

    WalkStats walk(int index, bool remove, bool appJunk)
    {
        return walkIn(plan_, index, remove, appJunk, &links_);
    }

    WalkStats walkIn(TargetPlan &plan, int index, bool remove, bool appJunk, LinkSet *links)
    {
        const Target &t = plan.targets[index];
        WalkOptions o = options(plan, remove, appJunk, links);
        if (links != &links_)
            o.progress = nullptr; // counting for a clean's sake is not what the clean removes
        if (remove) {
            const auto kept = elsewhere_.find(t.item);
            o.keep = kept == elsewhere_.end() ? nullptr : kept->second.get();
        }
        const uid_t uid = env_.uid;
        switch (t.kind) {
        case Target::Kind::Contents:
            return walkContents(plan.take(index), t.path, o);
        case Target::Kind::TmpFiles: {
            const LazyOpenFiles *open = &openFiles_;
            const time_t cutoff = (env_.now > 0 ? time_t(env_.now) : time(nullptr)) - kTmpAge;
            o.removeFolders = false;
            o.ownerOnly = false; // everyone's: the filters take the user's own
            o.folderFilter = [uid](const struct stat &st) { return st.st_uid == uid; };
            o.fileFilter = [uid, cutoff, open](const struct stat &st) {
                // Unpacked or copied files keep their old modification times; the change time says
                // when they arrived here.
                return S_ISREG(st.st_mode) && st.st_uid == uid &&
                       std::max(st.st_mtime, st.st_ctime) < cutoff && !open->contains({st.st_dev, st.st_ino});
            };
            return walkContents(plan.take(index), t.path, o);
        }
        case Target::Kind::CrashReports:
            o.removeFolders = false;
            o.ownerOnly = false;
            o.maxDepth = 0;
            o.fileFilter = [uid](const struct stat &st) { return S_ISREG(st.st_mode) && st.st_uid == uid; };
            return walkContents(plan.take(index), t.path, o);
        case Target::Kind::File: {
            OpenedDir dir = plan.take(index);
            WalkStats stats;
            const QByteArray name = QFile::encodeName(t.fileName);
            struct stat st;
            if (fstatat(dir.fd.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                !S_ISDIR(st.st_mode)) {
                if (remove) {
                    stats = removeEntry(dir.fd.get(), name.constData(), t.path, o);
                } else if (!kept_->contains(fileIdOf(st)) && links->firstSight(st, false)) {
                    stats.files = 1;
                    stats.bytes = qint64(st.st_blocks) * 512;
                }
            }
            return stats;
        }
        }
        return {};
    }

    const Environment &env_;
    const RunControl &control_;
    std::shared_ptr<const KeptPaths> kept_;
    QSet<QString> sites_;
    QList<BrowserProfile> profiles_;
    TargetPlan plan_;
    LinkSet links_;
    // Files with other links of which this clean removed a link (their change time is the clean's).
    LinkSet unlinked_;
    // For an item cleaned: the files counted under earlier items that this clean leaves alone.
    std::map<Item, std::unique_ptr<LinkSet>> elsewhere_;
    LazyOpenFiles openFiles_;
};

TargetDetail profileDetail(const BrowserProfile &profile, qint64 count, qint64 skipped)
{
    TargetDetail detail;
    detail.path = profile.profilePath;
    detail.count = count;
    detail.skipped = skipped;
    if (profile.kept)
        detail.note = kKeptNote;
    else if (profile.inUse) {
        detail.note = QStringLiteral("in use: ") + profile.inUseReason;
        detail.browser = profile.browser;
    }
    return detail;
}

// The recent-history entries of one item, file by file.
QList<TargetDetail> recentDetails(const RecentCounts &counts, Item item)
{
    QList<TargetDetail> details;
    for (const RecentSource &source : counts.sources) {
        if (source.item != item)
            continue;
        TargetDetail detail;
        detail.path = source.path;
        detail.count = source.count;
        details << detail;
    }
    return details;
}

// What the environment refused: a home that cannot be used makes every item skipped; an XDG value
// refused for its default is a note of the items that look there.
void addEnvironment(const Environment &env, Item item, ItemResult &result)
{
    if (!env.homeRefusal.isEmpty()) {
        ++result.skippedCount;
        appendSkipped(result, {QStringLiteral("HOME: ") + env.homeRefusal});
    }
    for (const auto &[variable, text] : env.refusedXdg) {
        const bool concerns = variable == "XDG_CACHE_HOME"    ? item == Item::Junk || item == Item::Cache
                              : variable == "XDG_CONFIG_HOME" ? item == Item::AppJunk || item == Item::Cache
                                                              : item == Item::Trash;
        if (concerns)
            result.notes << text;
    }
}

void addStore(ItemResult &result, const StoreCleanResult &store)
{
    result.count += store.removed;
    result.skippedCount += store.skipped.size();
    appendSkipped(result, store.skipped);
    result.errors << store.errors;
}

// Cleans one recent-history item; what each file lost is its count before less its count after.
void cleanRecents(const Environment &env, Item item, ItemResult &result,
                  const std::function<StoreCleanResult(const Environment &)> &clean)
{
    const QList<TargetDetail> before = recentDetails(countRecents(env), item);
    addStore(result, clean(env));
    const QList<TargetDetail> after = recentDetails(countRecents(env), item);
    qint64 listed = 0;
    for (TargetDetail detail : before) {
        for (const TargetDetail &left : after)
            if (left.path == detail.path)
                detail.count -= left.count;
        detail.count = std::clamp<qint64>(detail.count, 0, result.count - listed);
        listed += detail.count;
        if (detail.count > 0)
            result.details << detail;
    }
}

// The keep-list, read where the window writes it: through a link to a regular file of the user's,
// never blocking, never beyond its size cap.
KeepListState readKeepList(const Environment &env)
{
    const platform::keeplist::File file = platform::keeplist::load(env.keepListFile, env.home, env.uid);
    KeepListState state;
    state.file = file.path;
    state.paths = file.list.paths;
    state.sites = file.list.sites;
    state.refused = file.list.refused;
    state.refusal = file.refusal;
    state.unusable = file.unusable();
    return state;
}

} // namespace

QStringList KeepListState::notes() const
{
    QStringList lines;
    if (!refusal.isEmpty())
        lines << file + QStringLiteral(": ") + refusal +
                     QStringLiteral("; nothing is cleaned until it can be read");
    for (const platform::keeplist::Refused &r : refused)
        lines << QStringLiteral(
                     "%1 line %2 cannot be understood (%3): %4; nothing is cleaned until it is fixed")
                     .arg(file)
                     .arg(r.line)
                     .arg(r.reason, r.text);
    return lines;
}

QString KeepListState::blockedLine() const
{
    return unusable.isEmpty() ? QString()
                              : file + QStringLiteral(": ") + unusable +
                                    QStringLiteral("; nothing is cleaned until it is fixed");
}

QList<QPair<QString, QVariant>> ScanResult::storeValues() const
{
    auto text = [&](Item item) { return QVariant(QString::number(count(item))); };
    const qint64 internet =
        count(Item::Cache) + count(Item::Cookies) + count(Item::History) + count(Item::Downloads);
    const qint64 history = count(Item::RecentApps) + count(Item::RecentDocs) + count(Item::RecentPlaces) +
                           count(Item::RecentServers);
    namespace keys = contract::store;
    QVariantList browserList;
    for (const QString &b : browsers)
        browserList << b;
    return {
        {keys::junkFilesSize, platform::sizetext::drive(quint64(items.value(Item::Junk).bytes))},
        {keys::junkFilesCount, text(Item::Junk)},
        {keys::internetIssuesCount, QString::number(internet)},
        {keys::systemHistoryCount, QString::number(history)},
        {keys::trashFilesCount, text(Item::Trash)},
        {keys::applicationJunksCount, text(Item::AppJunk)},
        {keys::cachesCount, text(Item::Cache)},
        {keys::cookiesCount, text(Item::Cookies)},
        {keys::internetHistoryCount, text(Item::History)},
        {keys::downloadsHistoryCount, text(Item::Downloads)},
        {keys::recAppsCount, text(Item::RecentApps)},
        {keys::recDocsCount, text(Item::RecentDocs)},
        {keys::recPlacesCount, text(Item::RecentPlaces)},
        {keys::recServerListCount, text(Item::RecentServers)},
        {keys::browserJunks, browserList},
    };
}

void ItemResult::keep(const QString &reason, qint64 n, const QString &site, int days)
{
    if (n <= 0)
        return;
    for (KeptEntries &entry : kept) {
        if (entry.reason == reason && entry.site == site && entry.days == days) {
            entry.count += n;
            return;
        }
    }
    kept << KeptEntries{reason, n, site, days};
}

qint64 ItemResult::keptCount() const
{
    qint64 n = 0;
    for (const KeptEntries &entry : kept)
        n += entry.count;
    return n;
}

Engine::Engine(Environment env) : env_(std::move(env)) {}

ScanResult Engine::scan(const RunControl &control, const std::function<void(ScanPhase)> &phaseDone) const
{
    ScanResult result;
    result.keepList = readKeepList(env_);
    Run run(env_, control, result.keepList);
    auto finish = [&] {
        for (Item item : allItems())
            addEnvironment(env_, item, result.items[item]);
        return result;
    };
    auto done = [&](ScanPhase phase) {
        if (run.stopped()) {
            result.stopped = true;
            return false;
        }
        if (phaseDone)
            phaseDone(phase);
        return true;
    };

    result.items[Item::Junk] = run.files(Item::Junk, false);
    result.items[Item::Trash] = run.trash(false);
    result.items[Item::AppJunk] = run.files(Item::AppJunk, false);
    if (!done(ScanPhase::System))
        return finish();

    result.items[Item::Cache] = run.files(Item::Cache, false);
    result.browsers = browserNames(run.profiles());
    for (const BrowserProfile &profile : run.profiles()) {
        if (run.stopped())
            break;
        if (profile.kept) {
            for (Item item : {Item::Cookies, Item::History, Item::Downloads})
                result.items[item].details << profileDetail(profile, 0, 0);
            continue;
        }
        const StoreCounts counts = countStores(profile, run.storeRules(false));
        for (auto it = counts.keptSites.cbegin(); it != counts.keptSites.cend(); ++it)
            result.items[Item::Cookies].keep(contract::details::keptSite, it.value(), it.key());
        // An unreadable store is reported once, under the cookies.
        const std::pair<Item, qint64> found[] = {{Item::Cookies, counts.cookies},
                                                 {Item::History, counts.history},
                                                 {Item::Downloads, counts.downloads}};
        for (const auto &[item, n] : found) {
            ItemResult &r = result.items[item];
            const qint64 skipped = item == Item::Cookies ? counts.skipped.size() : 0;
            r.count += n;
            r.skippedCount += skipped;
            r.details << profileDetail(profile, n, skipped);
        }
        appendSkipped(result.items[Item::Cookies], counts.skipped);
    }
    if (!done(ScanPhase::Browser))
        return finish();

    const RecentCounts recents = countRecents(run.keeping());
    result.items[Item::RecentApps].count = recents.apps;
    result.items[Item::RecentDocs].count = recents.docs;
    result.items[Item::RecentPlaces].count = recents.places;
    result.items[Item::RecentServers].count = recents.servers;
    for (Item item : {Item::RecentApps, Item::RecentDocs, Item::RecentPlaces, Item::RecentServers})
        result.items[item].details = recentDetails(recents, item);
    result.items[Item::RecentApps].skippedCount = recents.skipped.size();
    appendSkipped(result.items[Item::RecentApps], recents.skipped);
    done(ScanPhase::Recents);
    return finish();
}

QMap<Item, ItemResult> Engine::clean(const QList<Item> &items, const RunControl &control,
                                     KeepListState *keepList) const
{
    QMap<Item, ItemResult> results;
    const KeepListState keep = readKeepList(env_);
    if (keepList)
        *keepList = keep;
    // The user keeps something and what is not known: nothing is removed, by any item.
    if (!keep.unusable.isEmpty()) {
        for (Item item : items) {
            ItemResult &result = results[item];
            result.skippedCount = 1;
            result.skipped << keep.blockedLine();
            addEnvironment(env_, item, result);
        }
        return results;
    }
    Run run(env_, control, keep);
    const Environment env = run.keeping();
    // The file items, in scan order: an item left out counts its hard links before a later one.
    const Item fileItems[] = {Item::Junk, Item::AppJunk, Item::Cache};
    QList<Item> leftOut;
    for (Item item : fileItems) {
        if (!items.contains(item))
            leftOut << item;
        else if (!leftOut.isEmpty())
            run.countElsewhere(item, leftOut);
    }
    for (Item item : items) {
        if (run.stopped()) {
            results[item].stopped = true;
            continue;
        }
        ItemResult &result = results[item];
        if (control.itemStarted)
            control.itemStarted(item);
        switch (item) {
        case Item::Junk:
        case Item::AppJunk:
        case Item::Cache:
            result = run.files(item, true);
            break;
        case Item::Trash:
            result = run.trash(true);
            break;
        case Item::Cookies:
        case Item::History:
        case Item::Downloads:
            for (const BrowserProfile &profile : run.profiles()) {
                if (run.stopped()) {
                    result.stopped = true;
                    break;
                }
                if (profile.kept) {
                    result.details << profileDetail(profile, 0, 0);
                    continue;
                }
                ItemResult one;
                const StoreRules rules = run.storeRules(true);
                const StoreCleanResult store = item == Item::Cookies   ? cleanCookies(profile, rules)
                                               : item == Item::History ? cleanHistory(profile, rules)
                                                                       : cleanDownloads(profile, rules);
                addStore(one, store);
                for (auto it = store.keptSites.cbegin(); it != store.keptSites.cend(); ++it)
                    result.keep(contract::details::keptSite, it.value(), it.key());
                result.keep(contract::details::keptNewerThanScan, store.newer);
                result.count += one.count;
                result.skippedCount += one.skippedCount;
                appendSkipped(result, one.skipped);
                result.errors << one.errors;
                result.details << profileDetail(profile, one.count, one.skippedCount);
            }
            break;
        case Item::RecentApps:
            cleanRecents(env, item, result, cleanRecentApps);
            break;
        case Item::RecentDocs:
            cleanRecents(env, item, result, cleanRecentDocs);
            break;
        case Item::RecentPlaces:
            cleanRecents(env, item, result, cleanRecentPlaces);
            break;
        case Item::RecentServers:
            cleanRecents(env, item, result, cleanRecentServers);
            break;
        }
    }
    for (Item item : items)
        addEnvironment(env_, item, results[item]);
    return results;
}

CookieSites Engine::cookieSites(KeepListState *keepList) const
{
    const KeepListState keep = readKeepList(env_);
    if (keepList)
        *keepList = keep;
    const KeptPaths kept(keep.paths);
    CookieSites sites = engine::cookieSites(keptProfiles(findBrowserProfiles(env_), kept),
                                            QSet<QString>(keep.sites.cbegin(), keep.sites.cend()),
                                            PublicSuffixes(env_.publicSuffixFile));
    for (CookieSite &site : sites.sites)
        site.browsers.removeDuplicates();
    return sites;
}

namespace {

// The store holds a few dozen short texts; a file far larger is not the store.
constexpr qint64 kMaxStoreSize = 16LL * 1024 * 1024;

safefile::ReadResult readStore(int dirfd, const char *name)
{
    safefile::Options options;
    options.maxSize = kMaxStoreSize;
    return safefile::read(dirfd, name, options);
}

// Keeps the file at name under a name of its own beside it: name.unreadable, or the first free one of
// name.unreadable.1, .2, ..., so no earlier copy is ever lost. A hard link keeps the file exactly as it
// is without copying it; where the file system has none, a copy of the bytes read is made.
bool keepAside(int dirfd, const QByteArray &name, const safefile::ReadResult &store, QString *kept,
               QString *error)
{
    for (int i = 0; i < 1000; ++i) {
        const QByteArray backup = name + ".unreadable" + (i ? "." + QByteArray::number(i) : QByteArray());
        struct stat st;
        if (fstatat(dirfd, backup.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        if (linkat(dirfd, name.constData(), dirfd, backup.constData(), 0) == 0 ||
            (errno != EEXIST && store.ok() &&
             safefile::replace(dirfd, backup.constData(), store.bytes, std::nullopt, error, 0600))) {
            *kept = QFile::decodeName(backup);
            return true;
        }
        if (errno != EEXIST) {
            if (error && !store.ok())
                *error = safefile::errnoText();
            return false;
        }
    }
    if (error)
        *error = QStringLiteral("no free name for a copy");
    return false;
}

} // namespace

bool writeDataFile(const Environment &env, const QString &name, const QByteArray &bytes, QString *error)
{
    const QString folderPath = env.dataDirectory();
    QDir().mkpath(folderPath);
    const UniqueFd folder(
        open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) {
        if (error)
            *error = folderPath + QStringLiteral(": ") + safefile::errnoText();
        return false;
    }
    const QByteArray file = QFile::encodeName(name);
    // Whatever stands at the name is replaced itself; once more when it changed between the look and the
    // rename (another writer at the same moment).
    for (int attempt = 0; attempt < 2; ++attempt) {
        struct stat st;
        std::optional<struct stat> present;
        if (fstatat(folder.get(), file.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            present = st;
        QString why;
        if (safefile::replace(folder.get(), file.constData(), bytes, present, &why, 0644))
            return true;
        if (error)
            *error = folderPath + QLatin1Char('/') + name + QStringLiteral(": ") + why;
    }
    return false;
}

std::optional<platform::Dictionary> readResultsStore(const QString &path, QString *reason)
{
    const safefile::ReadResult store = readStore(AT_FDCWD, QFile::encodeName(path).constData());
    if (!store.ok()) {
        if (reason)
            *reason = store.reason;
        return std::nullopt;
    }
    auto dictionary = platform::plist::dictionaryFromData(store.bytes);
    if (!dictionary && reason)
        *reason = QStringLiteral("not a property-list dictionary");
    return dictionary;
}

bool writeResultsStore(const QString &path, const QList<QPair<QString, QVariant>> &values, QString *error,
                       QStringList *notes)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = path + QStringLiteral(": ") + why;
        return false;
    };
    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    const UniqueFd folder(open(QFile::encodeName(info.absolutePath()).constData(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const int dirfd = folder.get();
    if (dirfd < 0)
        return fail(QStringLiteral("its folder: ") + safefile::errnoText());
    const QByteArray name = QFile::encodeName(info.fileName());
    const safefile::ReadResult store = readStore(dirfd, name.constData());

    platform::Dictionary dictionary;
    std::optional<struct stat> expected;
    if (store.statKnown)
        expected = store.st;
    bool keep = false;
    QString note;
    if (store.ok() && !store.bytes.isEmpty()) {
        if (auto read = platform::plist::dictionaryFromData(store.bytes))
            dictionary = *read;
        else
            keep = true;
        // The rename gives the store a file of its own; the other names keep what they held.
        if (!keep && store.st.st_nlink > 1)
            note = QStringLiteral("had other hard links, which keep the old contents");
    } else if (store.status == safefile::Status::Refused) {
        // A link or a FIFO at the name holds nothing of the store's: the write replaces it, never writing
        // through it. A regular file that cannot be taken is kept aside like a corrupt one.
        const bool replaceable =
            store.refusal == safefile::Refusal::Link || store.refusal == safefile::Refusal::NotRegular;
        if (!replaceable && !store.statKnown)
            return fail(store.reason);
        keep = !replaceable;
        if (replaceable)
            note = store.reason + QStringLiteral("; replaced by the results");
    }
    if (keep) {
        // Unreadable as a dictionary: never overwritten without a copy for the user.
        QString kept, why;
        if (!keepAside(dirfd, name, store, &kept, &why))
            return fail(
                QStringLiteral("unreadable, and no copy could be kept (%1); left as it was").arg(why));
        note = (store.reason.isEmpty() ? QStringLiteral("not a property-list dictionary") : store.reason) +
               QStringLiteral("; kept as ") + kept;
        // The new store is read at the next scan: its owner may read and write it, whatever the old one let.
        if (expected)
            expected->st_mode |= S_IRUSR | S_IWUSR;
    }
    for (const auto &[key, value] : values)
        dictionary.set(key, value);
    const QByteArray xml = platform::plist::toXml(dictionary);
    QString why;
    if (xml.isEmpty() || !safefile::replace(dirfd, name.constData(), xml, expected, &why))
        return fail(why.isEmpty() ? QStringLiteral("could not be written") : why);
    if (notes && !note.isEmpty())
        *notes << path + QStringLiteral(": ") + note;
    return true;
}

} // namespace engine
