// SPDX-License-Identifier: GPL-3.0-or-later
// The companions' launch agents and the front end's own login item.
#include "AppDelegate.h"

#include "contract/Identifiers.h"
#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/LaunchAgents.h"
#include "platform/LoginItems.h"

#include <QAbstractButton>
#include <QDebug>
#include <QStringList>

using namespace platform;

namespace {
bool writeAgent(const QString &label, const QString &program)
{
    qInfo().noquote() << launchagents::plistPath(label);
    return launchagents::write(label, program);
}
} // namespace

bool AppDelegate::createLaunchedAgentForScheduleHelper()
{
    return writeAgent(contract::scheduleHelperAgent,
                      bundle::executablePath(suiteBundlePath(contract::scheduleHelper.bundle)));
}

void AppDelegate::createLaunchedAgentForOnlineCommunication()
{
    writeAgent(contract::onlineAgentAgent,
               bundle::executablePath(suiteBundlePath(contract::onlineAgent.bundle)));
}

void AppDelegate::toggleLoginItem(QObject *sender)
{
    auto list = LoginItems::open();
    if (!list)
        return;
    auto *box = qobject_cast<QAbstractButton *>(sender);
    if (box && box->isChecked())
        enableLoginItemWithLoginItemsReferenceForPath(*list, bundle::mainBundlePath());
    else
        disableLoginItemWithLoginItemsReferenceForPath(*list, bundle::mainBundlePath());
}

void AppDelegate::removeStartUpEntries(QObject * /*sender*/)
{
    QStringList removed;
    if (auto list = LoginItems::open()) {
        // This program's entries: its own name, and any other entry that starts this bundle.
        const QString own =
            list->folder() + QLatin1Char('/') + contract::frontEnd.name + QStringLiteral(".desktop");
        for (const LoginItems::Item &item : list->snapshot()) {
            if ((item.file == own || pathIsInsideBundle(item.resolvedPath, bundle::mainBundlePath())) &&
                list->remove(item))
                removed << item.file;
        }
    }
    for (const QString &label : {QString(contract::scheduleHelperAgent), QString(contract::onlineAgentAgent)})
        removed += launchagents::remove(label);
    // The switch follows, so the next Apply or start does not write the login item again.
    buttonToggleLoginItem->setChecked(false);
    setbuttonToggleLoginItem = false;

    if (removed.isEmpty()) {
        services_.alert.runModal(tr("No Start-up Entries"),
                                 tr("Kalu TAVI has no start-up entries to remove."), {tr("OK")});
        return;
    }
    services_.alert.runModal(
        tr("Start-up Entries Removed"),
        tr("Removed:\n%1\n\nYour data and settings were kept. The companions' entries are "
           "written again the next time Kalu TAVI starts.")
            .arg(removed.join(QLatin1Char('\n'))),
        {tr("OK")});
}

void AppDelegate::enableStartUpLaunch()
{
    toggleLoginItem(buttonToggleLoginItem);
}

void AppDelegate::enableLoginItemWithLoginItemsReferenceForPath(LoginItems &list, const QString &bundle)
{
    // The entry ("Kalu TAVI.desktop") and its display name are the front end's bundle name.
    list.insertLast(contract::frontEnd.name, bundle::executablePath(bundle), contract::frontEnd.name);
}

void AppDelegate::disableLoginItemWithLoginItemsReferenceForPath(LoginItems &list, const QString &bundle)
{
    // Only items of this bundle: a program whose path merely begins with the same text is not ours.
    for (const LoginItems::Item &item : list.snapshot()) {
        if (pathIsInsideBundle(item.resolvedPath, bundle))
            list.remove(item);
    }
}

bool AppDelegate::loginItemExistsWithLoginItemReferenceForPath(const LoginItems &list, const QString &bundle)
{
    for (const LoginItems::Item &item : list.snapshot()) {
        if (pathIsInsideBundle(item.resolvedPath, bundle))
            return true;
    }
    return false;
}
