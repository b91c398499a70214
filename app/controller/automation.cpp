#include "AppDelegate.h"

void AppDelegate::generalSettings(QObject * /*sender*/)
{
}

void AppDelegate::autoMaintenanceSettings(QObject * /*sender*/)
{
}

void AppDelegate::autoMaintenanceClickHere(QObject * /*sender*/)
{
}

void AppDelegate::onOffAutoMaintenance(QObject * /*sender*/)
{
}

void AppDelegate::startAutoMaintenanceWhenIdle(QObject * /*sender*/)
{
}

void AppDelegate::onScheduleMaintenance(QObject * /*sender*/)
{
}

void AppDelegate::setOnScheduleDaily(QObject * /*sender*/)
{
}

void AppDelegate::setOnScheduleRunOnce(QObject * /*sender*/)
{
}

void AppDelegate::setOnScheduleWeekly(QObject * /*sender*/)
{
}

void AppDelegate::applySettings(QObject * /*sender*/)
{
}

void AppDelegate::createPlistFileForSchedule()
{
}

void AppDelegate::test()
{
}

void AppDelegate::checkForScheduledHelperPlistValue()
{
}

void AppDelegate::checkForScanningOnline()
{
}

void AppDelegate::allPopupsVisibilty()
{
}

void AppDelegate::closeAllPopUpWindow()
{
}

void AppDelegate::closeOnlineStartedPopUp(QObject * /*sender*/)
{
}

void AppDelegate::closeOnlineCompletedPopUp(QObject * /*sender*/)
{
}

void AppDelegate::closeAutoStartedPopUp(QObject * /*sender*/)
{
}

void AppDelegate::closeAutoCompletedPopUp(QObject * /*sender*/)
{
}

void AppDelegate::mouseEntered(int /*trackerId*/)
{
}

void AppDelegate::mouseExited(int /*trackerId*/)
{
}

void AppDelegate::MBoxHover()
{
}

void AppDelegate::MBoxNormal()
{
}

void AppDelegate::faceBookLikeOnPopUp(QObject * /*sender*/)
{
}

void AppDelegate::cloudLoginOnPopUp(QObject * /*sender*/)
{
}

void AppDelegate::updateCloudEvery(QObject * /*sender*/)
{
}

