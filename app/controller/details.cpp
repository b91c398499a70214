// SPDX-License-Identifier: GPL-3.0-or-later
// The details lists, unit labels, freed line and never-clean page: the work is DetailsFeature's.
#include "AppDelegate.h"
#include "details/DetailsFeature.h"
#include "details/KeepListPage.h"

void AppDelegate::updateUnitLabels()
{
    details_->updateUnitLabels();
}

void AppDelegate::presentDetails()
{
    details_->present(path.isEmpty() ? platform::files::resultsStorePath() : path);
}

void AppDelegate::reportFreed()
{
    details_->reportFreed();
}

QString AppDelegate::freedText() const
{
    return details_->freedText();
}

void AppDelegate::neverCleanSettings(QObject *sender)
{
    // The general tab's colours first.
    generalSettings(sender);
    details_->showNeverClean();
}

void AppDelegate::addNeverCleanFolder(QObject * /*sender*/)
{
    details_->keepListPage()->choose(true);
}

void AppDelegate::addNeverCleanFile(QObject * /*sender*/)
{
    details_->keepListPage()->choose(false);
}

void AppDelegate::removeNeverClean(QObject * /*sender*/)
{
    details_->keepListPage()->removeSelected();
}

void AppDelegate::addKeepSignedInSite(QObject * /*sender*/)
{
    details_->keepListPage()->chooseSite();
}

void AppDelegate::removeKeepSignedInSite(QObject * /*sender*/)
{
    details_->keepListPage()->removeSelectedSites();
}
