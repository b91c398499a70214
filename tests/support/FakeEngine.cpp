#include "support/FakeEngine.h"

#include "platform/Files.h"

#include <algorithm>

namespace {

QString handlerName(const QString &request, const QString &object)
{
    return QStringLiteral("fake engine: %1 / %2").arg(request, object);
}

} // namespace

FakeEngine::FakeEngine(platform::NotificationCenter &bus, platform::Scheduler &scheduler,
                       QString resultsStore)
    : bus_(bus), scheduler_(scheduler), resultsStore_(std::move(resultsStore))
{
}

FakeEngine::~FakeEngine()
{
    cancelPending();
    bus_.removeObserver(this);
}

void FakeEngine::answer(const QString &request, QList<Answer> answers, const QString &object)
{
    ignore(request, object);
    rules_.append(Rule{request, object, std::move(answers)});
    if (listening_)
        subscribe(rules_.last());
}

void FakeEngine::ignore(const QString &request, const QString &object)
{
    for (qsizetype i = rules_.size() - 1; i >= 0; --i) {
        if (rules_[i].request == request && rules_[i].object == object) {
            bus_.removeObserver(this, handlerName(request, object), request, object);
            rules_.removeAt(i);
        }
    }
}

void FakeEngine::subscribe(const Rule &rule)
{
    const QString request = rule.request;
    const QString object = rule.object;
    bus_.addObserver(this, handlerName(request, object), request, object,
                     [this, request, object](const platform::Notification &n) {
                         for (const Rule &r : rules_)
                             if (r.request == request && r.object == object) {
                                 heard(r, n);
                                 return;
                             }
                     });
}

void FakeEngine::heard(const Rule &rule, const platform::Notification &request)
{
    requests_.append(request);
    for (const Answer &a : rule.answers) {
        pending_.append(scheduler_.after(a.delay, [this, a] {
            if (a.writes)
                writeResults(*a.writes);
            bus_.post(a.name, a.object, {}, true);
        }));
    }
    // Keep the list short: fired answers are no longer pending.
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [](const platform::Timer &t) { return !t.isPending(); }),
                   pending_.end());
}

void FakeEngine::answerLikeTheEngine(const platform::Dictionary &scanResults, double step)
{
    const QString scan = QStringLiteral("Scan Notification");
    answer(scan, {{scan, QStringLiteral("SystemScanCompleted"), step, std::nullopt},
                  {scan, QStringLiteral("BrowserScanCompleted"), 2 * step, std::nullopt},
                  {scan, QStringLiteral("RecentsScanCompleted"), 3 * step, std::nullopt},
                  {QStringLiteral("All Scan Completed Notification"), QStringLiteral("AllScanCompleted"),
                   4 * step, scanResults}});
    const QString plugin = QStringLiteral("Plugin Notification");
    answer(plugin, {{plugin, QStringLiteral("SystemCleanCompleted"), step, std::nullopt},
                    {plugin, QStringLiteral("BrowserCleanCompleted"), 2 * step, std::nullopt},
                    {plugin, QStringLiteral("RecentsCleanCompleted"), 3 * step, std::nullopt}});
    const QPair<const char *, const char *> singles[] = {
        {"Junk Clean Notification", "JunkCleanCompleted"},
        {"Trash Clean Notification", "TrashCleanCompleted"},
        {"App Junk Clean Notification", "AppJunkCleanCompleted"},
        {"Internet CacheClean Notification", "CacheCleanCompleted"},
        {"Internet CookiesClean Notification", "CookiesCleanCompleted"},
        {"Internet HistoryClean Notification", "HistoryCleanCompleted"},
        {"Internet DownloadsClean Notification", "DownloadsCleanCompleted"},
        {"Recent Apps Clean Notification", "RecAppsCleanCompleted"},
        {"Recent Docs Clean Notification", "RecDocsCleanCompleted"},
        {"Recent Places Clean Notification", "RecPlacesCleanCompleted"},
        {"Recent Server List Clean Notification", "RecServerListCleanCompleted"},
    };
    for (const auto &[request, completion] : singles)
        answer(QString::fromLatin1(request),
               {{QString::fromLatin1(request), QString::fromLatin1(completion), step, std::nullopt}});
    answer(QStringLiteral("Scan Skipped Notification"), {}, QStringLiteral("ScanSkipped"));
    answer(QStringLiteral("Do TAVI Cancel Notification"), {}, QStringLiteral("DoTAVIFixingCancelled"));
}

void FakeEngine::setListening(bool listening)
{
    if (listening == listening_)
        return;
    listening_ = listening;
    if (listening) {
        for (const Rule &r : rules_)
            subscribe(r);
    } else {
        bus_.removeObserver(this);
    }
}

void FakeEngine::cancelPending()
{
    for (platform::Timer &t : pending_)
        t.invalidate();
    pending_.clear();
}

int FakeEngine::requestCount(const QString &name, const QString &object) const
{
    return int(std::count_if(requests_.begin(), requests_.end(), [&](const platform::Notification &n) {
        return n.name == name && (object.isNull() || n.object == object);
    }));
}

QString FakeEngine::storePath() const
{
    return resultsStore_.isEmpty() ? platform::files::resultsStorePath() : resultsStore_;
}

void FakeEngine::writeResults(const platform::Dictionary &keys) const
{
    platform::Dictionary store =
        platform::plist::readDictionary(storePath()).value_or(platform::Dictionary{});
    for (const auto &[key, value] : keys.items())
        store.set(key, value);
    platform::plist::writeAtomically(storePath(), store);
}
