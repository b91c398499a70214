#include "engine/core/Engine.h"

#include "contract/ResultsStore.h"
#include "engine/core/OpenFiles.h"
#include "engine/core/Targets.h"
#include "engine/core/Trash.h"
#include "engine/core/browsers/Browsers.h"
#include "engine/core/history/RecentHistory.h"
#include "platform/PropertyList.h"
#include "platform/SizeText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

void appendSkipped(ItemResult &result, const QStringList &lines)
{
    for (const QString &line : lines)
        if (result.skipped.size() < kMaxSkippedLines)
            result.skipped << line;
}

// One scan or clean: a single view of the targets and one hard-link set, so a file counts once.
class Run
{
public:
    Run(const Environment &env, const RunControl &control)
        : env_(env), control_(control), profiles_(findBrowserProfiles(env)), plan_(env, profiles_)
    {
    }

    const QList<BrowserProfile> &profiles() const { return profiles_; }

    bool stopped() const { return control_.stop && control_.stop(); }

    // A file hard-linked into two targets counts under the first item in scan order. A clean that
    // leaves that item alone must leave the file too: count those items first, on a plan of their own
    // (the run's folders are for the clean), and keep what they count.
    void countElsewhere(Item cleaned, const QList<Item> &before)
    {
        auto &kept = elsewhere_[cleaned];
        kept = std::make_unique<LinkSet>();
        TargetPlan plan(env_, profiles_);
        for (int i = 0; i < plan.targets.size(); ++i) {
            const Target &t = plan.targets[i];
            if (before.contains(t.item) && !(t.inUse && t.item == Item::Junk))
                walkIn(plan, i, false, false, kept.get());
        }
    }

    ItemResult files(Item item, bool remove)
    {
        ItemResult result;
        for (int i = 0; i < plan_.targets.size(); ++i) {
            const Target &t = plan_.targets[i];
            if (t.item != item)
                continue;
            TargetDetail detail;
            detail.path = t.path;
            // A running browser's caches are counted but left alone; the rest of its cache-home folder
            // is not junk while it runs, so neither counted nor removed.
            if (t.inUse && (remove || t.item == Item::Junk)) {
                if (remove) {
                    const QString line =
                        t.path + QStringLiteral(": in use (") + t.inUseReason + QLatin1Char(')');
                    ++result.skippedCount;
                    appendSkipped(result, {line});
                }
                detail.note = QStringLiteral("in use, left alone");
                result.details << detail;
                continue;
            }
            const WalkStats stats = walk(i, remove, item == Item::AppJunk);
            detail.count = stats.files;
            detail.bytes = stats.bytes;
            detail.skipped = stats.skipped;
            if (t.inUse)
                detail.note = QStringLiteral("in use: ") + t.inUseReason;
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

private:
    WalkOptions options(const TargetPlan &plan, bool remove, bool appJunk, LinkSet *links)
    {
        WalkOptions o;
        o.remove = remove;
        o.exclude = &plan.exclude;
        o.links = links;
        o.progress = control_.progress;
        o.hook = control_.hook;
        o.threads = control_.threads;
        if (appJunk && control_.stopAppJunk) {
            const auto stop = control_.stop;
            const auto stopAppJunk = control_.stopAppJunk;
            o.stop = [stop, stopAppJunk] { return (stop && stop()) || stopAppJunk(); };
        } else {
            o.stop = control_.stop;
        }
        return o;
    }

    const OpenFiles &openFiles()
    {
        if (!openFiles_)
            openFiles_ = OpenFiles::snapshot();
        return *openFiles_;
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
            const OpenFiles *open = &openFiles();
            const time_t cutoff = (env_.now > 0 ? time_t(env_.now) : time(nullptr)) - kTmpAge;
            o.removeFolders = false;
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
            o.maxDepth = 0;
            o.fileFilter = [uid](const struct stat &st) { return S_ISREG(st.st_mode) && st.st_uid == uid; };
            return walkContents(plan.take(index), t.path, o);
        case Target::Kind::File: {
            OpenedDir dir = plan.take(index);
            WalkStats stats;
            const QByteArray name = QFile::encodeName(t.fileName);
            struct stat st;
            if (fstatat(dir.fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)) {
                if (remove) {
                    stats = removeEntry(dir.fd, name.constData(), t.path, o);
                } else if (links->firstSight(st, false)) {
                    stats.files = 1;
                    stats.bytes = qint64(st.st_blocks) * 512;
                }
            }
            close(dir.fd);
            return stats;
        }
        }
        return {};
    }

    const Environment &env_;
    const RunControl &control_;
    QList<BrowserProfile> profiles_;
    TargetPlan plan_;
    LinkSet links_;
    // For an item cleaned: the files counted under earlier items that this clean leaves alone.
    std::map<Item, std::unique_ptr<LinkSet>> elsewhere_;
    std::optional<OpenFiles> openFiles_;
};

ItemResult fromTrash(const TrashResult &trash)
{
    ItemResult result;
    result.count = trash.items;
    result.skippedCount = trash.skipped;
    appendSkipped(result, trash.skippedDetails);
    result.stopped = trash.stopped;
    return result;
}

void addStore(ItemResult &result, const StoreCleanResult &store)
{
    result.count += store.removed;
    result.skippedCount += store.skipped.size();
    appendSkipped(result, store.skipped);
    result.errors << store.errors;
}

} // namespace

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

