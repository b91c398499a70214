// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/core/Engine.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QMap>

namespace engine {

// Texts of the command line: a table for people, or one JSON object; verbose adds each target.
QByteArray previewTable(const ScanResult &scan, bool verbose);
QByteArray previewJson(const ScanResult &scan, bool verbose);
// Verbose: also every kept path ("kept: <path>") and what of the keep-list was refused.
QByteArray cleanTable(const QList<Item> &order, const QMap<Item, ItemResult> &results,
                      const KeepListState &keepList, bool verbose);
QByteArray cleanJson(const QList<Item> &order, const QMap<Item, ItemResult> &results,
                     const KeepListState &keepList, bool verbose);

enum class RunKind { Scan, Clean };

// What a run was asked, for the top of the details: when the scan began (a scan) or when the scan a clean
// followed began, the trash's age rule, and whether the run was automatic.
struct RunInfo
{
    std::optional<FileTime> scanStarted;
    int olderThanDays = 0;
    bool automatic = false;
};

// Location by location what a run counted or cleaned: the contents of scanDetails.json and
// cleanDetails.json, and the "details" of the verbose JSON. One object per item of order with count,
// bytes, locations ({path, count, bytes, note}), skipped ({path, reason}) and skippedCount; a clean's
// also removed and freedBytes. At the top: kind, time (UTC) and the keep-list.
QJsonObject runDetails(RunKind kind, const QList<Item> &order, const QMap<Item, ItemResult> &results,
                       const KeepListState &keepList, const RunInfo &info = {},
                       const QDateTime &time = QDateTime::currentDateTimeUtc());
QByteArray detailsFile(RunKind kind, const QList<Item> &order, const QMap<Item, ItemResult> &results,
                       const KeepListState &keepList, const RunInfo &info = {});

// "3 cookies of example.com (keep-list)", "2 items trashed less than 7 days ago": one kept entry of item.
QString keptText(Item item, const KeptEntries &kept);

// What one item's count means, for the table ("files", "items", "rows", "entries").
QString unitOf(Item item, qint64 count);

} // namespace engine
