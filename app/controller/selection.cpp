// SPDX-License-Identifier: GPL-3.0-or-later
// The one-click selection: bound to its feature, every operation a forward.
#include "AppDelegate.h"
#include "contract/ResultsStore.h"

#include "Categories.h"
#include "logic/StoredResults.h"
#include "window/Interface.h"
#include "widgets/Widgets.h"
#include "logic/ScanLogic.h"
#include "maintenance/Selection.h"

#include "ui_SettingsPage.h"

#include <QAbstractButton>
#include <QLabel>

void AppDelegate::setUpSelection()
{
    Selection::Controls controls;
    for (const CategoryInfo &c : categories()) {
        controls.boxes[c.index] = this->*c.checkBox;
        controls.checkKeys[c.index] = c.checkKey;
        controls.homeTicks[c.index] = this->*c.homeTick;
        controls.statuses[c.index] = this->*c.statusLabel;
        controls.tickImages[c.index] = this->*c.tickImage;
        controls.results[c.index] = this->*c.resultField;
    }
    controls.recentApps = recappscounttf;
    controls.recentDocs = recdocscounttf;
    controls.counts = {internetissuescountDoTAVItf, binarycuttercountDoTAVItf, extensionissuescountDoTAVItf,
                       syshistorycountDoTAVItf,     trashcountDoTAVItf,        appjunkfilescountDoTAVItf};
    controls.historyCount = syshistorysizeDoTAVItf;
    controls.trashCount = trashfilessizeDoTAVItf;
    controls.appJunkCount = appjunkfilessizeDoTAVItf;
    controls.trashAgeRule = interface().settingsForm().trashOlderThanDaysSpinBox;
    controls.settingsTabs = settingsTabView;
    controls.tabBoxes = {setBox1, setBox2, setBox3};
    Selection::Callbacks callbacks;
    callbacks.updateStore = [this](const std::function<void(platform::Dictionary &)> &change) {
        return updateResultsStore(change);
    };
    callbacks.storePath = [this] { return path; };
    callbacks.storedCount = [this](const QString &key) {
        return qint64(ui::integerValue(logic::stockText(session.savedStock, key)));
    };
    callbacks.takeOffTotal = [this](qint64 count) { session.totalissues = logic::reducedTotal(session.totalissues, count); };
    selection_ = std::make_unique<Selection>(controls, std::move(callbacks), session);
}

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
    const auto isYes = [&store](const QString &key) { return store && store->string(key) == key::yes; };

    // The switch looks, reads (to assistive tools) and is stored the same: on exactly when "OnOff" is "YES".
    showAutoMaintenanceSwitch(isYes(key::onOff));

    ui::setChecked(buttonToggleLoginItem, isYes(key::runAtStartUp));
    selection_->restore(store);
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
    if (selection_->followHomeTick(sender))
        refreshHomeTexts();
}
