// SPDX-License-Identifier: GPL-3.0-or-later
// The one-click run and the recommendations page: every operation a forward to their features.
#include "AppDelegate.h"
#include "controller/Protocol.h"
#include "maintenance/FixIssuesRun.h"
#include "maintenance/RecommendationsPage.h"
#include <QDebug>

// --- Fix-issues run ---

void AppDelegate::doTAVIMaintenance(QObject * /*sender*/)
{
    fixIssuesRun_->request();
}

void AppDelegate::fixIssues()
{
    fixIssuesRun_->fix();
}

// Of the two cancel actions only this one hands its sender on, so what a caller passes can matter
// to stop. doTAVIMaintenanceCancel2 ignores its sender.
void AppDelegate::doTAVIMaintenanceCancel(QObject *sender)
{
    fixIssuesRun_->stop(sender);
}

void AppDelegate::doTAVIMaintenanceCancel2(QObject * /*sender*/)
{
    fixIssuesRun_->tellEngine();
}

// One-click maintenance begins with a scan and does not enter the fix-issues run itself; that is
// done through doTAVIMaintenance and fixIssues.
void AppDelegate::oneClickMaintenance(QObject * /*sender*/)
{
    scanIssues();
}

void AppDelegate::oneClickFromAllTools(QObject *sender)
{
    // The overlay goes first: closed after scanIssues, it would also take away any overlay page
    // the scan had opened.
    closeTab(sender);
    scanIssues();
}

// The notification's content is ignored here and in the next two handlers. Which group was cleaned
// is known only from which handler ran, so each must stay registered for the notification whose
// constant it passes to groupCleaned.
void AppDelegate::systemCleanCompletedNotification(const platform::Notification & /*notification*/)
{
    fixIssuesRun_->groupCleaned(protocol::systemCleanCompleted);
}

void AppDelegate::browserCleanCompletedNotification(const platform::Notification & /*notification*/)
{
    fixIssuesRun_->groupCleaned(protocol::browserCleanCompleted);
}

void AppDelegate::recentsCleanCompletedNotification(const platform::Notification & /*notification*/)
{
    fixIssuesRun_->groupCleaned(protocol::recentsCleanCompleted);
}

// --- Enhancement recommendations ---

void AppDelegate::enhancementReccommendations(QObject * /*sender*/)
{
    recommendations_->open();
}

void AppDelegate::hideORUnhideERBoxes()
{
    recommendations_->showBoxes();
}

void AppDelegate::nameRecommendationButtons()
{
    recommendations_->nameEntries();
}

// The cleaning entries from here to cleanExtensionsFromER share one way in, enter, and differ only
// in the category they pass.
void AppDelegate::cleanJunkFromER(QObject * /*sender*/)
{
    qInfo().noquote() << "ER";
    recommendations_->enter(JunkFiles);
}

void AppDelegate::cleanBrowserFromER(QObject * /*sender*/)
{
    recommendations_->enter(InternetIssues);
}

void AppDelegate::cleanSystemHistoryFromER(QObject * /*sender*/)
{
    recommendations_->enter(SystemHistory);
}

void AppDelegate::cleanTrashFromER(QObject * /*sender*/)
{
    recommendations_->enter(TrashFiles);
}

void AppDelegate::cleanAppJunkFromER(QObject * /*sender*/)
{
    recommendations_->enter(ApplicationJunk);
}

void AppDelegate::cleanBinaryCutterFromER(QObject * /*sender*/)
{
    recommendations_->enter(BinaryCutter);
}

void AppDelegate::cleanExtensionsFromER(QObject * /*sender*/)
{
    recommendations_->enter(ExtensionIssues);
}

// This and optimizeSystemMemoryFromER go round the recommendations page and call the delegate's
// own actions. Those get nullptr as the sender, so they must not rely on one.
void AppDelegate::manageFromER(QObject * /*sender*/)
{
    driveUtilization(nullptr);
}

void AppDelegate::optimizeSystemMemoryFromER(QObject * /*sender*/)
{
    systemMemory(nullptr);
}
