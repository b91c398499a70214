// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Scheduler.h"

#include <QString>

#include <functional>

// A write that has to land: tried at once and, while it fails, again after 5 s, 10 s, 20 s ... at most every
// 5 minutes. A failure is logged when its cause is new, and the success that ends a run of failures once, so
// a data directory that stays full or read-only gives a line per cause, not a line per try.
class RetryingWrite
{
public:
    // Returns an empty text when it wrote, the cause otherwise.
    using Attempt = std::function<QString()>;
    RetryingWrite(platform::Scheduler &scheduler, QString what, Attempt attempt);
    ~RetryingWrite();
    RetryingWrite(const RetryingWrite &) = delete;
    RetryingWrite &operator=(const RetryingWrite &) = delete;

    // Tries now (a retry still waiting is replaced); true when it wrote.
    bool write();
    void cancel();
    bool isPending() const { return retry_.isPending(); }
    int failures() const { return failures_; }
    double nextDelay() const { return nextDelay_; }

    static constexpr double firstRetry = 5;     // seconds
    static constexpr double longestRetry = 300; // seconds

private:
    platform::Scheduler &scheduler_;
    QString what_;
    Attempt attempt_;
    platform::Timer retry_;
    int failures_ = 0;
    double nextDelay_ = 0;
    QString loggedCause_;
};
