// SPDX-License-Identifier: GPL-3.0-or-later
#include "Daemon.h"

#include "contract/DataFiles.h"
#include "contract/Notifications.h"
#include "contract/ResultsStore.h"
#include "engine/core/Background.h"
#include "engine/core/Report.h"
#include "platform/PropertyList.h"

#include <QFile>
#include <QMetaObject>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <mutex>

namespace {

// Turns bus notifications into scans and cleans on a one-thread pool and posts the answers from
// the daemon's own thread. The constructor ties request names to handlers; a handler copies what
// it needs and enqueues a job, which sets up its RunControl, calls the engine, writes the details
// file and then answers. Jobs stop by polling: a quit flag, two request counters or a cancel file.
// The start of the last completed scan is kept between jobs and limits what later cleans take.
void logResult(engine::Item item, const engine::ItemResult &r)
{
    qInfo().noquote() << "clean" << engine::itemName(item) << "removed" << r.count << "skipped"
                      << r.skippedCount << (r.stopped ? "(stopped)" : "");
    for (const QString &line : r.skipped)
        qInfo().noquote() << "  skipped:" << line;
    for (const QString &line : r.errors)
        qWarning().noquote() << "  error:" << line;
}

// Runs one request's work. A failure it did not expect (an exception) is logged and the request still
// gets its answer: the service never stops answering.
bool guarded(const char *what, const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const std::exception &e) {
        qCritical().noquote() << what << "failed:" << e.what();
    } catch (...) {
        qCritical().noquote() << what << "failed";
    }
    // False lets callers tell a failed run from one that found nothing.
    return false;
}

// Ties one request and its completion to the item it cleans. The constructor registers an observer
// for each row of the table below, so a new row is enough to serve another item.
struct SingleItem
{
    contract::SingleClean exchange;
    engine::Item item;
};

// Application junk has its own request handler (it can be cancelled).
const SingleItem kSingleItems[] = {
    {contract::cleans::junk, engine::Item::Junk},
    {contract::cleans::trash, engine::Item::Trash},
    {contract::cleans::cache, engine::Item::Cache},
    {contract::cleans::cookies, engine::Item::Cookies},
    {contract::cleans::history, engine::Item::History},
    {contract::cleans::downloads, engine::Item::Downloads},
    {contract::cleans::recentApps, engine::Item::RecentApps},
    {contract::cleans::recentDocs, engine::Item::RecentDocs},
    {contract::cleans::recentPlaces, engine::Item::RecentPlaces},
    {contract::cleans::recentServerList, engine::Item::RecentServers},
};

// Writes what the run found or did, location by location, for the front end's details and its freed line.
void writeDetails(const engine::Environment &env, engine::RunKind kind, const QList<engine::Item> &order,
                  const QMap<engine::Item, engine::ItemResult> &results,
                  const engine::KeepListState &keepList, const engine::RunInfo &info)
{
    const QString name =
        kind == engine::RunKind::Scan ? contract::files::scanDetails : contract::files::cleanDetails;
    // A failed write, whether reported or thrown, is only logged: the caller goes on to post its
    // completion.
    guarded("details", [&] {
        QString error;
        if (!engine::writeDataFile(env, name, engine::detailsFile(kind, order, results, keepList, info),
                                   &error))
            qWarning().noquote() << "details not written:" << error;
    });
}

