// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Files in the data directory ($XDG_DATA_HOME/Kalu Software/Kalu TAVI) that more than one program reads or
// writes, and the keys of the two online files.

#include <QLatin1String>

namespace contract::files {

inline constexpr QLatin1String resultsStore{"plist.plist"};
// Its existence stops a running application-junk clean.
inline constexpr QLatin1String cancelAppJunk{"Cancel.txt"};
// Left by the schedule helper when a saved schedule comes due.
inline constexpr QLatin1String autoScheduleFlag{"autoSchedule.dat"};
// Left by the online agent when the online account asks for a run.
inline constexpr QLatin1String onlineFlag{"doTaviOnOnline.dat"};
// The saved schedule the schedule helper watches.
inline constexpr QLatin1String schedule{"shedule.plist"};
inline constexpr QLatin1String infoTransactional{"infoTransactional.plist"};
inline constexpr QLatin1String infoMaster{"infoMaster.plist"};
// What the engine found at its last scan and did at its last clean, location by location (JSON).
inline constexpr QLatin1String scanDetails{"scanDetails.json"};
inline constexpr QLatin1String cleanDetails{"cleanDetails.json"};
// Advisory lock beside a file that two programs change: "<file>.lock".
inline constexpr QLatin1String lockSuffix{".lock"};
// The schedule helper's own record of the schedule it saw and the last slot it ran.
inline constexpr QLatin1String scheduleHelperRecord{"scheduleHelperLastRun.plist"};

namespace keys {
inline constexpr QLatin1String soi{"SOI"}; // infoTransactional: the account poll interval in minutes
inline constexpr QLatin1String ocs{"OCS"}; // infoTransactional: how the last online run ended
inline constexpr QLatin1String uid{"UID"}; // infoMaster
inline constexpr QLatin1String did{"DID"}; // infoMaster
} // namespace keys

} // namespace contract::files

// Words of the details files that readers act on.
namespace contract::details {
// The note of a location that the keep-list keeps out of the clean.
inline constexpr QLatin1String keptNote{"kept (keep-list)"};
// In "keepList": why nothing is cleaned while the keep-list is as it is (it cannot be read, or a line of it
// cannot be understood), said of the list ("is a FIFO, not a regular file"); absent when it can be used.
inline constexpr QLatin1String keepListUnusable{"unusable"};
// In an item: "kept", what it left on purpose, each entry {reason, count} and, by reason, "site" or "days";
// "keptCount" adds them up. None of it is in the item's count.
inline constexpr QLatin1String kept{"kept"};
inline constexpr QLatin1String keptCount{"keptCount"};
// Cookies of a site the keep-list keeps ("site:" lines), with "site".
inline constexpr QLatin1String keptSite{"site"};
// Trash items trashed less than "days" days ago, under the age rule of automatic runs.
inline constexpr QLatin1String keptRecentlyTrashed{"trashedRecently"};
// Trash items without a readable deletion date, under the same rule (with its "days").
inline constexpr QLatin1String keptUndated{"noDeletionDate"};
// Entries written or changed after the scan the clean follows: left for the next scan.
inline constexpr QLatin1String keptNewerThanScan{"newerThanScan"};
// At the top of the files: when the scan began (scanDetails.json), when the scan a clean followed began
// (cleanDetails.json), as "<seconds>.<nanoseconds>" since the epoch: a request can carry it back.
inline constexpr QLatin1String scanStarted{"scanStarted"};
// At the top of cleanDetails.json (scanDetails.json too when it applied): the trash's age rule in days,
// when there was one, and whether the run was automatic.
inline constexpr QLatin1String olderThanDays{"olderThanDays"};
inline constexpr QLatin1String automatic{"automatic"};
} // namespace contract::details

// Files in the maker's folder of the configuration home ($XDG_CONFIG_HOME/Kalu Software).
namespace contract::config {
inline constexpr QLatin1String makerFolder{"Kalu Software"};
// Paths the user keeps out of every clean: one absolute path a line, "~/" allowed, "#" comments.
inline constexpr QLatin1String keepList{"keep-list"};
} // namespace contract::config
