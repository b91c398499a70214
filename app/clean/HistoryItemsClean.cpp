// SPDX-License-Identifier: GPL-3.0-or-later
#include "clean/HistoryItemsClean.h"

#include "window/Pages.h"
#include "Session.h"
#include "widgets/Widgets.h"
#include "clean/ItemRule.h"
#include "contract/ResultsStore.h"

#include <QAbstractButton>
#include <QLabel>
#include <QStackedWidget>

#include <utility>

using namespace cleaning;

// Runs the system history page from opening to the last answer. Opening sets the ticks from the
// item counts; starting posts one request for each ticked item, counts it in itemsAwaited_ and
// closes the page at once. The answers therefore arrive later, and each takes its item's count off
// the total kept in the session and shown on the home page. deselectClicks_ decides what the next
// press of the select-all control does, and both the ticks and that control update it.
HistoryItemsClean::HistoryItemsClean(Controls controls, Hooks hooks, Session &session)
    : c_(controls), hooks_(std::move(hooks)), session_(session)
{
}

void HistoryItemsClean::open()
{
    // Only the two main items matter here, and their counts come from the results store, not from
    // the labels.
    if (hooks_.stockText(contract::store::recAppsCount) == QLatin1String("0") &&
        hooks_.stockText(contract::store::recDocsCount) == QLatin1String("0"))
        ui::setHidden(c_.selectAllTab, true);
    // Runs before the check below, so ticks and counts are brought up to date even when the page
    // does not open.
    selectOrDeselectAll(false);
    if (hasNothingToDo(c_.result))
        return;
    ui::setImage(c_.image, QStringLiteral("PC History_90x90.png"));
    hooks_.page.openPage(SystemHistory);
    hooks_.page.positionOverlay();
}

void HistoryItemsClean::start()
{
    // Only the main items start a clean; places and servers go along when ticked.
    if (ui::integerValue(ui::text(count(Item::RecentApps))) +
            ui::integerValue(ui::text(count(Item::RecentDocs))) ==
        0)
        return;
    // Any one tick is enough at this point: with a main count above 0, places ticked alone is
    // still posted.
    if (!ui::isChecked(tick(Item::RecentApps)) && !ui::isChecked(tick(Item::RecentDocs)) &&
        !ui::isChecked(tick(Item::RecentPlaces)) && !ui::isChecked(tick(Item::RecentServers)))
        return;
    ui::setText(c_.working, QT_TRANSLATE_NOOP("AppDelegate", "Cleaning.. "));
    ui::setText(c_.progress, QT_TRANSLATE_NOOP("AppDelegate", "Please Wait.."));
    ui::setImage(c_.image, QStringLiteral("Animation.gif"));
    ui::setAnimates(c_.image, true);
    ui::setText(c_.label, QT_TRANSLATE_NOOP("AppDelegate", "Cancel"));
    // The ticks are read one by one while posting, and post() raises the awaited count for each
    // request sent.
    for (const Item item : {Item::RecentApps, Item::RecentDocs, Item::RecentPlaces, Item::RecentServers}) {
        if (ui::isChecked(tick(item)))
            post(item);
    }
    hooks_.page.closePage();
}

void HistoryItemsClean::post(Item item)
{
    // The observation is held and the count raised before the request goes out, so that an early
    // answer finds both in place.
    hooks_.holdCompletion(item);
    ++itemsAwaited_;
    hooks_.post(item);
}

void HistoryItemsClean::itemCleaned(Item item)
{
    QLabel *countField = count(item);
    // After abandon() the count is 0, so a late answer still updates the labels below but neither
    // takes the count under zero nor ends the wait again.
    if (itemsAwaited_ > 0 && --itemsAwaited_ == 0)
        hooks_.endWait();
    int &left = session_.systemHistoryLeft;
    // The item's number has to be read before its label is overwritten with "Cleaned" below. With
    // 12 left and a label of "5", 7 remain. The subtraction is done in 64 bits, so it cannot
    // overflow before the result is narrowed.
    left = logic::saturatedCount(qint64(left) - ui::integerValue(ui::text(countField)));
    ui::setText(c_.result, QString::number(left));
    ui::setTextColor(countField, ui::cleanGreen());
    ui::setText(countField, QT_TRANSLATE_NOOP("AppDelegate", "Cleaned"));
    hooks_.page.cleaned();
    if (left == 0)
        ui::setHidden(c_.homeImage, false);
}

void HistoryItemsClean::itemToggled()
{
    const bool anyOn = ui::isChecked(tick(Item::RecentApps)) || ui::isChecked(tick(Item::RecentDocs)) ||
                       ui::isChecked(tick(Item::RecentPlaces)) || ui::isChecked(tick(Item::RecentServers));
    ui::selectPage(c_.selectAllTab, anyOn ? SelectAllTab::Deselect : SelectAllTab::Select);
    // Kept in step with the tab page chosen above, so the next press does what the control offers.
    deselectClicks_ = anyOn ? 1 : 0;
}

void HistoryItemsClean::selectOrDeselectAll(bool byUser)
{
    if (!byUser)
        deselectClicks_ = 0;
    // Presses alternate: opening the page leaves the value at 1, the first press unticks
    // everything and sets 0, and the next one ticks again and sets 1.
    if (deselectClicks_ == 1) {
        ui::selectPage(c_.selectAllTab, SelectAllTab::Select);
        for (QAbstractButton *b : c_.ticks)
            ui::setChecked(b, false);
        deselectClicks_ = 0;
        ui::setText(c_.selectAllCaption, QT_TRANSLATE_NOOP("AppDelegate", "Select All"));
        ui::setEnabled(c_.clean, false);
        return;
    }
    ui::selectPage(c_.selectAllTab, SelectAllTab::Deselect);
    applyItemRule(count(Item::RecentApps), tick(Item::RecentApps));
    applyItemRule(count(Item::RecentDocs), tick(Item::RecentDocs));
    // Places and servers are never ticked for the user: only cleared when there is nothing left.
    itemHasSomethingToClean(count(Item::RecentPlaces), tick(Item::RecentPlaces));
    // The returned value is not needed; the call is made for its effect of unticking an empty item
    // and turning "Cleaned" back into "0".
    itemHasSomethingToClean(count(Item::RecentServers), tick(Item::RecentServers));
    deselectClicks_ = 1;
    ui::setText(c_.selectAllCaption, QT_TRANSLATE_NOOP("AppDelegate", "Deselect All"));
    ui::setEnabled(c_.clean, true);
}
