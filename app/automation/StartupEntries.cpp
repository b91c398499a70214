// SPDX-License-Identifier: GPL-3.0-or-later
#include "automation/StartupEntries.h"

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
// Keeps the entries that start programs of the suite at login: launch agents for the two
// companions, and a login item for the front end. The agents are written from a label and an
// executable path, found through the suite bundle path callback. Login items are recognised by
// whether their resolved path lies inside the bundle, so searching and disabling don't depend on
// an entry's name. The removal of everything goes through both kinds, then resets the switch and
// the remembered login item state to match.
bool writeAgent(const QString &label, const QString &program)
{
    qInfo().noquote() << launchagents::plistPath(label);
    return launchagents::write(label, program);
}
} // namespace

StartupEntries::StartupEntries(Controls controls, Alert &alert, SuiteBundlePath suiteBundlePath,
                               QObject *parent)
    : QObject(parent), controls_(controls), alert_(alert), suiteBundlePath_(std::move(suiteBundlePath))
{
}

bool StartupEntries::createScheduleHelperAgent()
{
    return writeAgent(contract::scheduleHelperAgent,
                      bundle::executablePath(suiteBundlePath_(contract::scheduleHelper.bundle)));
}

void StartupEntries::createOnlineAgentAgent()
{
    writeAgent(contract::onlineAgentAgent,
               bundle::executablePath(suiteBundlePath_(contract::onlineAgent.bundle)));
}

// When the login items cannot be opened nothing is changed and the caller is not told.
// loginItemPresent_ is not touched here either; it keeps what findLoginItem or removeAll last set.
void StartupEntries::setLoginItem(bool on)
{
    auto list = LoginItems::open();
    if (!list)
        return;
    if (on)
        enableLoginItem(*list, bundle::mainBundlePath());
    else
        disableLoginItem(*list, bundle::mainBundlePath());
}

void StartupEntries::removeAll()
{
    QStringList removed;
    if (auto list = LoginItems::open()) {
        // This program's entries: its own name, and any other entry that starts this bundle.
        const QString own =
            list->folder() + QLatin1Char('/') + contract::frontEnd.name + QStringLiteral(".desktop");
        for (const LoginItems::Item &item : list->snapshot()) {
            // The file name also catches an entry of this name whose path no longer resolves into
            // the bundle. An entry is listed for the user only when remove reports success.
            if ((item.file == own || pathIsInsideBundle(item.resolvedPath, bundle::mainBundlePath())) &&
                list->remove(item))
                removed << item.file;
        }
    }
    // Runs even when the login items could not be opened, so the agents are still removed.
    for (const QString &label : {QString(contract::scheduleHelperAgent), QString(contract::onlineAgentAgent)})
        removed += launchagents::remove(label);
    // The switch follows, so the next Apply or start does not write the login item again.
    controls_.loginItemSwitch->setChecked(false);
    loginItemPresent_ = false;

    if (removed.isEmpty()) {
        alert_.runModal(tr("No Start-up Entries"), tr("Kalu TAVI has no start-up entries to remove."),
                        {tr("OK")});
        return;
    }
    alert_.runModal(tr("Start-up Entries Removed"),
                    tr("Removed:\n%1\n\nYour data and settings were kept. The companions' entries are "
                       "written again the next time Kalu TAVI starts.")
                        .arg(removed.join(QLatin1Char('\n'))),
                    {tr("OK")});
}

// If the list cannot be opened, the flag keeps its earlier value, which is false at construction.
void StartupEntries::findLoginItem()
{
    if (auto list = LoginItems::open())
        loginItemPresent_ = loginItemExists(*list, bundle::mainBundlePath());
}

// The entry starts the executable inside the bundle, which is what lets loginItemExists and
// disableLoginItem find it again by path.
void StartupEntries::enableLoginItem(LoginItems &list, const QString &bundle)
{
    // The entry ("Kalu TAVI.desktop") and its display name are the front end's bundle name.
    list.insertLast(contract::frontEnd.name, bundle::executablePath(bundle), contract::frontEnd.name);
}

void StartupEntries::disableLoginItem(LoginItems &list, const QString &bundle)
{
    // Only items of this bundle: a program whose path merely begins with the same text is not ours.
    for (const LoginItems::Item &item : list.snapshot()) {
        if (pathIsInsideBundle(item.resolvedPath, bundle))
            list.remove(item);
    }
}

bool StartupEntries::loginItemExists(const LoginItems &list, const QString &bundle)
{
    for (const LoginItems::Item &item : list.snapshot()) {
        if (pathIsInsideBundle(item.resolvedPath, bundle))
            return true;
    }
    return false;
}
