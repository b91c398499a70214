// SPDX-License-Identifier: GPL-3.0-or-later
#include "RetryingWrite.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

// Runs an attempt until it gives an empty cause: write() books itself again after a failure, and
// success ends in cancel(), which resets the count, the delay and the logged cause.
RetryingWrite::RetryingWrite(platform::Scheduler &scheduler, QString what, Attempt attempt)
    : scheduler_(scheduler), what_(std::move(what)), attempt_(std::move(attempt))
{
}

RetryingWrite::~RetryingWrite()
{
    retry_.invalidate();
}

bool RetryingWrite::write()
{
    retry_.invalidate();
    const QString cause = attempt_();
    if (cause.isEmpty()) {
        if (failures_ > 0)
            qInfo().noquote() << what_ << QStringLiteral("succeeded after %1 failed tries").arg(failures_);
        // After the log line, because cancel() sets failures_ back to 0.
        cancel();
        return true;
    }
    ++failures_;
    // Failure 1 waits 5 s and failure 4 waits 40 s; failure 7 would wait 320 s and is held to 300.
    nextDelay_ = std::min(longestRetry, firstRetry * std::pow(2.0, std::min(failures_ - 1, 16)));
    if (cause != loggedCause_) {
        loggedCause_ = cause;
        qWarning().noquote()
            << what_ << "failed:" << cause
            << QStringLiteral("(tried again while it fails, at most every %1 min)").arg(longestRetry / 60);
    }
    retry_ = scheduler_.after(nextDelay_, [this] { write(); });
    return false;
}

void RetryingWrite::cancel()
{
    retry_.invalidate();
    failures_ = 0;
    nextDelay_ = 0;
    loggedCause_.clear();
}
