// SPDX-License-Identifier: GPL-3.0-or-later
// The scan: the work is ScanFeature's; here are its forwards.
#include "AppDelegate.h"
#include "scan/ScanFeature.h"

// Passes the controller's scan operations on to scan_ and adds no checks or state of its own.
// Three completion handlers become partCompleted with the part they stand for, and seven text
// methods become showStep with a fixed number. Since scan_ is used without a check, it must be
// built before any of these can be called.
void AppDelegate::scanIssues()
{
    scan_->start();
}

void AppDelegate::launchPCInScanningMode()
{
    scan_->sendRequest();
}

void AppDelegate::scanCompletedNotification(const platform::Notification &notification)
{
    scan_->completed(notification);
}

// Only the arrival counts: the notification's content is dropped, and the handler itself tells
// which part has finished.
void AppDelegate::systemScanCompletedNotification(const platform::Notification & /*notification*/)
{
    scan_->partCompleted(ScanFeature::Part::System);
}

void AppDelegate::browserScanCompletedNotification(const platform::Notification & /*notification*/)
{
    scan_->partCompleted(ScanFeature::Part::Browser);
}

void AppDelegate::recentScanCompletedNotification(const platform::Notification & /*notification*/)
{
    scan_->partCompleted(ScanFeature::Part::Recents);
}

// The sender is ignored in both skip methods; they differ in that this one reaches skipOnPage and
// the next skipRun.
void AppDelegate::skip2(QObject * /*sender*/)
{
    scan_->skipOnPage();
}

void AppDelegate::skip(QObject * /*sender*/)
{
    scan_->skipRun();
}

void AppDelegate::scanSkipPressed()
{
    scan_->skipPressed();
}

void AppDelegate::invalidateTimers()
{
    scan_->stopTimers();
}

void AppDelegate::changeScanTexts()
{
    scan_->startTexts();
}

// The step numbers run from 1 here to 7 in FinishTxt, so a changed step order has to be followed
// in each of these methods.
void AppDelegate::changeJunkInternetTxt()
{
    scan_->showStep(1);
}

void AppDelegate::changeInternetSysTxt()
{
    scan_->showStep(2);
}

void AppDelegate::changeSysTrashtxt()
{
    scan_->showStep(3);
}

void AppDelegate::changeTrashAppJunkTxt()
{
    scan_->showStep(4);
}

void AppDelegate::changeAppJunkBinTxt()
{
    scan_->showStep(5);
}

void AppDelegate::changeBinaryExtTxt()
{
    scan_->showStep(6);
}

void AppDelegate::FinishTxt()
{
    scan_->showStep(7);
}

void AppDelegate::getBrowserJunkValue()
{
    scan_->presentResults();
}

void AppDelegate::setValuesWhenScanSkipped()
{
    scan_->presentSkipped();
}

quint64 AppDelegate::getTotalIssues()
{
    return scan_->totalIssues();
}

void AppDelegate::presentStoredResults()
{
    scan_->presentStored();
}

void AppDelegate::storeShownResults()
{
    scan_->storeShown();
}
