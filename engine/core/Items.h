// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace engine {

// What the engine scans and cleans, each item under one results-store key.
enum class Item {
    Junk,
    Trash,
    AppJunk,
    Cache,
    Cookies,
    History,
    Downloads,
    RecentApps,
    RecentDocs,
    RecentPlaces,
    RecentServers,
};

// Every item, in the order a scan or a clean of several items handles them.
const QList<Item> &allItems();
// The command-line name ("junk", "recentservers", ...).
QString itemName(Item item);
std::optional<Item> itemFromName(const QString &name);
// The results-store key of the item's count ("Junk Files Count", ...).
QString itemCountKey(Item item);
// Items counted in files and bytes (the others count rows, entries or trash items).
bool isFileItem(Item item);

} // namespace engine
