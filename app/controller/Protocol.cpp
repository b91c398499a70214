// SPDX-License-Identifier: GPL-3.0-or-later
#include "controller/Protocol.h"

#include "AppDelegate.h"

namespace protocol {

namespace {
// Turns a contract message into the pair of C strings that Request holds. Only the pointers are
// taken, so the contract's text must live as long as the request made from it, which for the
// constants below is the whole run.
constexpr Request request(const contract::Message &m)
{
    return {m.name.latin1(), m.object.latin1()};
}
} // namespace

// Other files can link to these constants only because Protocol.h declares them extern; a const at
// namespace scope is otherwise private to its file. A new request therefore needs the declaration
// there, a definition here and an entry in requests().
const Request scan = request(contract::requests::scan);
const Request scanSkipped = request(contract::requests::scanSkipped);
// The local name differs from the contract's: plugin carries the fixIssues message, and
// doTAVICancel below carries its cancel.
const Request plugin = request(contract::requests::fixIssues);
const Request doTAVICancel = request(contract::requests::fixIssuesCancel);
const Request junkClean = request(contract::requests::junkClean);
const Request trashClean = request(contract::requests::trashClean);
const Request appJunkClean = request(contract::requests::appJunkClean);
// Internet issues have one request for each of four items, and each item has its own completion
// further down.
const Request internetCacheClean = request(contract::requests::cacheClean);
const Request internetCookiesClean = request(contract::requests::cookiesClean);
const Request internetHistoryClean = request(contract::requests::historyClean);
const Request internetDownloadsClean = request(contract::requests::downloadsClean);
const Request recentAppsClean = request(contract::requests::recentAppsClean);
const Request recentDocsClean = request(contract::requests::recentDocsClean);
const Request recentPlacesClean = request(contract::requests::recentPlacesClean);
const Request recentServerListClean = request(contract::requests::recentServerListClean);

// One argument fills two fields, so the name and the object come from the same contract message.
// The argument is written without contract::, which the macro adds.
#define NAME_AND_OBJECT(m) contract::m.name.latin1(), contract::m.object.latin1()
// The lambda captures nothing, which lets it convert to the plain function pointer in
// Observation::deliver. The compiler checks the method named here but not the handler string
// beside it, so the two have to be changed together.
#define HANDLER(method) [](AppDelegate &a, const platform::Notification &n) { a.method(n); }

// The colon that ends the handler string marks a handler taking one argument, in the style of
// Objective-C selectors.
const Observation allScanCompleted{NAME_AND_OBJECT(completions::allScan),
                                   "scanCompletedNotification:", HANDLER(scanCompletedNotification)};
const Observation systemScanCompleted{
    NAME_AND_OBJECT(completions::systemScan),
    "systemScanCompletedNotification:", HANDLER(systemScanCompletedNotification)};
const Observation browserScanCompleted{
    NAME_AND_OBJECT(completions::browserScan),
    "browserScanCompletedNotification:", HANDLER(browserScanCompletedNotification)};
const Observation recentsScanCompleted{
    NAME_AND_OBJECT(completions::recentsScan),
    "recentScanCompletedNotification:", HANDLER(recentScanCompletedNotification)};
// A group completion of fix-issues: the category table gives it to junk files, system history and
// trash alike. A clean made from a single page has its own completion, such as junkCleanCompleted.
const Observation systemCleanCompleted{
    NAME_AND_OBJECT(completions::systemClean),
    "systemCleanCompletedNotification:", HANDLER(systemCleanCompletedNotification)};
const Observation browserCleanCompleted{
    NAME_AND_OBJECT(completions::browserClean),
    "browserCleanCompletedNotification:", HANDLER(browserCleanCompletedNotification)};
// In the category table this group completion belongs to application junk, although the name does
// not say so.
const Observation recentsCleanCompleted{
    NAME_AND_OBJECT(completions::recentsClean),
    "recentsCleanCompletedNotification:", HANDLER(recentsCleanCompletedNotification)};
const Observation junkCleanCompleted{
    NAME_AND_OBJECT(completions::junkClean),
    "junkCleanCompletedNotification:", HANDLER(junkCleanCompletedNotification)};
const Observation trashCleanCompleted{
    NAME_AND_OBJECT(completions::trashClean),
    "trashCleanCompletedNotification:", HANDLER(trashCleanCompletedNotification)};
const Observation appJunkCleanCompleted{
    NAME_AND_OBJECT(completions::appJunkClean),
    "appJunkCleanCompletedNotification:", HANDLER(appJunkCleanCompletedNotification)};
// Written out instead of using HANDLER because cancelAppJunkClean takes no argument; its handler
// string has no colon for the same reason.
const Observation appJunkCleanCancelled{
    NAME_AND_OBJECT(completions::appJunkCleanCancelled), "cancelAppJunkClean",
    [](AppDelegate &a, const platform::Notification &) { a.cancelAppJunkClean(); }};
const Observation cacheCleanCompleted{
    NAME_AND_OBJECT(completions::cacheClean),
    "internetCacheCleanCompletedNotification:", HANDLER(internetCacheCleanCompletedNotification)};
const Observation cookiesCleanCompleted{
    NAME_AND_OBJECT(completions::cookiesClean),
    "internetCookiesCleanCompletedNotification:", HANDLER(internetCookiesCleanCompletedNotification)};
const Observation historyCleanCompleted{
    NAME_AND_OBJECT(completions::historyClean),
    "internetHistoryCleanCompletedNotification:", HANDLER(internetHistoryCleanCompletedNotification)};
const Observation downloadsCleanCompleted{
    NAME_AND_OBJECT(completions::downloadsClean),
    "internetDownloadsCleanCompletedNotification:", HANDLER(internetDownloadsCleanCompletedNotification)};
const Observation recAppsCleanCompleted{
    NAME_AND_OBJECT(completions::recAppsClean),
    "recAppsCleanCompletedNotification:", HANDLER(recAppsCleanCompletedNotification)};
const Observation recDocsCleanCompleted{
    NAME_AND_OBJECT(completions::recDocsClean),
    "recDocsCleanCompletedNotification:", HANDLER(recDocsCleanCompletedNotification)};
const Observation recPlacesCleanCompleted{
    NAME_AND_OBJECT(completions::recPlacesClean),
    "recPlacesCleanCompletedNotification:", HANDLER(recPlacesCleanCompletedNotification)};
const Observation recServerListCleanCompleted{
    NAME_AND_OBJECT(completions::recServerListClean),
    "recServerListCleanCompletedNotification:", HANDLER(recServerListCleanCompletedNotification)};
#undef HANDLER
#undef NAME_AND_OBJECT

const QList<const Request *> &requests()
{
    // The entries are addresses of the constants above, so one can be compared with &scan by
    // pointer. Nothing checks that the list is complete: a request left out can still be used by
    // name but is missed by code that walks the list.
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
    // A new observation has to be added here by hand as well as defined above, or code walking the
    // list passes it over.
    static const QList<const Observation *> all{
        &allScanCompleted,      &systemScanCompleted,     &browserScanCompleted,       &recentsScanCompleted,
        &systemCleanCompleted,  &browserCleanCompleted,   &recentsCleanCompleted,      &junkCleanCompleted,
        &trashCleanCompleted,   &appJunkCleanCompleted,   &appJunkCleanCancelled,      &cacheCleanCompleted,
        &cookiesCleanCompleted, &historyCleanCompleted,   &downloadsCleanCompleted,    &recAppsCleanCompleted,
        &recDocsCleanCompleted, &recPlacesCleanCompleted, &recServerListCleanCompleted};
    return all;
}

} // namespace protocol
