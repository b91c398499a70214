// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the engine found at a scan, or did at a clean, location by location ("scanDetails.json",
// "cleanDetails.json" in the data directory). Read leniently: a missing key is zero or empty, an unknown
// key is ignored, a file that is not a JSON object gives no details at all.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace logic::details {

struct Location
{
    QString path;
    qint64 count = 0;
    qint64 bytes = 0;
    QString note;    // e.g. "in use: Firefox is running (process 4242)", "kept (keep-list)"
    QString inUseBy; // the browser that holds the location, when one does
};

struct Skipped
{
    QString path;
    QString reason;
};

// What a run left on purpose (contract::details::kept): the cookies of a site the keep-list keeps, trash
// items under the age rule of automatic runs, entries newer than the scan the clean followed.
struct Kept
{
    QString reason; // contract::details::keptSite, keptRecentlyTrashed, keptUndated, keptNewerThanScan
    qint64 count = 0;
    QString site; // keptSite
    int days = 0; // the trash's age rule
};

struct Item
{
    qint64 count = 0;
    qint64 bytes = 0;
    QList<Location> locations;
    QList<Skipped> skipped;
    qint64 skippedCount = 0; // all skipped entries; the list may be capped
    qint64 removed = 0;      // a clean only
    qint64 freedBytes = 0;   // a clean only
    QList<Kept> kept;        // none of it is in count
};

struct Refused
{
    int line = 0;
    QString text;
    QString reason;
};

struct Details
{
    QString kind; // "scan" or "clean"
    QString time;
    QHash<QString, Item> items; // by item key: "junk", "cache", ...
    QStringList keptPaths;
    QList<Refused> refused;
    // Why the engine cleaned nothing: the keep-list could not be used ("is a FIFO, not a regular file").
    QString keepListUnusable;
    // When the scan began (a scan), or the scan a clean followed, as the engine writes it: a clean request
    // carries it back. Empty when the file does not say.
    QString scanStarted;
    int olderThanDays = 0; // the trash's age rule the run applied; 0: none
    bool automatic = false;
};

std::optional<Details> parse(const QByteArray &json);

// The details in file, unless it is missing, unreadable, malformed or older than notOlderThan (the results
// store the same scan wrote just after it) by more than a few seconds. An empty notOlderThan, or one that
// does not exist, skips the comparison.
std::optional<Details> read(const QString &file, const QString &notOlderThan = QString());

// path with "~" for the home when it lies there.
QString shownPath(const QString &path, const QString &home);
// The engine's note as a sentence: "in use: Firefox is running" reads
// "Firefox is running: its open profile is left alone"; another note is shown as it is.
QString noteSentence(const QString &note, const QString &inUseBy = {});

// What a clean freed: the sum over its items.
struct Freed
{
    qint64 items = 0;
    qint64 bytes = 0;
};
Freed freed(const Details &details);
// "Freed 163.80 MB, 2,412 items"; "1 item" for one.
QString freedLine(Freed freed);
// 2412 as the locale writes it ("2,412").
QString grouped(qint64 number);
// "2,412 files"; "1 file" for one.
QString filesText(qint64 files);

// What a clean kept, added up over its items: the trash items the age rule kept (recent or undated), and
// the cookies of each kept site, most first.
struct KeptSummary
{
    qint64 recentTrash = 0;
    qint64 undatedTrash = 0;
    int days = 0;
    QList<QPair<QString, qint64>> sites; // site, cookies
    bool isEmpty() const { return recentTrash == 0 && undatedTrash == 0 && sites.isEmpty(); }
};
KeptSummary keptSummary(const Details &details);

} // namespace logic::details
