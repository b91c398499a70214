// SPDX-License-Identifier: GPL-3.0-or-later
#include "Progress.h"

#include "contract/Notifications.h"

// Posts how far a running clean is. The worker records the request, item and counter base under
// the mutex; on the main thread, tick() subtracts that base from the counter and posts what
// changed. Ending only clears a flag, and the next tick stops the timer.
CleanProgress::CleanProgress(platform::NotificationCenter &center, platform::Scheduler &scheduler)
    : center_(center), scheduler_(scheduler)
{
}

CleanProgress::~CleanProgress()
{
    timer_.invalidate();
}

void CleanProgress::started(const QString &request)
{
    std::lock_guard lock(mutex_);
    active_ = true;
    request_ = request;
    item_.reset();
    base_ = counter.load();
}

void CleanProgress::itemStarted(engine::Item item)
{
    std::lock_guard lock(mutex_);
    item_ = item;
    // The counter is never reset, so counts are relative: base 120 and counter 150 give 30 done.
    base_ = counter.load();
}

void CleanProgress::ended()
{
    std::lock_guard lock(mutex_);
    active_ = false;
}

void CleanProgress::watch()
{
    posted_.reset();
    if (!timer_.isPending())
        timer_ = scheduler_.every(interval, [this] { tick(); });
}

void CleanProgress::nudge()
{
    tick();
}

void CleanProgress::tick()
{
    State now;
    {
        std::lock_guard lock(mutex_);
        if (!active_) {
            timer_.invalidate();
            return;
        }
        now = {request_, item_, counter.load() - base_};
    }
    if (!now.item || now == posted_)
        return;
    const QDateTime at = scheduler_.clock().now();
    if (postedAt_.isValid() && postedAt_.msecsTo(at) < qint64(interval * 1000))
        return; // the next tick tells it
    // Recorded only when posted, so a state held back by the interval still differs at the next
    // tick.
    posted_ = now;
    postedAt_ = at;
    namespace progress = contract::progress;
    QVariantMap info = contract::fixedUserInfo();
    info.insert(progress::request, now.request);
    info.insert(progress::item, engine::itemName(*now.item));
    info.insert(progress::done, QString::number(now.done));
    center_.post(progress::clean.name, progress::clean.object, info, true);
}
