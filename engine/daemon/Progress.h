// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/core/Items.h"
#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <mutex>
#include <optional>

// How far a clean is, for the front end: the clean's worker feeds the counters, and the main thread posts
// them while they change, on the engine's clock at most once a quarter of a second: when an item starts (so
// even a quick item is told) and at every tick after.
class CleanProgress
{
public:
    static constexpr double interval = 0.25;

    CleanProgress(platform::NotificationCenter &center, platform::Scheduler &scheduler);
    ~CleanProgress();

    // From the worker, any thread. The clean for a request starts; each item starts
    // (RunControl::itemStarted); the clean is over, after which nothing more is posted for it.
    void started(const QString &request);
    void itemStarted(engine::Item item);
    void ended();
    // The entries done, counted by the clean's walks (RunControl::progress).
    std::atomic<qint64> counter{0};

    // On the main thread, after started(): posts while the clean runs.
    void watch();
    // On the main thread, after itemStarted(): tells the new item now, unless the last post is too recent.
    void nudge();

private:
    struct State
    {
        QString request;
        std::optional<engine::Item> item;
        qint64 done = 0;
        bool operator==(const State &) const = default;
    };
    void tick();

    platform::NotificationCenter &center_;
    platform::Scheduler &scheduler_;
    std::mutex mutex_;
    bool active_ = false;
    QString request_;
    std::optional<engine::Item> item_;
    qint64 base_ = 0;
    std::optional<State> posted_;
    QDateTime postedAt_;
    platform::Timer timer_;
};
