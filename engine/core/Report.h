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

// Location by location what a run counted or cleaned: the contents of scanDetails.json and
// cleanDetails.json, and the "details" of the verbose JSON. One object per item of order with count,
// bytes, locations ({path, count, bytes, note}), skipped ({path, reason}) and skippedCount; a clean's
// also removed and freedBytes. At the top: kind, time (UTC) and the keep-list.
QJsonObject runDetails(RunKind kind, const QList<Item> &order, const QMap<Item, ItemResult> &results,
                       const KeepListState &keepList,
                       const QDateTime &time = QDateTime::currentDateTimeUtc());
QByteArray detailsFile(RunKind kind, const QList<Item> &order, const QMap<Item, ItemResult> &results,
                       const KeepListState &keepList);

// What one item's count means, for the table ("files", "items", "rows", "entries").
QString unitOf(Item item, qint64 count);

} // namespace engine