Engine::Engine(Environment env) : env_(std::move(env)) {}

ScanResult Engine::scan(const RunControl &control, const std::function<void(ScanPhase)> &phaseDone) const
{
    ScanResult result;
    Run run(env_, control);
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
    result.items[Item::Trash] = fromTrash(countTrash(findTrashFolders(env_)));
    result.items[Item::AppJunk] = run.files(Item::AppJunk, false);
    if (!done(ScanPhase::System))
        return result;

    result.items[Item::Cache] = run.files(Item::Cache, false);
    result.browsers = browserNames(run.profiles());
    for (const BrowserProfile &profile : run.profiles()) {
        if (run.stopped())
            break;
        const StoreCounts counts = countStores(profile);
        result.items[Item::Cookies].count += counts.cookies;
        result.items[Item::History].count += counts.history;
        result.items[Item::Downloads].count += counts.downloads;
        // An unreadable store is reported once, under the cookies.
        ItemResult &cookies = result.items[Item::Cookies];
        cookies.skippedCount += counts.skipped.size();
        appendSkipped(cookies, counts.skipped);
    }
    if (!done(ScanPhase::Browser))
        return result;

    const RecentCounts recents = countRecents(env_);
    result.items[Item::RecentApps].count = recents.apps;
    result.items[Item::RecentDocs].count = recents.docs;
    result.items[Item::RecentPlaces].count = recents.places;
    result.items[Item::RecentServers].count = recents.servers;
    result.items[Item::RecentApps].skippedCount = recents.skipped.size();
    appendSkipped(result.items[Item::RecentApps], recents.skipped);
    done(ScanPhase::Recents);
    return result;
}

QMap<Item, ItemResult> Engine::clean(const QList<Item> &items, const RunControl &control) const
{
    QMap<Item, ItemResult> results;
    Run run(env_, control);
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
        switch (item) {
        case Item::Junk:
        case Item::AppJunk:
        case Item::Cache:
            result = run.files(item, true);
            break;
        case Item::Trash: {
            WalkOptions o;
            o.stop = control.stop;
            o.progress = control.progress;
            o.hook = control.hook;
            o.threads = control.threads;
            result = fromTrash(emptyTrash(findTrashFolders(env_), o));
            break;
        }
        case Item::Cookies:
        case Item::History:
        case Item::Downloads:
            for (const BrowserProfile &profile : run.profiles()) {
                if (run.stopped()) {
                    result.stopped = true;
                    break;
                }
                addStore(result, item == Item::Cookies   ? cleanCookies(profile)
                                 : item == Item::History ? cleanHistory(profile)
                                                         : cleanDownloads(profile));
            }
            break;
        case Item::RecentApps:
            addStore(result, cleanRecentApps(env_));
            break;
        case Item::RecentDocs:
            addStore(result, cleanRecentDocs(env_));
            break;
        case Item::RecentPlaces:
            addStore(result, cleanRecentPlaces(env_));
            break;
        case Item::RecentServers:
            addStore(result, cleanRecentServers(env_));
            break;
        }
    }
    return results;
}

bool writeResultsStore(const QString &path, const QList<QPair<QString, QVariant>> &values, QString *error)
{
    platform::Dictionary store;
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            if (error)
                *error = path + QStringLiteral(": ") + file.errorString();
            return false;
        }
        const QByteArray data = file.readAll();
        file.close();
        if (!data.isEmpty()) {
            std::optional<platform::Dictionary> read = platform::plist::dictionaryFromData(data);
            if (read) {
                store = *read;
            } else {
                // Unreadable as a dictionary: keep a copy for the user rather than losing it silently.
                QFile::remove(path + QStringLiteral(".unreadable"));
                QFile::copy(path, path + QStringLiteral(".unreadable"));
            }
        }
    } else {
        QDir().mkpath(QFileInfo(path).absolutePath());
    }
    for (const auto &[key, value] : values)
        store.set(key, value);
    if (!platform::plist::writeAtomically(path, store)) {
        if (error)
            *error = path + QStringLiteral(": could not be written");
        return false;
    }
    return true;
}

} // namespace engine
