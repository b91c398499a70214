/*
 * Defines the messages exchanged with the engine as constants, so that other code refers to them
 * by identifier and not by text. A request is a notification name with an object; an observation
 * adds a handler name and a function that passes the arriving notification to an AppDelegate. A
 * completion mostly reuses the name of the request it belongs to, and the object tells the two
 * apart. Two lists at the end gather the constants for code that walks them.
 */
#include "Protocol.h"

#include "AppDelegate.h"

namespace protocol {

// These constants are const at namespace scope, which makes them private to this file unless
// declared extern before. One that is used elsewhere, as Categories.cpp uses the group
// completions, therefore needs its declaration in Protocol.h.
const Request scan{"Scan Notification", kRequestObject};
// Here and in doTAVICancel the object names the event itself; the other requests carry the common
// kRequestObject.
const Request scanSkipped{"Scan Skipped Notification", "ScanSkipped"};
const Request plugin{"Plugin Notification", kRequestObject};
const Request doTAVICancel{"Do TAVI Cancel Notification", "DoTAVIFixingCancelled"};
const Request junkClean{"Junk Clean Notification", kRequestObject};
const Request trashClean{"Trash Clean Notification", kRequestObject};
const Request appJunkClean{"App Junk Clean Notification", kRequestObject};
const Request internetCacheClean{"Internet CacheClean Notification", kRequestObject};
const Request internetCookiesClean{"Internet CookiesClean Notification", kRequestObject};
const Request internetHistoryClean{"Internet HistoryClean Notification", kRequestObject};
const Request internetDownloadsClean{"Internet DownloadsClean Notification", kRequestObject};
const Request recentAppsClean{"Recent Apps Clean Notification", kRequestObject};
const Request recentDocsClean{"Recent Docs Clean Notification", kRequestObject};
const Request recentPlacesClean{"Recent Places Clean Notification", kRequestObject};
const Request recentServerListClean{"Recent Server List Clean Notification", kRequestObject};

// Makes a lambda without captures: it holds no controller, but gets one with each call. The
// constants can thus be built before any AppDelegate exists. The macro does not produce the
// handler name, so that string has to be changed by hand together with the method.
#define HANDLER(method) [](AppDelegate &a, const platform::Notification &n) { a.method(n); }

// Has a name of its own, unlike the three scan completions below, which share theirs with the scan
// request.
const Observation allScanCompleted{"All Scan Completed Notification", "AllScanCompleted",
                                   "scanCompletedNotification:", HANDLER(scanCompletedNotification)};
// Name and object count together: "Scan Notification" stands for the request with kRequestObject
// and for three different completions, told apart by "SystemScanCompleted", "BrowserScanCompleted"
// and "RecentsScanCompleted". Matching on the name alone would mix them up.
const Observation systemScanCompleted{
    "Scan Notification", "SystemScanCompleted",
    "systemScanCompletedNotification:", HANDLER(systemScanCompletedNotification)};
const Observation browserScanCompleted{
    "Scan Notification", "BrowserScanCompleted",
    "browserScanCompletedNotification:", HANDLER(browserScanCompletedNotification)};
const Observation recentsScanCompleted{
    "Scan Notification", "RecentsScanCompleted",
    "recentScanCompletedNotification:", HANDLER(recentScanCompletedNotification)};
// The three completions under the plugin request's name are the groups of the categories table.
// This one serves junk files, system history and trash together, so its arrival does not single
// out one category; the browser group serves internet issues and the recents group application
// junk.
const Observation systemCleanCompleted{
    "Plugin Notification", "SystemCleanCompleted",
    "systemCleanCompletedNotification:", HANDLER(systemCleanCompletedNotification)};
const Observation browserCleanCompleted{
    "Plugin Notification", "BrowserCleanCompleted",
    "browserCleanCompletedNotification:", HANDLER(browserCleanCompletedNotification)};
const Observation recentsCleanCompleted{
    "Plugin Notification", "RecentsCleanCompleted",
    "recentsCleanCompletedNotification:", HANDLER(recentsCleanCompletedNotification)};
// From here on a completion belongs to a single clean request, not to a group: this one pairs with
// junkClean through the equal name, so a change to either text has to be made in both.
const Observation junkCleanCompleted{
    "Junk Clean Notification", "JunkCleanCompleted",
    "junkCleanCompletedNotification:", HANDLER(junkCleanCompletedNotification)};
const Observation trashCleanCompleted{
    "Trash Clean Notification", "TrashCleanCompleted",
    "trashCleanCompletedNotification:", HANDLER(trashCleanCompletedNotification)};
const Observation appJunkCleanCompleted{
    "App Junk Clean Notification", "AppJunkCleanCompleted",
    "appJunkCleanCompletedNotification:", HANDLER(appJunkCleanCompletedNotification)};
// Written out because HANDLER passes the notification on and cancelAppJunkClean() takes no
// argument. Its handler name has no trailing colon for the same reason. The notification name,
// too, matches none of the requests above.
const Observation appJunkCleanCancelled{
    "App Junk Clean Cancelled", "AppJunkCleanCancelled", "cancelAppJunkClean",
    [](AppDelegate &a, const platform::Notification &) { a.cancelAppJunkClean(); }};
// The four internet cleans each have their own name, so their completions can arrive in any order
// and still reach the right method.
const Observation cacheCleanCompleted{
    "Internet CacheClean Notification", "CacheCleanCompleted",
    "internetCacheCleanCompletedNotification:", HANDLER(internetCacheCleanCompletedNotification)};
const Observation cookiesCleanCompleted{
    "Internet CookiesClean Notification", "CookiesCleanCompleted",
    "internetCookiesCleanCompletedNotification:", HANDLER(internetCookiesCleanCompletedNotification)};
const Observation historyCleanCompleted{
    "Internet HistoryClean Notification", "HistoryCleanCompleted",
    "internetHistoryCleanCompletedNotification:", HANDLER(internetHistoryCleanCompletedNotification)};
const Observation downloadsCleanCompleted{
    "Internet DownloadsClean Notification", "DownloadsCleanCompleted",
    "internetDownloadsCleanCompletedNotification:", HANDLER(internetDownloadsCleanCompletedNotification)};
// The object and the method shorten "Recent" to "Rec", but the name keeps the full word, as in
// recentAppsClean. The same holds for the three that follow.
const Observation recAppsCleanCompleted{
    "Recent Apps Clean Notification", "RecAppsCleanCompleted",
    "recAppsCleanCompletedNotification:", HANDLER(recAppsCleanCompletedNotification)};
const Observation recDocsCleanCompleted{
    "Recent Docs Clean Notification", "RecDocsCleanCompleted",
    "recDocsCleanCompletedNotification:", HANDLER(recDocsCleanCompletedNotification)};
const Observation recPlacesCleanCompleted{
    "Recent Places Clean Notification", "RecPlacesCleanCompleted",
    "recPlacesCleanCompletedNotification:", HANDLER(recPlacesCleanCompletedNotification)};
const Observation recServerListCleanCompleted{
    "Recent Server List Clean Notification", "RecServerListCleanCompleted",
    "recServerListCleanCompletedNotification:", HANDLER(recServerListCleanCompletedNotification)};
#undef HANDLER

// The list is kept by hand: a new request must be added here as well, or code that walks the list
// will not see it. It holds addresses, so an entry is the very constant defined above and can be
// compared by pointer.
const QList<const Request *> &requests()
{
    static const QList<const Request *> all{&scan,
                                            &scanSkipped,
                                            &plugin,
                                            &doTAVICancel,
                                            &junkClean,
                                            &trashClean,
                                            &appJunkClean,
                                            &internetCacheClean,
                                            &internetCookiesClean,
                                            &internetHistoryClean,
                                            &internetDownloadsClean,
                                            &recentAppsClean,
                                            &recentDocsClean,
                                            &recentPlacesClean,
                                            &recentServerListClean};
    return all;
}

const QList<const Observation *> &observations()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // A new observation needs its entry here too; the definition alone does not put it in the
    // list.
    static const QList<const Observation *> all{
        &allScanCompleted,      &systemScanCompleted,     &browserScanCompleted,       &recentsScanCompleted,
        &systemCleanCompleted,  &browserCleanCompleted,   &recentsCleanCompleted,      &junkCleanCompleted,
        &trashCleanCompleted,   &appJunkCleanCompleted,   &appJunkCleanCancelled,      &cacheCleanCompleted,
        &cookiesCleanCompleted, &historyCleanCompleted,   &downloadsCleanCompleted,    &recAppsCleanCompleted,
        &recDocsCleanCompleted, &recPlacesCleanCompleted, &recServerListCleanCompleted};
    return all;
}

} // namespace protocol
