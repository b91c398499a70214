// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How far a clean the window started is, from the engine's progress notifications: the items it cleans in
// the engine's order, each with the count the last scan found for it.

#include <QList>
#include <QString>
#include <QStringList>

namespace logic::progress {

struct Part
{
    QString item;     // as the engine names it: "junk", "cache", ...
    QString category; // as the window names it: "Junk Files"
    qint64 total = 0; // what the last scan counted
};

class Run
{
public:
    Run() = default;
    // requests: the names of the requests the clean answers (its progress comes under them).
    Run(QStringList requests, QList<Part> parts);

    bool isEmpty() const { return parts_.isEmpty(); }
    bool covers(const QString &request) const { return requests_.contains(request); }
    // The engine is cleaning `item` and has done `done` of its entries: the items before it are done.
    // An item that is not part of the run, or one before the current, changes nothing.
    void report(const QString &item, qint64 done);
    // Every item is done.
    void finish();

    qint64 done() const;
    qint64 total() const;
    bool isFinished() const { return finished_; }
    // The category being cleaned: the first one until the engine reports.
    QString category() const;
    // "12,400 of 63,000 items · Junk Files"; the category alone when the scan counted nothing.
    QString caption() const;

private:
    QStringList requests_;
    QList<Part> parts_;
    int current_ = 0;
    qint64 currentDone_ = 0;
    bool finished_ = false;
};

// The results-store key of an item's count ("junk" → "Junk Files Count"); empty for an unknown item.
QString countKey(const QString &item);

} // namespace logic::progress
