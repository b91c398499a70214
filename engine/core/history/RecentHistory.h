// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/core/Environment.h"
#include "engine/core/Items.h"
#include "engine/core/browsers/Browsers.h"

#include <QStringList>

// The desktop's own history: recently used applications, documents, places and servers. XML files
// are rewritten atomically without the removed entries, every other entry kept as it was. GTK's
// sidebar bookmarks (gtk-3.0/bookmarks) are the user's own and never touched.
namespace engine {

// How many entries of one item one file (or folder) holds.
struct RecentSource
{
    Item item;
    QString path;
    qint64 count = 0;
};

struct RecentCounts
{
    qint64 apps = 0, docs = 0, places = 0, servers = 0;
    QList<RecentSource> sources; // where the counts come from; those of an item add up to its count
    QStringList skipped;         // stores that could not be read, each "path: reason"; missing ones are empty
    qint64 total() const { return apps + docs + places + servers; }
};

// apps: GNOME Shell's application_state (one per application element) and the applications:
// resources of KDE's activity database. docs: recently-used.xbel bookmarks of file:// addresses that
// are not folders, and KDE's RecentDocuments/*.desktop links. places: recently-used.xbel bookmarks of
// folders (inode/directory). servers: GTK's servers files (gtk-3.0, gtk-4.0) and recently-used.xbel
// bookmarks with a network scheme. Every bookmark belongs to one count at most.
RecentCounts countRecents(const Environment &env);

// Each removes exactly what countRecents counts for its item (StoreCleanResult::removed).
StoreCleanResult cleanRecentApps(const Environment &env);
StoreCleanResult cleanRecentDocs(const Environment &env);
StoreCleanResult cleanRecentPlaces(const Environment &env);
StoreCleanResult cleanRecentServers(const Environment &env);

} // namespace engine
