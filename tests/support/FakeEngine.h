// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "contract/Notifications.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "platform/Scheduler.h"

#include <QList>
#include <QString>

#include <optional>

// A stand-in for the engine on an in-process bus: it hears the requests it is told to answer, records them,
// and answers each with its own list of completions, each after its own delay on the (virtual) clock.
// An answer may first merge keys into the results store, as the engine writes its results before it
// reports.
class FakeEngine
{
public:
    struct Answer
    {
        QString name;                               // completion name
        QString object;                             // completion object
        double delay = 0;                           // seconds after the request
        std::optional<platform::Dictionary> writes; // merged into the results store just before posting
        QVariantMap userInfo;                       // beside the fixed user info (a progress report, a reason)
    };

    // resultsStore: the file answers write into; empty means the data directory's store at the moment of
    // writing.
    FakeEngine(platform::NotificationCenter &bus, platform::Scheduler &scheduler, QString resultsStore = {});
    ~FakeEngine();
    FakeEngine(const FakeEngine &) = delete;
    FakeEngine &operator=(const FakeEngine &) = delete;

    // Answers the request name/object with these completions (replacing earlier answers for it). An empty
    // list only records the request.
    void answer(const QString &request, QList<Answer> answers,
                const QString &object = contract::requestObject);
    // Stops hearing a request.
    void ignore(const QString &request, const QString &object = contract::requestObject);
    // Answers every request as the engine does: a scan reports its three parts and then all scans, writing
    // scanResults first; a fix-issues run reports the system, browser and recents groups in that order; every
    // single-item clean reports its completion; skip and cancel are only recorded. Steps are `step` apart.
    void answerLikeTheEngine(const platform::Dictionary &scanResults = {}, double step = 0.5);

    // A silent engine (not running) hears nothing until it listens again.
    void setListening(bool listening);
    bool isListening() const { return listening_; }
    // Drops the answers that have not been posted yet.
    void cancelPending();

    const QList<platform::Notification> &requests() const { return requests_; }
    int requestCount(const QString &name, const QString &object = QString()) const;
    void clearRequests() { requests_.clear(); }

    // Merges keys into the results store the way the engine does: every other key is kept.
    void writeResults(const platform::Dictionary &keys) const;

private:
    struct Rule
    {
        QString request, object;
        QList<Answer> answers;
    };
    void subscribe(const Rule &rule);
    void heard(const Rule &rule, const platform::Notification &request);
    QString storePath() const;

    platform::NotificationCenter &bus_;
    platform::Scheduler &scheduler_;
    QString resultsStore_;
    QList<Rule> rules_;
    QList<platform::Notification> requests_;
    QList<platform::Timer> pending_;
    bool listening_ = true;
};