// One clean of the items, logged, and its details written; the answer is the caller's.
void cleanAndReport(const engine::Engine &engine, const QList<engine::Item> &items,
                    const engine::RunControl &control, const engine::RunInfo &info,
                    QMap<engine::Item, engine::ItemResult> *all = nullptr)
{
    engine::KeepListState keepList;
    QMap<engine::Item, engine::ItemResult> results;
    // results is assigned only if the engine returns. After an exception it stays empty, so no
    // item is logged and no details are written, yet the caller still answers.
    const bool done = guarded("clean", [&] { results = engine.clean(items, control, &keepList); });
    for (auto it = results.cbegin(); it != results.cend(); ++it)
        logResult(it.key(), it.value());
    if (!done)
        return;
    QList<engine::Item> order = items;
    if (all) {
        // The one-click run's groups together: the file says what the whole run did.
        for (auto it = results.cbegin(); it != results.cend(); ++it)
            all->insert(it.key(), it.value());
        // Each group rewrites the file with everything done so far: if the system group cleaned
        // Junk and Trash and a later one cleans AppJunk, the file then lists all three. A group
        // cancelled before it starts leaves the file covering those that ran.
        results = *all;
        // items names only the current group, so the order is rebuilt from allItems() to cover the
        // earlier groups too.
        order.clear();
        for (engine::Item item : engine::allItems())
            if (all->contains(item))
                order << item;
    }
    writeDetails(engine.environment(), engine::RunKind::Clean, order, results, keepList, info);
}

// Days of the trash's age rule: a count of days, at most a century.
int daysFrom(const QVariant &value)
{
    bool ok = false;
    const int days = value.toString().trimmed().toInt(&ok);
    // Text that is no whole number gives 0, and so does a missing key, which reads as an empty
    // string. Numbers are held in range: "30" gives 30, "-5" gives 0, "40000" gives 36500.
    return ok ? std::clamp(days, 0, 36500) : 0;
}

} // namespace

Daemon::Daemon(engine::Environment env, platform::NotificationCenter &center, QObject *parent)
    : QObject(parent), engine_(std::move(env)), center_(center)
{
    // One thread makes the pool a queue: jobs run one after the other, and lastScanStarted_ needs
    // no lock because only jobs touch it.
    worker_.setMaxThreadCount(1);
    // A negative expiry keeps the idle thread alive between requests.
    worker_.setExpiryTimeout(-1);

    namespace rq = contract::requests;
    const auto request = [](const platform::Notification &n) { return Request::from(n.userInfo); };
    observe(rq::scan.name, rq::scan.object, [=, this](const platform::Notification &n) { scan(request(n)); });
    // Counted here at once, not through the worker, where a skip would wait behind the very scan
    // it is meant to stop. The fix-issues cancel below works the same way.
    observe(rq::scanSkipped.name, rq::scanSkipped.object,
            [this](const platform::Notification &) { ++scanSkips_; });
    observe(rq::fixIssues.name, rq::fixIssues.object,
            [=, this](const platform::Notification &n) { fixIssues(request(n)); });
    observe(rq::fixIssuesCancel.name, rq::fixIssuesCancel.object,
            [this](const platform::Notification &) { ++fixCancels_; });
    observe(rq::appJunkClean.name, rq::appJunkClean.object,
            [=, this](const platform::Notification &n) { cleanAppJunk(request(n)); });
    for (const SingleItem &s : kSingleItems) {
        const QString name = s.exchange.request.name;
        const QString completion = s.exchange.completion.object;
        const engine::Item item = s.item;
        // Name, completion and item are copied into the handler, which is called long after this
        // loop has ended.
        observe(name, s.exchange.request.object, [=, this](const platform::Notification &n) {
            cleanItem(request(n), item, name, completion);
        });
    }
}

// Absent keys leave the defaults: not automatic, no age in days, no scan moment.
Daemon::Request Daemon::Request::from(const QVariantMap &userInfo)
{
    namespace keys = contract::requestKeys;
    Request r;
    r.automatic = userInfo.value(keys::automatic).toString() == contract::store::yes;
    r.olderThanDays = daysFrom(userInfo.value(keys::olderThanDays));
    // Presence is tested first so that only an unreadable value is warned about; a request without
    // the key falls back silently in prepareClean().
    if (userInfo.contains(keys::scanStarted)) {
        r.scanStarted = engine::FileTime::fromText(userInfo.value(keys::scanStarted).toString());
        if (!r.scanStarted)
            qWarning().noquote() << "request: scanStarted" << userInfo.value(keys::scanStarted).toString()
                                 << "is no moment; the clean follows the engine's last scan";
    }
    return r;
}

