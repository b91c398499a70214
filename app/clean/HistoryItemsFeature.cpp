// SPDX-License-Identifier: GPL-3.0-or-later
#include "clean/HistoryItemsFeature.h"

#include "Pages.h"
#include "Widgets.h"
#include "clean/ItemRule.h"

#include <QAbstractButton>
#include <QStackedWidget>

// Keeps the four system history ticks and the select-all control in agreement. deselectClicks_ is
// the shared state: at 1 the next press unticks everything, at 0 it ticks what the counts allow. A
// change of a single tick resets it, so the control follows the ticks however they were changed.
HistoryItemsFeature::HistoryItemsFeature(Controls controls) : controls_(controls) {}

void HistoryItemsFeature::itemToggled()
{
    const Controls &c = controls_;
    // One tick is enough to offer deselecting; selecting is offered when all four are off.
    const bool anyOn = ui::isChecked(c.recApps) || ui::isChecked(c.recDocs) || ui::isChecked(c.recPlaces) ||
                       ui::isChecked(c.recServerList);
    ui::selectPage(c.selectAllTab, anyOn ? SelectAllTab::Deselect : SelectAllTab::Select);
    deselectClicks_ = anyOn ? 1 : 0;
}

void HistoryItemsFeature::selectOrDeselectAll(bool byUser)
{
    const Controls &c = controls_;
    // Setting 0 skips the deselect branch, so opening the page selects whatever the last press
    // did.
    if (!byUser)
        deselectClicks_ = 0;
    if (deselectClicks_ == 1) {
        ui::selectPage(c.selectAllTab, SelectAllTab::Select);
        for (QAbstractButton *b : {c.recApps, c.recDocs, c.recPlaces, c.recServerList})
            ui::setChecked(b, false);
        deselectClicks_ = 0;
        ui::setText(c.selectAllCaption, QT_TRANSLATE_NOOP("AppDelegate", "Select All"));
        ui::setEnabled(c.clean, false);
        return;
    }
    ui::selectPage(c.selectAllTab, SelectAllTab::Deselect);
    // A main item is ticked and enabled when its count leaves something to clean, otherwise
    // unticked and disabled.
    cleaning::applyItemRule(c.recAppsCount, c.recApps);
    cleaning::applyItemRule(c.recDocsCount, c.recDocs);
    // Places and servers are never ticked for the user: only cleared when there is nothing left.
    cleaning::itemHasSomethingToClean(c.recPlacesCount, c.recPlaces);
    cleaning::itemHasSomethingToClean(c.recServerListCount, c.recServerList);
    deselectClicks_ = 1;
    ui::setText(c.selectAllCaption, QT_TRANSLATE_NOOP("AppDelegate", "Deselect All"));
    ui::setEnabled(c.clean, true);
}
