// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Files.h"
#include "platform/Scheduler.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

// The companions' requests for a run: flag files, taken unless a run is under way and deleted once taken.
class TriggerFlags : public QObject
{
    Q_OBJECT
public:
    // Whether a scan, or a fix-issues run, has started and not yet ended.
    using RunUnderWay = std::function<bool()>;
    TriggerFlags(platform::Scheduler &scheduler, RunUnderWay runUnderWay, QObject *parent = nullptr);

    // Acts on a trigger flag unless a run is under way; the flag then waits for the next poll.
    bool take(const QString &flag);
    // Deletes a trigger flag; one that cannot be deleted is remembered as it is.
    void consume(const QString &flag);

    // Flag files that could not be deleted, by what was there, so that one stuck flag does not start a run
    // every poll while a new request written to the same path still counts.
    QHash<QString, platform::files::FileStamp> &stuck() { return stuckFlags_; }

private:
    platform::Scheduler &scheduler_;
    RunUnderWay runUnderWay_;
    QHash<QString, platform::files::FileStamp> stuckFlags_;
    QDateTime waitingSince_; // since when a request waits for a run under way
};