Daemon::~Daemon()
{
    // The wait must happen before the members go. The counters and flags are declared after
    // worker_ and so are destroyed before it, while a running job still polls them.
    shutDown();
}

void Daemon::shutDown()
{
    // Set before the wait, so that the running job sees it at its next stop check. Jobs already
    // queued still start, but find their stop condition true.
    quitting_ = true;
    center_.removeObserver(this);
    worker_.waitForDone();
}

void Daemon::observe(const QString &name, const QString &object,
                     std::function<void(const platform::Notification &)> handler)
{
    center_.addObserver(this, name, name, object, std::move(handler));
}

void Daemon::enqueue(const Request &request, std::function<void(engine::RunControl &control)> job)
{
    // Nothing new may enter the pool once shutdown waits for it to empty; such a request gets no
    // answer.
    if (quitting_)
        return;
    worker_.start([this, request, job = std::move(job)] {
        // One per job, so the stop conditions and limits of one request never reach the next.
        engine::RunControl control;
        control.trashOlderThanDays = request.olderThanDays;
        if (!request.automatic) {
            job(control);
            return;
        }
        // The job's own scheduler on the worker thread; clock_ serves the progress timer on the
        // main thread.
        platform::QtScheduler clock;
        const QString pressure = engine_.environment().pressureFile,
                      disks = engine_.environment().diskStatsFile;
        engine::background::Pacer pacer(
            clock, [pressure, disks] { return engine::background::readPressure(pressure, disks); });
        control.pace = [&pacer] { pacer.pace(); };
        // The whole job runs inside background::run, so writing the details is covered as well as
        // the walk.
        guarded("automatic run", [&] { engine::background::run([&] { job(control); }); });
        if (pacer.paused() > 0)
            qInfo().noquote() << "automatic run: paused" << pacer.paused() << "s while the disks were busy";
    });
}

engine::RunInfo Daemon::prepareClean(const Request &request, engine::RunControl &control)
{
    engine::RunInfo info;
    info.automatic = request.automatic;
    info.olderThanDays = request.olderThanDays;
    // The request's own moment wins over this service's last scan. With neither, newerThan stays
    // unset.
    std::optional<engine::FileTime> cut = request.scanStarted ? request.scanStarted : lastScanStarted_;
    // A moment still to come would let through what arrives until then.
    if (cut)
        cut = std::min(*cut, engine::fileClockNow());
    // At 12:00, a request naming 12:10 is cut to 12:00, while one naming 11:50 keeps 11:50. The
    // report gets the same value, so the details show the limit really used.
    control.newerThan = cut;
    info.scanStarted = cut;
    return info;
}

void Daemon::answer(const QString &name, const QString &object, const QVariantMap &more)
{
    QVariantMap info = contract::fixedUserInfo();
    info.insert(more);
    // Queued, so the worker does not wait for the post, and answers leave in the order the job
    // made them. Qt drops those still pending when the Daemon is destroyed.
    QMetaObject::invokeMethod(
        this, [this, name, object, info] { center_.post(name, object, info, true); }, Qt::QueuedConnection);
}

