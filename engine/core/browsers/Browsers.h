// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/core/Environment.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Browser profiles and their stores (cookies, history, downloads). The databases are edited with the
// SQLite C API, each change in one transaction, then vacuumed. A profile in use by a running browser is
// counted but never changed. Every function here is safe to call from any thread.
namespace engine {

enum class BrowserKind { Firefox, Chromium };

struct BrowserProfile
{
    QString browser; // display name: "Firefox", "Chromium", "Google Chrome", "Brave", ...
    BrowserKind kind = BrowserKind::Firefox;
    QString profilePath;  // absolute; the folder holding prefs.js / Preferences
    QString userDataPath; // Firefox: the profiles root; Chromium family: the user-data folder
    QString name;         // the profile folder's name ("Default", "Profile 1", "abcd.default-release")
    // The existing cache folders of this profile (real folders, never links). Their contents are
    // the profile's cache; the folders themselves stay. Not to be cleaned while inUse.
    QStringList cacheFolders;
    // The profile's own folders in the cache homes (real folders, never links), which hold more than
    // the cache folders above (startup caches, storage); left out of the junk while inUse.
    QStringList cacheHomeFolders;
    bool inUse = false;
    QString inUseReason; // why the profile counts as in use, for the log and the command line
    bool kept = false;   // on the keep-list: none of its data is counted or cleaned
};

// Every profile of every supported browser, in a stable order (browser by browser, then by profile
// path). A folder that is a symbolic link is never taken as a profile.
QList<BrowserProfile> findBrowserProfiles(const Environment &env);

// The browsers found, each once, in the order of the profiles (the "Browser junks" list).
QStringList browserNames(const QList<BrowserProfile> &profiles);

// Every browser folder the engine knows of (whether it exists or not): user-data folders under the
// config home, the Mozilla folders, and the snap (~/snap/<name>) and flatpak (~/.var/app/<id>) homes
// of the browsers. Application junk skips any folder equal to or inside one of these.
QStringList browserConfigRoots(const Environment &env);

// Every folder of the browsers' that must survive a clean, as named; a protector follows the links on the
// way to each: the browser folders, every profile and user-data folder found, the profiles profiles.ini
// and Chromium's Local State name (also through links), and the folders that links directly inside a
// profile folder, a profiles root or a user-data folder name (a profile kept elsewhere, as
// profile-sync tools do).
QStringList browserProtectedFolders(const Environment &env, const QList<BrowserProfile> &profiles);

// What a count or a clean of a profile's stores leaves alone.
struct StoreRules
{
    // The keep-list's sites: their cookies, and their subdomains' (keptSiteOf), are neither counted nor
    // removed.
    QSet<QString> sites;
    // A clean that follows a scan: what was written at or after this moment (microseconds since the epoch)
    // stays. Cookies: created, changed or used (Firefox creationTime, lastAccessed; Chromium creation_utc,
    // last_access_utc, last_update_utc). History: visits (visit_date; visit_time), so a page visited
    // again stays with its new visits, its older ones removed. Downloads: Firefox's destination
    // annotation (dateAdded, lastModified) and download visit; Chromium's start_time, end_time and
    // last_access_time.
    std::optional<qint64> newerThanMicros;
};

// The cookie databases of a profile (whether they exist or not): Firefox's cookies.sqlite, Chromium's
// Network/Cookies (when Network is a real folder of the profile) and Cookies.
QStringList cookieStoreFiles(const BrowserProfile &profile);

struct StoreCounts
{
    qint64 cookies = 0, history = 0, downloads = 0;
    QMap<QString, qint64> keptSites; // cookies the keep-list's sites keep, by site
    // Stores that could not be read (locked, malformed, unreadable, a link), each "path: reason".
    // A store that does not exist is simply empty and not listed.
    QStringList skipped;
    qint64 total() const { return cookies + history + downloads; }
};

// cookies: rows of moz_cookies / cookies. history: pages visited (Firefox places referenced by
// non-download visits; Chromium urls referenced by visits). downloads: Firefox places carrying a
// downloads/destinationFileURI annotation; Chromium rows of downloads. In-use profiles are counted too
// (a browser that keeps its database locked makes that store skipped). Opens read-only: a count never
// changes a file.
StoreCounts countStores(const BrowserProfile &profile, const StoreRules &rules = {});

struct StoreCleanResult
{
    qint64 removed = 0; // what countStores (or countRecents) counted for the item and is now gone
    // "path: reason" for in-use profiles ("<profile>: in use (<inUseReason>)") and for unusable stores
    // (a link, locked, malformed, unreadable); nothing was changed there.
    QStringList skipped;
    QStringList errors;              // failures after a change was attempted (rolled back where possible)
    QMap<QString, qint64> keptSites; // cookies the keep-list's sites keep, by site
    qint64 newer =
        0; // rows written after the scan (StoreRules::newerThanMicros), left: cookies, pages, downloads
};

// Each removes exactly what countStores counts for its item. A profile in use is left alone and listed
// in skipped. History keeps bookmarked pages (counters reset) and download visits; downloads keep
// pages that still have visits or bookmarks.
StoreCleanResult cleanCookies(const BrowserProfile &p, const StoreRules &rules = {});
StoreCleanResult cleanHistory(const BrowserProfile &p, const StoreRules &rules = {});
StoreCleanResult cleanDownloads(const BrowserProfile &p, const StoreRules &rules = {});

} // namespace engine
