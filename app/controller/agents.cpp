// SPDX-License-Identifier: GPL-3.0-or-later
// The companions' launch agents and the front end's own login item: forwards to StartupEntries.
#include "AppDelegate.h"

#include "automation/StartupEntries.h"

#include <QAbstractButton>

// Hands the launch agent and login item work to startupEntries_, adding only the reading of a
// button's state. Both ways of setting the login item meet in toggleLoginItem, while the three
// helpers that take a list call static functions and need no startupEntries_.
bool AppDelegate::createLaunchedAgentForScheduleHelper()
{
    return startupEntries_->createScheduleHelperAgent();
}

void AppDelegate::createLaunchedAgentForOnlineCommunication()
{
    startupEntries_->createOnlineAgentAgent();
}

void AppDelegate::toggleLoginItem(QObject *sender)
{
    auto *box = qobject_cast<QAbstractButton *>(sender);
    // A null sender, or one that is not a button, counts as unchecked, so the login item is then
    // set to off.
    startupEntries_->setLoginItem(box && box->isChecked());
}

void AppDelegate::removeStartUpEntries(QObject * /*sender*/)
{
    startupEntries_->removeAll();
}

void AppDelegate::enableStartUpLaunch()
{
    // Passes the button itself as the sender, so its present check state decides the outcome.
    toggleLoginItem(buttonToggleLoginItem);
}

void AppDelegate::enableLoginItemWithLoginItemsReferenceForPath(platform::LoginItems &list,
                                                                const QString &bundle)
{
    StartupEntries::enableLoginItem(list, bundle);
}

void AppDelegate::disableLoginItemWithLoginItemsReferenceForPath(platform::LoginItems &list,
                                                                 const QString &bundle)
{
    StartupEntries::disableLoginItem(list, bundle);
}

bool AppDelegate::loginItemExistsWithLoginItemReferenceForPath(const platform::LoginItems &list,
                                                               const QString &bundle)
{
    return StartupEntries::loginItemExists(list, bundle);
}
