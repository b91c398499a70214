// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/Selection.h"

#include "Session.h"
#include "Widgets.h"
#include "logic/ScanLogic.h"

#include <QAbstractButton>
#include <QLabel>

Selection::Selection(const Controls &controls, Session &session) : controls_(controls), session_(session) {}

bool Selection::ticked(Category category) const
{
    return ui::isChecked(controls_.boxes[category]);
}

namespace {
logic::SelectionView selectionView(const Selection::Controls &c)
{
    logic::SelectionView v;
    for (int i = 0; i < CategoryCount; ++i) {
        v.results[i] = ui::text(c.results[i]);
        v.ticked[i] = ui::isChecked(c.boxes[i]);
    }
    v.recApps = ui::text(c.recentApps);
    v.recDocs = ui::text(c.recentDocs);
    return v;
}
} // namespace

void Selection::showStatus()
{
    for (int c = 0; c < CategoryCount; ++c) {
        const bool on = ui::isChecked(controls_.boxes[c]);
        QLabel *status = controls_.statuses[c];
        // Binary cutter and extension issues have nothing the engine cleans.
        if (c != BinaryCutter && c != ExtensionIssues) {
            ui::setText(status, on ? QT_TRANSLATE_NOOP("AppDelegate", "To Be Cleaned")
                                   : QT_TRANSLATE_NOOP("AppDelegate", "Not Selected"));
            ui::setTextColor(status, ui::issueRed());
            continue;
        }
        ui::setText(status, on ? QT_TRANSLATE_NOOP("AppDelegate", "No Items To Clean")
                               : QT_TRANSLATE_NOOP("AppDelegate", "Not Selected"));
        if (!on && c == BinaryCutter)
            ui::setTextColor(status, ui::issueRed());
    }
}

void Selection::checkValues()
{
    session_.allValuesZeroOrSkipped = logic::allValuesZeroOrSkipped(selectionView(controls_));
}

void Selection::checkTicked()
{
    session_.allValuesZeroOrSkippedWithCB = logic::allValuesZeroOrSkippedWithCB(selectionView(controls_));
}

bool Selection::nothingSelected()
{
    session_.nothingSelected = logic::nothingSelected(selectionView(controls_).ticked);
    return session_.nothingSelected;
}

void Selection::resetCounts()
{
    for (QLabel *label : controls_.counts) {
        ui::setTextColor(label, ui::issueRed());
        ui::setText(label, QT_TRANSLATE_NOOP("AppDelegate", "To Be Cleaned"));
    }
}

void Selection::hideTickImages()
{
    for (QLabel *image : controls_.tickImages)
        ui::setHidden(image, true);
}