void Daemon::track(engine::RunControl &control, const QString &request)
{
    // Must come before watch() is queued: a tick that finds no active clean stops the timer.
    progress_.started(request);
    control.progress = &progress_.counter;
    control.itemStarted = [this](engine::Item item) {
        progress_.itemStarted(item);
        QMetaObject::invokeMethod(
            this, [this] { progress_.nudge(); }, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(
        this, [this] { progress_.watch(); }, Qt::QueuedConnection);
}

void Daemon::untrack()
{
    // Only marks the clean as over. The timer belongs to the main thread, whose next tick stops
    // it.
    progress_.ended();
}

void Daemon::scan(const Request &request)
{
    // Read when the request arrives, not when the job starts. With the counter at 3, a skip makes
    // it 4 and stops the running scan and those queued with 3; a scan requested afterwards
    // captures 4 and runs.
    const quint64 skips = scanSkips_.load();
    enqueue(request, [this, skips, request](engine::RunControl &control) {
        control.stop = [this, skips] { return quitting_.load() || scanSkips_.load() != skips; };
        // What a clean of this scan's results keeps for the next one: whatever changes from now on.
        const engine::FileTime started = engine::fileClockNow();
        using namespace contract::completions;
        engine::ScanResult result;
        const bool scanned = guarded("scan", [&] {
            // Phase answers go out while the scan is still running, before the store is written;
            // only the completion at the end speaks for the store.
            result = engine_.scan(control, [&](engine::ScanPhase phase) {
                switch (phase) {
                case engine::ScanPhase::System:
                    answer(systemScan.name, systemScan.object);
                    break;
                case engine::ScanPhase::Browser:
                    answer(browserScan.name, browserScan.object);
                    break;
                case engine::ScanPhase::Recents:
                    answer(recentsScan.name, recentsScan.object);
                    break;
                }
            });
        });
        // A skipped scan posts no final completion and leaves the store and the last scan's moment
        // as they were. Asking control.stop() again also catches a skip that came after the engine
        // returned.
        if (result.stopped || control.stop()) {
            qInfo() << "scan skipped";
            return;
        }
        // The start, not the end: a file that changed while the scan ran may not be in its results
        // as it now is, so a later clean has to count it as newer.
        if (scanned)
            lastScanStarted_ = started;
        // Once more after a failure (a passing lock, a full disk freed meanwhile, the front end writing at
        // the same moment). If the store still cannot be written the completion goes out anyway: the
        // front end must not wait forever, and it shows the counts it can read.
        const QString store = engine_.environment().resultsStorePath();
        QString error;
        QStringList notes;
        bool written = false;
        if (scanned) {
            guarded("results store", [&] {
                const auto values = result.storeValues();
                // The second attempt runs only if the first returned false; an exception leaves
                // written false without another try.
                written = engine::writeResultsStore(store, values, &error, &notes) ||
                          engine::writeResultsStore(store, values, &error, &notes);
            });
        }
        for (const QString &note : notes)
            qWarning().noquote() << note;
        if (!written)
            qCritical().noquote() << "results store not written, scan completion posted without it:" << error;
        // Before the completion: the front end reads it as soon as the scan is said to be done.
        if (scanned)
            writeDetails(engine_.environment(), engine::RunKind::Scan, engine::allItems(), result.items,
                         result.keepList, {started, request.olderThanDays, request.automatic});
        // The completion says when the store holds no new results, so that old figures are not shown as new.
        QVariantMap notSaved;
        // The store's own error text is preferred, with a fixed sentence when it gave none. After
        // a successful write the map stays empty, and the absent key is what tells the front end
        // the figures are new.
        if (!written)
            notSaved.insert(
                contract::resultsNotSavedKey,
                scanned ? (error.isEmpty() ? QStringLiteral("the results store could not be written") : error)
                        : QStringLiteral("the scan failed"));
        answer(allScan.name, allScan.object, notSaved);
    });
}

void Daemon::fixIssues(const Request &request)
{
    const quint64 cancels = fixCancels_.load();
    enqueue(request, [this, cancels, request](engine::RunControl &control) {
        control.stop = [this, cancels] { return quitting_.load() || fixCancels_.load() != cancels; };
        const engine::RunInfo info = prepareClean(request, control);
        // The selection is the front end's one-click ticks; only "YES" counts. A store that is not what it
        // claims selects nothing.
        std::optional<platform::Dictionary> store;
        QString reason;
        // Read when the job runs, not when the request arrives, so a scan queued ahead of it has
        // already written its results.
        guarded("reading the selection",
                [&] { store = engine::readResultsStore(engine_.environment().resultsStorePath(), &reason); });
        if (!store && !reason.isEmpty())
            qWarning().noquote() << "results store:" << reason << "- nothing selected";
        // False for every key when the store could not be read: the groups stay empty, nothing is
        // cleaned, and the completions still go out.
        auto ticked = [&](QLatin1String key) { return store && store->string(key) == contract::store::yes; };
        using engine::Item;
        namespace keys = contract::store;
        QList<Item> system, browser, apps;
        if (ticked(keys::junkFilesCheck))
            system << Item::Junk;
        if (ticked(keys::trashFilesCheck))
            system << Item::Trash;
        if (ticked(keys::systemHistoryCheck))
            system << Item::RecentApps << Item::RecentDocs;
        if (ticked(keys::internetIssuesCheck))
            browser << Item::Cache << Item::Cookies << Item::History << Item::Downloads;
        if (ticked(keys::appsJunkCheck))
            apps << Item::AppJunk;
        using namespace contract::completions;
        // The recents completion must stay last: it ends the progress, so a group cleaned after it
        // would report none.
        const std::pair<const QList<Item> *, contract::Message> groups[] = {
            {&system, systemClean}, {&browser, browserClean}, {&apps, recentsClean}};
        QMap<Item, engine::ItemResult> all;
        track(control, contract::requests::fixIssues.name);
        for (const auto &[items, completion] : groups) {
            // An empty or cancelled group skips only the clean. Its completion is still posted
            // below, so a run gives all three answers.
            if (!items->isEmpty() && !control.stop())
                cleanAndReport(engine_, *items, control, info, &all);
            if (completion.object == recentsClean.object)
                untrack(); // the last answer of the run comes after the last progress
            answer(completion.name, completion.object);
        }
    });
}

void Daemon::cleanItem(const Request &request, engine::Item item, const QString &name,
                       const QString &completion)
{
    enqueue(request, [this, item, name, completion, request](engine::RunControl &control) {
        // Only shutdown stops a single-item clean; neither request counter is looked at.
        control.stop = [this] { return quitting_.load(); };
        const engine::RunInfo info = prepareClean(request, control);
        track(control, name);
        cleanAndReport(engine_, {item}, control, info);
        untrack();
        answer(name, completion);
    });
}

void Daemon::cleanAppJunk(const Request &request)
{
    enqueue(request, [this, request](engine::RunControl &control) {
        const QByteArray cancelFile = QFile::encodeName(engine_.environment().dataDirectory() +
                                                        QLatin1Char('/') + contract::files::cancelAppJunk);
        // The cancel file is looked for between files, at most every two milliseconds.
        auto last = std::chrono::steady_clock::time_point();
        // The walk may ask from several threads: the atomic answers quickly once a cancel is seen,
        // and the mutex guards the time of the last look.
        std::atomic<bool> cancelled{false};
        std::mutex m;
        control.stop = [this] { return quitting_.load(); };
        const engine::RunInfo info = prepareClean(request, control);
        control.stopAppJunk = [&] {
            if (cancelled)
                return true;
            std::lock_guard lock(m);
            const auto now = std::chrono::steady_clock::now();
            // After a look at 0 ms, a check at 1 ms returns false without touching the disk, and
            // one at 3 ms looks again.
            if (now - last < std::chrono::milliseconds(2))
                return false;
            last = now;
            // Once seen, the cancel holds for the rest of the job, even if the file is removed
            // meanwhile.
            if (access(cancelFile.constData(), F_OK) == 0)
                cancelled = true;
            return cancelled.load();
        };
        // A cancel file already there when the job starts means nothing is cleaned and no progress
        // is posted.
        const bool cancelledBefore = access(cancelFile.constData(), F_OK) == 0;
        if (!cancelledBefore) {
            track(control, contract::requests::appJunkClean.name);
            cleanAndReport(engine_, {engine::Item::AppJunk}, control, info);
            untrack();
        }
        // A cancel seen midway also gives the cancelled completion, though some entries may
        // already be gone; the details written above tell which work was done.
        const contract::Message done = cancelledBefore || cancelled
                                           ? contract::completions::appJunkCleanCancelled
                                           : contract::completions::appJunkClean;
        answer(done.name, done.object);
    });
}
