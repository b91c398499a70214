// SPDX-License-Identifier: GPL-3.0-or-later
// Settings page, the maintenance schedule, the two trigger polls and the pop-ups of automatic runs: the
// work is automation/'s; here are its forwards.
#include "AppDelegate.h"
#include "automation/AgentFiles.h"
#include "automation/AutomaticRuns.h"
#include "automation/PopUps.h"
#include "automation/SettingsFeature.h"

#include "platform/Files.h"
#include "platform/Workspace.h"

#include <QUrl>
#include <QWidget>

// --- Settings page ---

void AppDelegate::generalSettings(QObject * /*sender*/)
{
    // settingsPage_ is used without a null test here and in the handlers below, so it has to exist
    // before a control can reach them.
    settingsPage_->showGeneralTab();
}

void AppDelegate::autoMaintenanceSettings(QObject * /*sender*/)
{
    settingsPage_->showAutoMaintenanceTab();
}

void AppDelegate::autoMaintenanceClickHere(QObject *sender)
{
    // Shares the handler of the tab's own control, so both ways of reaching the tab stay alike.
    autoMaintenanceSettings(sender);
}

void AppDelegate::onOffAutoMaintenance(QObject * /*sender*/)
{
    // No state is passed, so the settings page works out the new one itself;
    // showAutoMaintenanceSwitch is given the state by its caller.
    settingsPage_->toggleAutoMaintenance();
}

void AppDelegate::showAutoMaintenanceSwitch(bool on)
{
    settingsPage_->showSwitch(on);
}

void AppDelegate::startAutoMaintenanceWhenIdle(QObject * /*sender*/)
{
    settingsPage_->chooseWhenIdle();
}

void AppDelegate::onScheduleMaintenance(QObject * /*sender*/)
{
    settingsPage_->chooseOnSchedule();
}

void AppDelegate::setOnScheduleDaily(QObject * /*sender*/)
{
    settingsPage_->chooseDaily();
}

void AppDelegate::setOnScheduleRunOnce(QObject * /*sender*/)
{
    settingsPage_->chooseRunOnce();
}

void AppDelegate::setOnScheduleWeekly(QObject * /*sender*/)
{
    settingsPage_->chooseWeekly();
}

void AppDelegate::mergeDateValues()
{
    settingsPage_->mergeDateValues();
}

QString AppDelegate::getToday()
{
    return settingsPage_->today();
}

void AppDelegate::createPlistFileForSchedule()
{
    settingsPage_->createScheduleFile();
}

void AppDelegate::applySettings(QObject *sender)
{
    // Unlike the choices above, the sender is passed on, so a caller's choice of sender can matter
    // to the settings page.
    settingsPage_->apply(sender);
}

void AppDelegate::updateCloudEvery(QObject * /*sender*/)
{
    settingsPage_->storeCloudInterval();
}

// --- Automatic runs ---

void AppDelegate::test()
{
    // Goes straight to the start of an automatic run; neither of the two flags polled below is
    // looked at here.
    automaticRuns_->start();
}

void AppDelegate::checkForScheduledHelperPlistValue()
{
    // One of two separate polls: this one and checkForScanningOnline each look at their own flag,
    // so calling one does not cover the other.
    automaticRuns_->checkScheduledFlag();
}

void AppDelegate::checkForScanningOnline()
{
    automaticRuns_->checkOnlineFlag();
}

void AppDelegate::reportAutomaticRunEnd(const QString &countText, const QString &failure)
{
    automaticRuns_->reportEnd(countText, failure);
}

bool AppDelegate::storeTransactionalValue(const QString &key, const QString &value)
{
    // A free function does the work, so this needs no feature object; its bool goes back to the
    // caller unchanged.
    return agentfiles::storeTransactionalValue(key, value);
}

// --- Pop-ups ---

void AppDelegate::trackPopUpPointer()
{
    popUps->trackPointer();
}

void AppDelegate::forgetPopUpPointer()
{
    popUps->forgetPointer();
}

void AppDelegate::presentRunOutcome(QWidget *popUp, QLabel *countField, const QString &countText,
                                    const QString &failure)
{
    popUps->presentRunOutcome(popUp, countField, countText, failure);
}

void AppDelegate::allPopupsVisibilty()
{
    popUps->hideUnlessPointed();
}

void AppDelegate::closeAllPopUpWindow()
{
    popUps->closeAll();
}

void AppDelegate::closeOnlineStartedPopUp(QObject * /*sender*/)
{
    // Hides this one window directly instead of going through popUps. A hidden widget is not
    // destroyed, so the same pop-up can be shown again.
    popUpOnlineStarted->hide();
}

void AppDelegate::closeOnlineCompletedPopUp(QObject * /*sender*/)
{
    popUpOnlineCompleted->hide();
}

void AppDelegate::closeAutoStartedPopUp(QObject * /*sender*/)
{
    popUpAutoScheduleStarted->hide();
}

void AppDelegate::closeAutoCompletedPopUp(QObject * /*sender*/)
{
    popUpAutoScheduleCompleted->hide();
}

void AppDelegate::mouseEntered(int trackerId)
{
    // The tracker's id goes along on entering but is dropped in mouseExited, so popUps learns that
    // the pointer left but not which area it left.
    popUps->pointerEntered(trackerId);
}

void AppDelegate::mouseExited(int /*trackerId*/)
{
    popUps->pointerLeft();
}

void AppDelegate::MBoxHover()
{
    popUps->mainBoxHover();
}

void AppDelegate::MBoxNormal()
{
    popUps->mainBoxNormal();
}

// The pop-ups' links lead to the addresses of the link files and the account page.
void AppDelegate::faceBookLikeOnPopUp(QObject * /*sender*/)
{
    // With no address stored the click does nothing. Strict parsing turns malformed text into an
    // invalid QUrl instead of repairing it.
    if (!session.Facebookstring.isEmpty())
        services_.workspace.openUrl(QUrl(session.Facebookstring, QUrl::StrictMode));
}

void AppDelegate::cloudLoginOnPopUp(QObject * /*sender*/)
{
    const QString base = cloudLoginBase();
    const QUrl url(accountLink(base), QUrl::StrictMode);
    // The scheme is tested as well because QUrl accepts relative references: "account/login"
    // parses as valid but has an empty scheme, so it is not opened. The base has its own test
    // since the link has already been built from it by now, and an empty base must open nothing
    // whatever that link looks like.
    if (!base.isEmpty() && url.isValid() && !url.scheme().isEmpty())
        services_.workspace.openUrl(url);
}

QString AppDelegate::cloudLoginBase() const
{
    return agentfiles::cloudLoginBase();
}
