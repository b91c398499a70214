// SPDX-License-Identifier: GPL-3.0-or-later
// The one-click selection: its boxes, their stored copy, the status labels and the two predicates.
#include "AppDelegate.h"
#include "contract/ResultsStore.h"

#include "Categories.h"
#include "CleanSupport.h"
#include "Interface.h"
#include "Widgets.h"
#include "logic/ScanLogic.h"
#include "maintenance/Selection.h"

#include "ui_SettingsPage.h"

#include <QAbstractButton>
#include <QDebug>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QSpinBox>
#include <QStackedWidget>

#include <algorithm>

using ui::isChecked;
using ui::setChecked;

void AppDelegate::setUpSelection()
{
    Selection::Controls controls;
    for (const CategoryInfo &c : categories()) {
        controls.boxes[c.index] = this->*c.checkBox;
        controls.statuses[c.index] = this->*c.statusLabel;
        controls.tickImages[c.index] = this->*c.tickImage;
        controls.results[c.index] = this->*c.resultField;
    }
    controls.recentApps = recappscounttf;
    controls.recentDocs = recdocscounttf;
    controls.counts = {internetissuescountDoTAVItf, binarycuttercountDoTAVItf, extensionissuescountDoTAVItf,
                       syshistorycountDoTAVItf,     trashcountDoTAVItf,        appjunkfilescountDoTAVItf};
    selection_ = std::make_unique<Selection>(controls, session);
}

bool AppDelegate::addOneClickSettings()
{
    using contract::store::yesNo;
    QList<QPair<QString, QString>> keys{
        {contract::store::onOff, yesNo(isChecked(onOfButton))},
        {contract::store::runAtStartUp, yesNo(isChecked(buttonToggleLoginItem))},
        {contract::store::trashOlderThanDays, QString::number(trashAgeRuleDays())}};

    // What a ticked category takes off the total.
    const auto stockCount = [this](const QString &key) {
        return qint64(ui::integerValue(cleaning::stockText(session.savedStock, key)));
    };
    const auto fieldCount = [](QLabel *field) { return qint64(ui::integerValue(ui::text(field))); };
    const std::pair<Category, qint64> cleanables[] = {
        {JunkFiles, stockCount(contract::store::junkFilesCount)},
        {InternetIssues, fieldCount(InternetIssuestf)},
        {SystemHistory, fieldCount(syshistorysizeDoTAVItf)},
        {TrashFiles, fieldCount(trashfilessizeDoTAVItf)},
        {ApplicationJunk, fieldCount(appjunkfilessizeDoTAVItf)},
    };
    for (const auto &[index, count] : cleanables) {
        if (isChecked(this->*categories()[index].checkBox))
            session.totalissues = logic::reducedTotal(session.totalissues, count);
    }
    for (const CategoryInfo &c : categories())
        keys.append({c.checkKey, yesNo(isChecked(this->*c.checkBox))});
    showSelectionStatus();

    return updateResultsStore([&keys](platform::Dictionary &store) {
        for (const auto &[key, value] : keys)
            store.set(key, value);
    });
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

    setChecked(buttonToggleLoginItem, isYes(key::runAtStartUp));
    for (const CategoryInfo &c : categories())
        setChecked(this->*c.checkBox, isYes(c.checkKey));
    // Not stored yet: the page's own default stays.
    bool isDays = false;
    const int days = store ? store->string(key::trashOlderThanDays).trimmed().toInt(&isDays) : 0;
    QSpinBox *rule = interface().settingsForm().trashOlderThanDaysSpinBox;
    if (isDays)
        rule->setValue(std::clamp(days, rule->minimum(), rule->maximum()));
    showNextRun();
}

int AppDelegate::trashAgeRuleDays() const
{
    return interface_.settingsForm().trashOlderThanDaysSpinBox->value();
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
    const QColor dark = QColor::fromRgbF(0.074509f, 0.3764705f, 0.5607843f);
    const QColor light = QColor::fromRgbF(0.062745098f, 0.537254901f, 0.83529411f);
    ui::setFillColor(setBox1, dark);
    ui::setFillColor(setBox3, dark);
    ui::setFillColor(setBox2, light);
    ui::selectPage(settingsTabView, SettingsTab::OneClick);
}

void AppDelegate::includeInFixIssues(QObject *sender)
{
    for (const CategoryInfo &c : categories()) {
        QAbstractButton *tick = this->*c.homeTick;
        if (tick != sender)
            continue;
        setChecked(this->*c.checkBox, tick->isChecked());
        // Stored as Apply stores it; a store that holds no results yet gets it with the scan's.
        if (!storeOneClickSelection())
            qInfo().noquote() << "One-click selection kept in the window until it can be stored in" << path;
        refreshHomeTexts();
        return;
    }
}
