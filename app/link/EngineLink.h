// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The engine behind every request: started when nobody holds its name, a request nobody heard said again
// once the engine is up, and the waits for its answers said lost when it goes away or never comes.

#include "platform/Scheduler.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace platform {
class Workspace;
}
namespace protocol {
struct Request;
}

// What the window waits for an answer to; each is ended by its answer, or lost when the engine goes away.
enum class EngineWait { Scan, JunkClean, TrashClean, AppJunkClean, InternetClean, HistoryClean, FixIssues };

inline size_t qHash(EngineWait wait, size_t seed = 0)
{
    return qHash(int(wait), seed);
}

class EngineLink : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        std::function<void(const protocol::Request &, const QVariantMap &)> post; // said on the bus
        std::function<QVariantMap(const protocol::Request &)> keys; // what it carries, taken when sent
        std::function<void()> startEngine;
    };
    EngineLink(platform::Workspace &workspace, platform::Scheduler &scheduler,
               const QString &engineIdentifier, Hooks hooks, QObject *parent = nullptr);
    ~EngineLink() override;

    bool engineRunning() const;
    // Posts a request the window waits on; the engine is started first when nobody holds its name. A scan
    // heard twice does no harm, so it is said at once as well; a clean waits for the engine to be up.
    void send(const protocol::Request &request, EngineWait wait);
    void endWait(EngineWait wait); // its answer came
    bool isWaiting(EngineWait wait) const
    {
        return waits_.contains(wait);
    }
    void forgetUnheardScan();      // a new scan, or its answer, makes an unheard one moot

signals:
    // The engine went away, or never came, while these waits were open: they will get no answer.
    void waitsLost(QSet<EngineWait> waits, const QString &why);

private:
    // The bus tells when the engine's name gains or loses its owner; heard as a timer is, so it waits while
    // a modal alert is up.
    void watchEngineName();
    void engineNameChanged(bool running);
    // Posts the requests nobody heard once the engine's bus name appears, within a bounded wait.
    void watchForEngine();
    void engineAppeared();
    void stopWatchingForEngine();
    void beginWait(EngineWait wait);

    platform::Workspace &workspace_;
    platform::Scheduler &scheduler_;
    const QString engine_;
    const Hooks hooks_;
    std::unique_ptr<QObject> nameWatch_;
    platform::Timer appearTimer_; // the bounded wait for the engine to appear
    struct Unheard
    {
        const protocol::Request *request;
        QVariantMap keys;
        EngineWait wait;
    };
    QList<Unheard> unheard_;
    QSet<EngineWait> waits_;
    bool seenDuringWait_ = false;
};
