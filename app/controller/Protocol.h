// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The engine protocol as data: every request the window posts and every completion it observes.

#include <QList>

class AppDelegate;
namespace platform {
struct Notification;
}

namespace protocol {

struct Request
{
    const char *name;
    const char *object;
};

struct Observation
{
    const char *name;
    const char *object;
    const char *handler; // the handler's name, which identifies the observation
    void (*deliver)(AppDelegate &, const platform::Notification &);
};

extern const Request scan, scanSkipped, plugin, doTAVICancel, junkClean, trashClean, appJunkClean,
    internetCacheClean, internetCookiesClean, internetHistoryClean, internetDownloadsClean, recentAppsClean,
    recentDocsClean, recentPlacesClean, recentServerListClean;

extern const Observation allScanCompleted, systemScanCompleted, browserScanCompleted, recentsScanCompleted,
    systemCleanCompleted, browserCleanCompleted, recentsCleanCompleted, junkCleanCompleted,
    trashCleanCompleted, appJunkCleanCompleted, appJunkCleanCancelled, cacheCleanCompleted,
    cookiesCleanCompleted, historyCleanCompleted, downloadsCleanCompleted, recAppsCleanCompleted,
    recDocsCleanCompleted, recPlacesCleanCompleted, recServerListCleanCompleted;

const QList<const Request *> &requests();
const QList<const Observation *> &observations();

} // namespace protocol
