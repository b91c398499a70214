// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/Items.h"

#include "contract/ResultsStore.h"

namespace engine {

namespace {

// Ties each Item to its command-line name and its results-store key in one constant table, which
// every function below except isFileItem() reads. Lookups by item index the table directly, the
// lookup by name scans it, and the item list is built from it once.
struct ItemInfo
{
    Item item;
    const char *name;
    QLatin1String countKey;
};

// The rows must stand in the enum's order with none left out, because info() uses the enum value
// as the index: Item::Cache is 3 and reads the fourth row. allItems() hands out the same order.
constexpr ItemInfo kItems[] = {
    {Item::Junk, "junk", contract::store::junkFilesCount},
    {Item::Trash, "trash", contract::store::trashFilesCount},
    {Item::AppJunk, "appjunk", contract::store::applicationJunksCount},
    {Item::Cache, "cache", contract::store::cachesCount},
    {Item::Cookies, "cookies", contract::store::cookiesCount},
    {Item::History, "history", contract::store::internetHistoryCount},
    {Item::Downloads, "downloads", contract::store::downloadsHistoryCount},
    {Item::RecentApps, "recentapps", contract::store::recAppsCount},
    {Item::RecentDocs, "recentdocs", contract::store::recDocsCount},
    {Item::RecentPlaces, "recentplaces", contract::store::recPlacesCount},
    {Item::RecentServers, "recentservers", contract::store::recServerListCount},
};

const ItemInfo &info(Item item)
{
    return kItems[int(item)];
}

} // namespace

const QList<Item> &allItems()
{
    static const QList<Item> items = [] {
        QList<Item> list;
        for (const ItemInfo &i : kItems)
            list << i.item;
        return list;
    }();
    return items;
}

QString itemName(Item item)
{
    return QString::fromLatin1(info(item).name);
}

std::optional<Item> itemFromName(const QString &name)
{
    // The match is exact, case included: "cache" gives Item::Cache, "Cache" gives nullopt.
    for (const ItemInfo &i : kItems)
        if (name == QLatin1String(i.name))
            return i.item;
    return std::nullopt;
}

QString itemCountKey(Item item)
{
    return info(item).countKey;
}

bool isFileItem(Item item)
{
    return item == Item::Junk || item == Item::AppJunk || item == Item::Cache;
}

} // namespace engine
