#include "Daemon.h"

#include <QFile>
#include <QMetaObject>

#include <unistd.h>

#include <chrono>
#include <exception>
#include <functional>
#include <mutex>

namespace {

const QString kRequestObject = QStringLiteral("com.test.net");

QVariantMap fixedUserInfo()
{
    return {{QStringLiteral("name"), QStringLiteral("John Doe")},
            {QStringLiteral("phone"), QStringLiteral("22222222222")},
            {QStringLiteral("address"), QStringLiteral("Dummy address")}};
}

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
    const char *request;
    engine::Item item;
    const char *completion;
};

const SingleItem kSingleItems[] = {
    {"Junk Clean Notification", engine::Item::Junk, "JunkCleanCompleted"},
    {"Trash Clean Notification", engine::Item::Trash, "TrashCleanCompleted"},
    {"Internet CacheClean Notification", engine::Item::Cache, "CacheCleanCompleted"},
    {"Internet CookiesClean Notification", engine::Item::Cookies, "CookiesCleanCompleted"},
    {"Internet HistoryClean Notification", engine::Item::History, "HistoryCleanCompleted"},
    {"Internet DownloadsClean Notification", engine::Item::Downloads, "DownloadsCleanCompleted"},
    {"Recent Apps Clean Notification", engine::Item::RecentApps, "RecAppsCleanCompleted"},
    {"Recent Docs Clean Notification", engine::Item::RecentDocs, "RecDocsCleanCompleted"},
    {"Recent Places Clean Notification", engine::Item::RecentPlaces, "RecPlacesCleanCompleted"},
    {"Recent Server List Clean Notification", engine::Item::RecentServers, "RecServerListCleanCompleted"},
};

} // namespace

Daemon::Daemon(engine::Environment env, platform::NotificationCenter &center, QObject *parent)
    : QObject(parent), engine_(std::move(env)), center_(center)
{
    worker_.setMaxThreadCount(1);
    worker_.setExpiryTimeout(-1);

    observe(QStringLiteral("Scan Notification"), kRequestObject, [this] { scan(); });
    observe(QStringLiteral("Scan Skipped Notification"), QStringLiteral("ScanSkipped"),
            [this] { ++scanSkips_; });
    observe(QStringLiteral("Plugin Notification"), kRequestObject, [this] { fixIssues(); });
    observe(QStringLiteral("Do TAVI Cancel Notification"), QStringLiteral("DoTAVIFixingCancelled"),
            [this] { ++fixCancels_; });
    observe(QStringLiteral("App Junk Clean Notification"), kRequestObject, [this] { cleanAppJunk(); });
    for (const SingleItem &s : kSingleItems) {
        const QString request = QString::fromLatin1(s.request);
        const QString completion = QString::fromLatin1(s.completion);
        const engine::Item item = s.item;
        observe(request, kRequestObject,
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

void Daemon::answer(const QString &name, const QString &object)
{
    QMetaObject::invokeMethod(
        this, [this, name, object] { center_.post(name, object, fixedUserInfo(), true); },
        Qt::QueuedConnection);
}

void Daemon::scan()
{
    const quint64 skips = scanSkips_.load();
    enqueue([this, skips] {
        engine::RunControl control;
        control.stop = [this, skips] { return quitting_.load() || scanSkips_.load() != skips; };
        const QString name = QStringLiteral("Scan Notification");
        engine::ScanResult result;
        const bool scanned = guarded("scan", [&] {
            result = engine_.scan(control, [&](engine::ScanPhase phase) {
                switch (phase) {
                case engine::ScanPhase::System:
                    answer(name, QStringLiteral("SystemScanCompleted"));
                    break;
                case engine::ScanPhase::Browser:
                    answer(name, QStringLiteral("BrowserScanCompleted"));
                    break;
                case engine::ScanPhase::Recents:
                    answer(name, QStringLiteral("RecentsScanCompleted"));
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
        answer(QStringLiteral("All Scan Completed Notification"), QStringLiteral("AllScanCompleted"));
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
        auto ticked = [&](const char *key) {
            return store && store->string(QString::fromLatin1(key)) == QLatin1String("YES");
        };
        using engine::Item;
        QList<Item> system, browser, apps;
        if (ticked("junkFilesCheck"))
            system << Item::Junk;
        if (ticked("TrashFilesCheck"))
            system << Item::Trash;
        if (ticked("SystemHistoryCheck"))
            system << Item::RecentApps << Item::RecentDocs;
        if (ticked("InternetIssuesCheck"))
            browser << Item::Cache << Item::Cookies << Item::History << Item::Downloads;
        if (ticked("AppsJunkCheck"))
            apps << Item::AppJunk;
        const QString name = QStringLiteral("Plugin Notification");
        const std::pair<const QList<Item> *, const char *> groups[] = {{&system, "SystemCleanCompleted"},
                                                                       {&browser, "BrowserCleanCompleted"},
                                                                       {&apps, "RecentsCleanCompleted"}};
        for (const auto &[items, completion] : groups) {
            if (!items->isEmpty() && !control.stop()) {
                guarded("clean", [&] {
                    const auto results = engine_.clean(*items, control);
                    for (auto it = results.cbegin(); it != results.cend(); ++it)
                        logResult(it.key(), it.value());
                });
            }
            answer(name, QString::fromLatin1(completion));
        }
    });
}

void Daemon::cleanItem(engine::Item item, const QString &name, const QString &completion)
{
    enqueue([this, item, name, completion] {
        engine::RunControl control;
        control.stop = [this] { return quitting_.load(); };
        guarded("clean", [&] { logResult(item, engine_.clean({item}, control).value(item)); });
        answer(name, completion);
    });
}

void Daemon::cleanAppJunk()
{
    enqueue([this] {
        const QByteArray cancelFile =
            QFile::encodeName(engine_.environment().dataDirectory() + QStringLiteral("/Cancel.txt"));
        // "Cancel.txt" is looked for between files, at most every two milliseconds.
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
            guarded("clean", [&] {
                logResult(engine::Item::AppJunk,
                          engine_.clean({engine::Item::AppJunk}, control).value(engine::Item::AppJunk));
            });
        }
        if (cancelledBefore || cancelled)
            answer(QStringLiteral("App Junk Clean Cancelled"), QStringLiteral("AppJunkCleanCancelled"));
        else
            answer(QStringLiteral("App Junk Clean Notification"), QStringLiteral("AppJunkCleanCompleted"));
    });
}
