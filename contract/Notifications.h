// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The notifications the front end and the engine exchange on the notification channel: each is a name and an
// object, and every post carries the fixed user info.

#include <QLatin1String>
#include <QString>
#include <QVariantMap>

#include <array>

namespace contract {

struct Message
{
    QLatin1String name;
    QLatin1String object;
};

namespace names {
inline constexpr QLatin1String scan{"Scan Notification"}; // the request and the three part completions
inline constexpr QLatin1String allScanCompleted{"All Scan Completed Notification"};
inline constexpr QLatin1String scanSkipped{"Scan Skipped Notification"};
inline constexpr QLatin1String plugin{"Plugin Notification"}; // the fix-issues run and its group completions
inline constexpr QLatin1String doTAVICancel{"Do TAVI Cancel Notification"};
inline constexpr QLatin1String junkClean{"Junk Clean Notification"};
inline constexpr QLatin1String trashClean{"Trash Clean Notification"};
inline constexpr QLatin1String appJunkClean{"App Junk Clean Notification"};
inline constexpr QLatin1String appJunkCleanCancelled{"App Junk Clean Cancelled"};
inline constexpr QLatin1String cacheClean{"Internet CacheClean Notification"};
inline constexpr QLatin1String cookiesClean{"Internet CookiesClean Notification"};
inline constexpr QLatin1String historyClean{"Internet HistoryClean Notification"};
inline constexpr QLatin1String downloadsClean{"Internet DownloadsClean Notification"};
inline constexpr QLatin1String recentAppsClean{"Recent Apps Clean Notification"};
inline constexpr QLatin1String recentDocsClean{"Recent Docs Clean Notification"};
inline constexpr QLatin1String recentPlacesClean{"Recent Places Clean Notification"};
inline constexpr QLatin1String recentServerListClean{"Recent Server List Clean Notification"};
} // namespace names

// The object of every request but the scan skip and the fix-issues cancel.
inline constexpr QLatin1String requestObject{"com.test.net"};

namespace requests {
inline constexpr Message scan{names::scan, requestObject};
inline constexpr Message scanSkipped{names::scanSkipped, QLatin1String("ScanSkipped")};
inline constexpr Message fixIssues{names::plugin, requestObject};
inline constexpr Message fixIssuesCancel{names::doTAVICancel, QLatin1String("DoTAVIFixingCancelled")};
inline constexpr Message junkClean{names::junkClean, requestObject};
inline constexpr Message trashClean{names::trashClean, requestObject};
inline constexpr Message appJunkClean{names::appJunkClean, requestObject};
inline constexpr Message cacheClean{names::cacheClean, requestObject};
inline constexpr Message cookiesClean{names::cookiesClean, requestObject};
inline constexpr Message historyClean{names::historyClean, requestObject};
inline constexpr Message downloadsClean{names::downloadsClean, requestObject};
inline constexpr Message recentAppsClean{names::recentAppsClean, requestObject};
inline constexpr Message recentDocsClean{names::recentDocsClean, requestObject};
inline constexpr Message recentPlacesClean{names::recentPlacesClean, requestObject};
inline constexpr Message recentServerListClean{names::recentServerListClean, requestObject};
} // namespace requests

namespace completions {
inline constexpr Message systemScan{names::scan, QLatin1String("SystemScanCompleted")};
inline constexpr Message browserScan{names::scan, QLatin1String("BrowserScanCompleted")};
inline constexpr Message recentsScan{names::scan, QLatin1String("RecentsScanCompleted")};
inline constexpr Message allScan{names::allScanCompleted, QLatin1String("AllScanCompleted")};
inline constexpr Message systemClean{names::plugin, QLatin1String("SystemCleanCompleted")};
inline constexpr Message browserClean{names::plugin, QLatin1String("BrowserCleanCompleted")};
inline constexpr Message recentsClean{names::plugin, QLatin1String("RecentsCleanCompleted")};
inline constexpr Message junkClean{names::junkClean, QLatin1String("JunkCleanCompleted")};
inline constexpr Message trashClean{names::trashClean, QLatin1String("TrashCleanCompleted")};
inline constexpr Message appJunkClean{names::appJunkClean, QLatin1String("AppJunkCleanCompleted")};
inline constexpr Message appJunkCleanCancelled{names::appJunkCleanCancelled,
                                               QLatin1String("AppJunkCleanCancelled")};
inline constexpr Message cacheClean{names::cacheClean, QLatin1String("CacheCleanCompleted")};
inline constexpr Message cookiesClean{names::cookiesClean, QLatin1String("CookiesCleanCompleted")};
inline constexpr Message historyClean{names::historyClean, QLatin1String("HistoryCleanCompleted")};
inline constexpr Message downloadsClean{names::downloadsClean, QLatin1String("DownloadsCleanCompleted")};
inline constexpr Message recAppsClean{names::recentAppsClean, QLatin1String("RecAppsCleanCompleted")};
inline constexpr Message recDocsClean{names::recentDocsClean, QLatin1String("RecDocsCleanCompleted")};
inline constexpr Message recPlacesClean{names::recentPlacesClean, QLatin1String("RecPlacesCleanCompleted")};
inline constexpr Message recServerListClean{names::recentServerListClean,
                                            QLatin1String("RecServerListCleanCompleted")};
} // namespace completions

// The requests the engine answers with exactly one completion.
struct SingleClean
{
    Message request;
    Message completion;
};
namespace cleans {
inline constexpr SingleClean junk{requests::junkClean, completions::junkClean};
inline constexpr SingleClean trash{requests::trashClean, completions::trashClean};
inline constexpr SingleClean appJunk{requests::appJunkClean, completions::appJunkClean};
inline constexpr SingleClean cache{requests::cacheClean, completions::cacheClean};
inline constexpr SingleClean cookies{requests::cookiesClean, completions::cookiesClean};
inline constexpr SingleClean history{requests::historyClean, completions::historyClean};
inline constexpr SingleClean downloads{requests::downloadsClean, completions::downloadsClean};
inline constexpr SingleClean recentApps{requests::recentAppsClean, completions::recAppsClean};
inline constexpr SingleClean recentDocs{requests::recentDocsClean, completions::recDocsClean};
inline constexpr SingleClean recentPlaces{requests::recentPlacesClean, completions::recPlacesClean};
inline constexpr SingleClean recentServerList{requests::recentServerListClean,
                                              completions::recServerListClean};
} // namespace cleans
// Application junk may also end in completions::appJunkCleanCancelled.
inline constexpr std::array<SingleClean, 11> singleCleans{
    cleans::junk,       cleans::trash,        cleans::appJunk,         cleans::cache,
    cleans::cookies,    cleans::history,      cleans::downloads,       cleans::recentApps,
    cleans::recentDocs, cleans::recentPlaces, cleans::recentServerList};

// While a clean runs the engine tells how far it is, at most a few times a second: the name of the request it
// is answering, the item it is cleaning (the item names of the details files: "junk", "trash", "appjunk",
// "cache", "cookies", "history", "downloads", "recentapps", "recentdocs", "recentplaces", "recentservers")
// and how many of that item's entries are done, as decimal text, beside the fixed user info. It is no answer:
// every request still gets its completions, in their order.
namespace progress {
inline constexpr Message clean{QLatin1String("Clean Progress Notification"), QLatin1String("CleanProgress")};
inline constexpr QLatin1String request{"request"};
inline constexpr QLatin1String item{"item"};
inline constexpr QLatin1String done{"done"};
} // namespace progress
// A key the engine adds to the user info of its all-scans completion when the results store could not be
// written: its value says why. The window then shows no new scan.
inline constexpr QLatin1String resultsNotSavedKey{"resultsNotSaved"};

// What a request may carry beside the fixed user info, all values text. A request without them is what it
// always was: a run the user started, the whole trash, a clean that follows the engine's last scan.
namespace requestKeys {
// "YES": an automatic run (scheduled, or asked for by the online account), on "Scan Notification" and
// "Plugin Notification". Its work runs at idle I/O and the lowest CPU priority and pauses while the disks
// are busy; any other value, or none, is a run the user started, at normal priority.
inline constexpr QLatin1String automatic{"automatic"};
// Decimal days: a scan counts, and a clean empties, only the trash items trashed more than that many days
// ago (by their deletion date; an item without a readable date stays). "0" or none: the whole trash.
inline constexpr QLatin1String olderThanDays{"olderThanDays"};
// On a clean request: when the scan the user saw began, as scanDetails.json gives it under "scanStarted"
// ("<seconds>.<nanoseconds>" since the epoch). The clean removes nothing written or changed after it. Without
// it a clean follows the engine's own last scan (none after the engine restarted: everything found goes).
inline constexpr QLatin1String scanStarted{"scanStarted"};
} // namespace requestKeys

// The user info of every request and every answer.
inline QVariantMap fixedUserInfo()
{
    return {{QStringLiteral("name"), QStringLiteral("John Doe")},
            {QStringLiteral("phone"), QStringLiteral("22222222222")},
            {QStringLiteral("address"), QStringLiteral("Dummy address")}};
}

} // namespace contract
