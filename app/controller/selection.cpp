// SPDX-License-Identifier: GPL-3.0-or-later
// The one-click selection: every operation a forward to its feature; the home page's texts follow it.
#include "AppDelegate.h"
#include "contract/ResultsStore.h"

#include "maintenance/Selection.h"
#include "navigation/NavigationFeature.h"
#include "widgets/Widgets.h"

// Forwards the one-click selection to selection_ and keeps the switches and the home texts in step
// with it. The state goes out through storeOneClickSelection or, together with the two switches,
// addOneClickSettings, and saveStates brings it back from the results store. selection_,
// navigation_ and nextRun_ are used without a check, so they must be built first.
bool AppDelegate::storeOneClickSelection()
{
    return selection_->store();
}

bool AppDelegate::addOneClickSettings()
{
    using contract::store::yesNo;
    return selection_->storeWithSettings(
        {{contract::store::onOff, yesNo(ui::isChecked(onOfButton))},
         {contract::store::runAtStartUp, yesNo(ui::isChecked(buttonToggleLoginItem))}});
}

void AppDelegate::showSelectionStatus()
{
    selection_->showStatus();
}

void AppDelegate::saveStates()
{
    const std::optional<platform::Dictionary> store = readResultsStore();
    namespace key = contract::store;
    // Without a store this is false, so both switches come up off. The parameter hides the
    // namespace alias of the same name, but key::yes still finds the alias, as a name before :: is
    // looked up only among namespaces and types.
    const auto isYes = [&store](const QString &key) { return store && store->string(key) == key::yes; };

    // The switch looks, reads (to assistive tools) and is stored the same: on exactly when "OnOff" is "YES".
    showAutoMaintenanceSwitch(isYes(key::onOff));

    ui::setChecked(buttonToggleLoginItem, isYes(key::runAtStartUp));
    selection_->restore(store);
    // This follows the restore because NextRunSummary is given the category boxes.
    showNextRun();
}

int AppDelegate::trashAgeRuleDays() const
{
    return selection_->trashAgeDays();
}

void AppDelegate::checkValuesOfAllItems()
{
    selection_->checkValues();
}

void AppDelegate::checkBoxSelection()
{
    selection_->checkTicked();
}

bool AppDelegate::isNothingSelected()
{
    return selection_->nothingSelected();
}

void AppDelegate::resetOneClickTFs()
{
    selection_->resetCounts();
}

void AppDelegate::setAllImagesHidden()
{
    selection_->hideTickImages();
}

void AppDelegate::oneClickSettings(QObject * /*sender*/)
{
    selection_->showSettingsTab();
}

void AppDelegate::includeInFixIssues(QObject *sender)
{
    // The home texts are worked out again only when followHomeTick reports true.
    if (selection_->followHomeTick(sender))
        refreshHomeTexts();
}

void AppDelegate::refreshHomeTexts()
{
    checkValuesOfAllItems();
    checkBoxSelection();
    navigation_->showHomeTexts(session.scanPerformed);
}
