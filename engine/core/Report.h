#pragma once

#include "engine/core/Engine.h"

#include <QByteArray>
#include <QMap>

namespace engine {

// Texts of the command line: a table for people, or one JSON object; verbose adds each target.
QByteArray previewTable(const ScanResult &scan, bool verbose);
QByteArray previewJson(const ScanResult &scan, bool verbose);
QByteArray cleanTable(const QList<Item> &order, const QMap<Item, ItemResult> &results, bool verbose);
QByteArray cleanJson(const QList<Item> &order, const QMap<Item, ItemResult> &results, bool verbose);

// What one item's count means, for the table ("files", "items", "rows", "entries").
QString unitOf(Item item, qint64 count);

} // namespace engine
