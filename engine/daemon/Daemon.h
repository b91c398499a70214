// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Progress.h"

#include "engine/core/Engine.h"
#include "engine/core/Report.h"
#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <optional>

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

    // What a request asks beside its name (contract::requestKeys).
    struct Request
    {
        bool automatic = false;
        int olderThanDays = 0;
        std::optional<engine::FileTime> scanStarted;
        static Request from(const QVariantMap &userInfo);
    };

private:
    void observe(const QString &name, const QString &object,
                 std::function<void(const platform::Notification &)> handler);
    // Runs the job on the worker, in the order the requests came; an automatic one at background priority,
    // pausing while the system is busy (control.pace).
    void enqueue(const Request &request, std::function<void(engine::RunControl &control)> job);
    void answer(const QString &name, const QString &object, const QVariantMap &more = {});
    // Tells the front end how far the clean under `control` is while it runs; untrack() when it is over.
    void track(engine::RunControl &control, const QString &request);
    void untrack();

    void scan(const Request &request);
    void fixIssues(const Request &request);
    void cleanItem(const Request &request, engine::Item item, const QString &name, const QString &completion);
    void cleanAppJunk(const Request &request);
    // A clean's controls from its request: the trash's age rule, and the scan it follows (the one the
    // request names, else this service's last, else none). Worker thread only.
    engine::RunInfo prepareClean(const Request &request, engine::RunControl &control);

    engine::Engine engine_;
    platform::NotificationCenter &center_;
    platform::QtScheduler clock_;
    CleanProgress progress_{center_, clock_};
    QThreadPool worker_;
    // A skip stops every scan requested before it; a cancel every fix-issues run requested before it.
    std::atomic<quint64> scanSkips_{0};
    std::atomic<quint64> fixCancels_{0};
    std::atomic<bool> quitting_{false};
    // When this service's last scan that ran to its end began. Worker thread only.
    std::optional<engine::FileTime> lastScanStarted_;
};
