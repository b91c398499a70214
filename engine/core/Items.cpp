#include "engine/core/Items.h"

namespace engine {

namespace {

struct ItemInfo
{
    Item item;
    const char *name;
    const char *countKey;
};

constexpr ItemInfo kItems[] = {
    {Item::Junk, "junk", "Junk Files Count"},
    {Item::Trash, "trash", "Trash Files Count"},
    {Item::AppJunk, "appjunk", "Application Junks Count"},
    {Item::Cache, "cache", "Caches Count"},
    {Item::Cookies, "cookies", "Cookies Count"},
    {Item::History, "history", "InternetHistory Count"},
    {Item::Downloads, "downloads", "DownloadsHistory Count"},
    {Item::RecentApps, "recentapps", "RecApps Count"},
    {Item::RecentDocs, "recentdocs", "RecDocs Count"},
    {Item::RecentPlaces, "recentplaces", "RecPlaces Count"},
    {Item::RecentServers, "recentservers", "RecServerList Count"},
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
    for (const ItemInfo &i : kItems)
        if (name == QLatin1String(i.name))
            return i.item;
    return std::nullopt;
}

QString itemCountKey(Item item)
{
    return QString::fromLatin1(info(item).countKey);
}

bool isFileItem(Item item)
{
    return item == Item::Junk || item == Item::AppJunk || item == Item::Cache;
}

} // namespace engine
