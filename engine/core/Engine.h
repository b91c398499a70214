// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/core/Environment.h"
#include "engine/core/FileTime.h"
#include "engine/core/Items.h"
#include "engine/core/Walker.h"
#include "engine/core/browsers/Sites.h"
#include "platform/KeepList.h"
#include "platform/PropertyList.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <optional>

namespace engine {

// One place an item was counted or cleaned in, for the detailed report.
struct TargetDetail
{
    QString path;
    qint64 count = 0;
    qint64 bytes = 0;
    qint64 skipped = 0;
    QString note;
    QString browser; // the browser whose profile was in use, when one was
};

// Entries an item left that it would otherwise have counted or removed, and why.
struct KeptEntries
{
    QString reason; // contract::details::kept*: a kept site, the trash's age rule, newer than the scan
    qint64 count = 0;
    QString site; // keptSite: the site of the keep-list whose cookies these are
    int days = 0; // the trash's age rule: its number of days
    bool operator==(const KeptEntries &) const = default;
};

struct ItemResult
{
    qint64 count = 0;        // files, trash items, rows or entries: counted by a scan, removed by a clean
    qint64 bytes = 0;        // allocated bytes of the files (file items only)
    qint64 skippedCount = 0; // entries or stores left alone: unreadable, vanished, in use, changed
    QStringList skipped;     // "path: reason", the first few
    QStringList errors;
    // What the run did differently from what was asked, and why (an XDG value refused for its default).
    QStringList notes;
    QList<TargetDetail> details;
    QList<KeptEntries> kept; // what was left on purpose: not counted in count, nor a skip
    bool stopped = false;

    bool clean() const { return skippedCount == 0 && skipped.isEmpty() && errors.isEmpty(); }
    // Adds n entries kept for reason (with its site or days), to the entry of the same kind when there is
    // one.
    void keep(const QString &reason, qint64 n, const QString &site = {}, int days = 0);
    qint64 keptCount() const;
};

// The keep-list as a run read it.
struct KeepListState
{
    QString file;
    QStringList paths;                          // kept, whether they exist or not
    QStringList sites;                          // whose cookies are kept ("site:" lines)
    QList<platform::keeplist::Refused> refused; // lines that cannot be understood
    QString refusal; // why the file itself cannot be read ("is a FIFO, not a regular file")
    // Why a clean removes nothing while the list is as it is (the file or a line cannot be used, so what
    // the user keeps is not known); empty when it can be used.
    QString unusable;

    // One line each for a refused file and each refused line.
    QStringList notes() const;
    // "<file>: <why>; nothing is cleaned until it is fixed", when unusable.
    QString blockedLine() const;
};

struct ScanResult
{
    QMap<Item, ItemResult> items;
    KeepListState keepList;
    QStringList browsers; // browsers found, each once
    bool stopped = false;

    qint64 count(Item item) const { return items.value(item).count; }
    // Every results-store key the engine writes, with its value, in the store's order.
    QList<QPair<QString, QVariant>> storeValues() const;
};

enum class ScanPhase { System, Browser, Recents };

struct RunControl
{
    std::function<bool()> stop;        // checked between entries: stops the whole run
    std::function<bool()> stopAppJunk; // checked between files of application junk only
    // The trash's age rule of automatic runs: only items trashed more than this many days ago are counted
    // and removed (an item without a readable date stays). 0: the whole trash.
    int trashOlderThanDays = 0;
    // A clean that follows a scan: the moment that scan began (fileClockNow). Whatever changed at or after it
    // is left for the next scan: files, folders moved in, trash items, browser rows (StoreRules).
    std::optional<FileTime> newerThan;
    // Called between batches of work from any worker thread (automatic runs pause there while the
    // system is busy).
    std::function<void()> pace;
    std::atomic<qint64> *progress = nullptr;
    std::function<void(Item)> itemStarted; // a clean calls it before each item
    WalkHook hook;                         // for tests: the moments a race could happen
    int threads = 0;
};

// Scans and cleans the home described by its environment. Stateless between calls; safe to use from a
// worker thread.
class Engine
{
public:
    explicit Engine(Environment env);
    const Environment &environment() const { return env_; }

    // Counts every item. phaseDone is called after junk, trash and application junk (System), after the
    // internet items (Browser) and after the system history (Recents).
    ScanResult scan(const RunControl &control = {},
                    const std::function<void(ScanPhase)> &phaseDone = {}) const;

    // Cleans the items, in the order given, against one fresh view of the home. What each removes is what
    // a scan of that moment counts for it; a running browser's profile is left alone and reported.
    // *keepList receives the keep-list the clean honoured.
    QMap<Item, ItemResult> clean(const QList<Item> &items, const RunControl &control = {},
                                 KeepListState *keepList = nullptr) const;

    // Which sites the browsers hold cookies of, most first, for choosing the sign-ins to keep: every cookie
    // store of every profile the keep-list does not keep, read only (a running browser's too, as a scan
    // reads it). *keepList receives the keep-list it honoured.
    CookieSites cookieSites(KeepListState *keepList = nullptr) const;

private:
    Environment env_;
};

// Merges the scan's keys into the results store: every other key is kept; a zero-byte or missing store
// becomes a dictionary of the engine's keys. The store is read right before it is written, never through
// a link, and only as a regular file of at most 16 MB nested at most 512 levels deep. A link or a FIFO in
// its place is replaced (its target untouched); a store that cannot be read as a dictionary is first
// kept beside it as plist.plist.unreadable (or .unreadable.1, .2, ... when taken), and never overwritten
// when that fails. The new store keeps the old one's owner and permissions. *notes receives what was
// replaced or kept; *error why nothing was written.
bool writeResultsStore(const QString &path, const QList<QPair<QString, QVariant>> &values,
                       QString *error = nullptr, QStringList *notes = nullptr);
// Replaces the data directory's file name (scanDetails.json, cleanDetails.json) with bytes: a new file
// renamed over the old one, so a reader sees the old file or the new one, never a part.
bool writeDataFile(const Environment &env, const QString &name, const QByteArray &bytes,
                   QString *error = nullptr);
// The results store as a dictionary; no value when missing, empty or refused as above (*reason says why).
std::optional<platform::Dictionary> readResultsStore(const QString &path, QString *reason = nullptr);

} // namespace engine
