// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Progress.h"

#include "engine/core/Engine.h"
#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <memory>

// The bus service: observes the front end's requests, does the work on a worker thread (one request after
// the other, in the order they came) and posts each answer once from the main thread.
class Daemon : public QObject
{
    Q_OBJECT
public:
    Daemon(engine::Environment env, platform::NotificationCenter &center, QObject *parent = nullptr);
    ~Daemon() override;

    // Stops the running work and waits for the worker.
    void shutDown();

private:
    void observe(const QString &name, const QString &object, std::function<void()> handler);
    void enqueue(std::function<void()> job);
    void answer(const QString &name, const QString &object, const QVariantMap &more = {});
    // Tells the front end how far the clean under `control` is while it runs; untrack() when it is over.
    void track(engine::RunControl &control, const QString &request);
    void untrack();

    void scan();
    void fixIssues();
    void cleanItem(engine::Item item, const QString &name, const QString &completion);
    void cleanAppJunk();

    engine::Engine engine_;
    platform::NotificationCenter &center_;
    platform::QtScheduler clock_;
    CleanProgress progress_{center_, clock_};
    QThreadPool worker_;
    // A skip stops every scan requested before it; a cancel every fix-issues run requested before it.
    std::atomic<quint64> scanSkips_{0};
    std::atomic<quint64> fixCancels_{0};
    std::atomic<bool> quitting_{false};
};
