#include "AppDelegate.h"

void AppDelegate::getSystemMemory()
{
}

void AppDelegate::getSystemMemoryPercentage()
{
}

void AppDelegate::setSystemMemoryPercentage()
{
}

void AppDelegate::updateSystemMemoryPercentage()
{
}

void AppDelegate::getDriveUtilization()
{
}

void AppDelegate::systemMemory(QObject * /*sender*/)
{
}

void AppDelegate::driveUtilization(QObject * /*sender*/)
{
}

void AppDelegate::optimizeSystemMemory(QObject * /*sender*/)
{
}

