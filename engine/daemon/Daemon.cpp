// SPDX-License-Identifier: GPL-3.0-or-later
#include "Daemon.h"

#include "contract/DataFiles.h"
#include "contract/Notifications.h"
#include "contract/ResultsStore.h"
#include "engine/core/Report.h"
#include "platform/PropertyList.h"

#include <QFile>
#include <QMetaObject>

#include <unistd.h>

#include <chrono>
#include <exception>
#include <functional>
#include <mutex>

namespace {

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
    return false;
}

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
                  const engine::KeepListState &keepList)
{
    const QString name =
        kind == engine::RunKind::Scan ? contract::files::scanDetails : contract::files::cleanDetails;
    guarded("details", [&] {
        QString error;
        if (!engine::writeDataFile(env, name, engine::detailsFile(kind, order, results, keepList), &error))
            qWarning().noquote() << "details not written:" << error;
    });
}

// One clean of the items, logged, and its details written; the answer is the caller's.
void cleanAndReport(const engine::Engine &engine, const QList<engine::Item> &items,
                    const engine::RunControl &control, QMap<engine::Item, engine::ItemResult> *all = nullptr)
{
    engine::KeepListState keepList;
    QMap<engine::Item, engine::ItemResult> results;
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
        results = *all;
        order.clear();
        for (engine::Item item : engine::allItems())
            if (all->contains(item))
                order << item;
    }
    writeDetails(engine.environment(), engine::RunKind::Clean, order, results, keepList);
}

} // namespace

Daemon::Daemon(engine::Environment env, platform::NotificationCenter &center, QObject *parent)
    : QObject(parent), engine_(std::move(env)), center_(center)
{
    worker_.setMaxThreadCount(1);
    worker_.setExpiryTimeout(-1);

    namespace rq = contract::requests;
    observe(rq::scan.name, rq::scan.object, [this] { scan(); });
    observe(rq::scanSkipped.name, rq::scanSkipped.object, [this] { ++scanSkips_; });
    observe(rq::fixIssues.name, rq::fixIssues.object, [this] { fixIssues(); });
    observe(rq::fixIssuesCancel.name, rq::fixIssuesCancel.object, [this] { ++fixCancels_; });
    observe(rq::appJunkClean.name, rq::appJunkClean.object, [this] { cleanAppJunk(); });
    for (const SingleItem &s : kSingleItems) {
        const QString request = s.exchange.request.name;
        const QString completion = s.exchange.completion.object;
        const engine::Item item = s.item;
        observe(request, s.exchange.request.object,
                [this, item, request, completion] { cleanItem(item, request, completion); });
    }
}

Daemon::~Daemon()
{
    shutDown();
}

void Daemon::shutDown()
{
    quitting_ = true;
    center_.removeObserver(this);
    worker_.waitForDone();
}

void Daemon::observe(const QString &name, const QString &object, std::function<void()> handler)
{
    center_.addObserver(this, name, name, object, [handler](const platform::Notification &) { handler(); });
}

void Daemon::enqueue(std::function<void()> job)
{
    if (quitting_)
        return;
    worker_.start(std::move(job));
}

void Daemon::answer(const QString &name, const QString &object, const QVariantMap &more)
{
    QVariantMap info = contract::fixedUserInfo();
    info.insert(more);
    QMetaObject::invokeMethod(
        this, [this, name, object, info] { center_.post(name, object, info, true); }, Qt::QueuedConnection);
}

void Daemon::track(engine::RunControl &control, const QString &request)
{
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
    progress_.ended();
}

void Daemon::scan()
{
    const quint64 skips = scanSkips_.load();
    enqueue([this, skips] {
        engine::RunControl control;
        control.stop = [this, skips] { return quitting_.load() || scanSkips_.load() != skips; };
        using namespace contract::completions;
        engine::ScanResult result;
        const bool scanned = guarded("scan", [&] {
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
        if (result.stopped || control.stop()) {
            qInfo() << "scan skipped";
            return;
        }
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
                         result.keepList);
        // The completion says when the store holds no new results, so that old figures are not shown as new.
        QVariantMap notSaved;
        if (!written)
            notSaved.insert(
                contract::resultsNotSavedKey,
                scanned ? (error.isEmpty() ? QStringLiteral("the results store could not be written") : error)
                        : QStringLiteral("the scan failed"));
        answer(allScan.name, allScan.object, notSaved);
    });
}

void Daemon::fixIssues()
{
    const quint64 cancels = fixCancels_.load();
    enqueue([this, cancels] {
        engine::RunControl control;
        control.stop = [this, cancels] { return quitting_.load() || fixCancels_.load() != cancels; };
        // The selection is the front end's one-click ticks; only "YES" counts. A store that is not what it
        // claims selects nothing.
        std::optional<platform::Dictionary> store;
        QString reason;
        guarded("reading the selection",
                [&] { store = engine::readResultsStore(engine_.environment().resultsStorePath(), &reason); });
        if (!store && !reason.isEmpty())
            qWarning().noquote() << "results store:" << reason << "- nothing selected";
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
        const std::pair<const QList<Item> *, contract::Message> groups[] = {
            {&system, systemClean}, {&browser, browserClean}, {&apps, recentsClean}};
        QMap<Item, engine::ItemResult> all;
        track(control, contract::requests::fixIssues.name);
        for (const auto &[items, completion] : groups) {
            if (!items->isEmpty() && !control.stop())
                cleanAndReport(engine_, *items, control, &all);
            if (completion.object == recentsClean.object)
                untrack(); // the last answer of the run comes after the last progress
            answer(completion.name, completion.object);
        }
    });
}

void Daemon::cleanItem(engine::Item item, const QString &name, const QString &completion)
{
    enqueue([this, item, name, completion] {
        engine::RunControl control;
        control.stop = [this] { return quitting_.load(); };
        track(control, name);
        cleanAndReport(engine_, {item}, control);
        untrack();
        answer(name, completion);
    });
}

void Daemon::cleanAppJunk()
{
    enqueue([this] {
        const QByteArray cancelFile = QFile::encodeName(engine_.environment().dataDirectory() +
                                                        QLatin1Char('/') + contract::files::cancelAppJunk);
        // The cancel file is looked for between files, at most every two milliseconds.
        auto last = std::chrono::steady_clock::time_point();
        std::atomic<bool> cancelled{false};
        std::mutex m;
        engine::RunControl control;
        control.stop = [this] { return quitting_.load(); };
        control.stopAppJunk = [&] {
            if (cancelled)
                return true;
            std::lock_guard lock(m);
            const auto now = std::chrono::steady_clock::now();
            if (now - last < std::chrono::milliseconds(2))
                return false;
            last = now;
            if (access(cancelFile.constData(), F_OK) == 0)
                cancelled = true;
            return cancelled.load();
        };
        const bool cancelledBefore = access(cancelFile.constData(), F_OK) == 0;
        if (!cancelledBefore) {
            track(control, contract::requests::appJunkClean.name);
            cleanAndReport(engine_, {engine::Item::AppJunk}, control);
            untrack();
        }
        const contract::Message done = cancelledBefore || cancelled
                                           ? contract::completions::appJunkCleanCancelled
                                           : contract::completions::appJunkClean;
        answer(done.name, done.object);
    });
}
