// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeEngine.h"

#include "contract/Notifications.h"
#include "platform/Files.h"

#include <algorithm>

namespace {

// Plays the engine's side of the bus from a table of rules, one for each pair of request and
// object. A matching request is recorded and its answers are put on the scheduler; when one fires,
// it may update the results store and then posts its completion. The handler name is built from
// the pair, so a single rule can be unsubscribed while the others stay. Rules outlive a silent
// spell, which is how listening can be switched back on without setting them again.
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
    // Pending timers and bus handlers both hold this, so they are withdrawn before the members go
    // away.
    cancelPending();
    bus_.removeObserver(this);
}

void FakeEngine::answer(const QString &request, QList<Answer> answers, const QString &object)
{
    // Dropping the earlier rule first keeps one rule and one subscription for the pair; a leftover
    // subscription could record the same request twice.
    ignore(request, object);
    rules_.append(Rule{request, object, std::move(answers)});
    // While silent, the rule is only stored, and setListening subscribes it later.
    if (listening_)
        subscribe(rules_.last());
}

void FakeEngine::ignore(const QString &request, const QString &object)
{
    // Walks backwards so that removeAt does not shift entries still to be visited.
    for (qsizetype i = rules_.size() - 1; i >= 0; --i) {
        if (rules_[i].request == request && rules_[i].object == object) {
            bus_.removeObserver(this, handlerName(request, object), request, object);
            rules_.removeAt(i);
        }
    }
}

void FakeEngine::subscribe(const Rule &rule)
{
    // The handler keeps copies of the strings, not the rule: the reference points into rules_,
    // whose storage can move as rules come and go. It looks the rule up again when a request
    // arrives.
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
    // Recorded before the answers are looked at, so a rule with an empty list still counts its
    // requests.
    requests_.append(request);
    for (const Answer &a : rule.answers) {
        // Each delay runs from the request, not from the previous answer. The answer is captured
        // by value, so replacing the rule later does not alter what is already scheduled.
        pending_.append(scheduler_.after(a.delay, [this, a] {
            if (a.writes)
                writeResults(*a.writes);
            QVariantMap info = contract::fixedUserInfo();
            // On a shared key the answer's own value replaces the fixed one.
            info.insert(a.userInfo);
            bus_.post(a.name, a.object, info, true);
        }));
    }
    // Keep the list short: fired answers are no longer pending.
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [](const platform::Timer &t) { return !t.isPending(); }),
                   pending_.end());
}

void FakeEngine::answerLikeTheEngine(const platform::Dictionary &scanResults, double step)
{
    using namespace contract;
    const auto reply = [](const Message &m, double delay, std::optional<platform::Dictionary> writes = {}) {
        return Answer{m.name, m.object, delay, std::move(writes)};
    };
    // With the default step of 0.5 the completions come 0.5, 1, 1.5 and 2 seconds after the
    // request. Only the last one carries scanResults, so the store is untouched until then; an
    // empty dictionary still causes a store write.
    answer(requests::scan.name,
           {reply(completions::systemScan, step), reply(completions::browserScan, 2 * step),
            reply(completions::recentsScan, 3 * step), reply(completions::allScan, 4 * step, scanResults)},
           requests::scan.object);
    answer(requests::fixIssues.name,
           {reply(completions::systemClean, step), reply(completions::browserClean, 2 * step),
            reply(completions::recentsClean, 3 * step)},
           requests::fixIssues.object);
    for (const SingleClean &clean : singleCleans)
        answer(clean.request.name, {reply(clean.completion, step)}, clean.request.object);
    answer(requests::scanSkipped.name, {}, requests::scanSkipped.object);
    answer(requests::fixIssuesCancel.name, {}, requests::fixIssuesCancel.object);
}

void FakeEngine::setListening(bool listening)
{
    // Without this return, a second call with true would subscribe every rule twice.
    if (listening == listening_)
        return;
    listening_ = listening;
    if (listening) {
        for (const Rule &r : rules_)
            subscribe(r);
    } else {
        // Answers already scheduled still post after this; cancelPending is what stops them.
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
        // A null object matches requests for any object, while an empty but non-null one matches
        // only empty objects.
        return n.name == name && (object.isNull() || n.object == object);
    }));
}

QString FakeEngine::storePath() const
{
    return resultsStore_.isEmpty() ? platform::files::resultsStorePath() : resultsStore_;
}

void FakeEngine::writeResults(const platform::Dictionary &keys) const
{
    // A store that cannot be read counts as empty, so the first write creates it.
    platform::Dictionary store =
        platform::plist::readDictionary(storePath()).value_or(platform::Dictionary{});
    for (const auto &[key, value] : keys.items())
        store.set(key, value);
    platform::plist::writeAtomically(storePath(), store);
}
