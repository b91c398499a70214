// SPDX-License-Identifier: GPL-3.0-or-later
#include "clean/InternetIssuesClean.h"

#include "window/Pages.h"
#include "Session.h"
#include "widgets/Widgets.h"
#include "clean/ItemRule.h"
#include "contract/Notifications.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QStackedWidget>

#include <utility>

using namespace cleaning;

namespace {

// Cleans the browser items picked on the internet issues page, one request per item. Opening sets
// the ticks from the counts, and starting announces the progress, then posts the ticked items
// while itemsToClean_ counts them. Each answer lowers that count and the session's total, and the
// last awaited one restores the start control and closes the page. Releasing sets the count to
// zero early, after which answers still correct the totals but no longer touch the page. The
// numeric value of an item indexes the ticks, the counts and the progress names.
constexpr InternetIssuesClean::Item kItems[] = {
    InternetIssuesClean::Item::Cache, InternetIssuesClean::Item::Cookies, InternetIssuesClean::Item::History,
    InternetIssuesClean::Item::Downloads};

} // namespace

InternetIssuesClean::InternetIssuesClean(Controls controls, Hooks hooks, Session &session)
    : c_(controls), hooks_(std::move(hooks)), session_(session)
{
}

void InternetIssuesClean::open()
{
    // Selecting comes first, so a "Cleaned" count goes back to "0" even when the page stays
    // closed.
    selectOrDeselectAll(false);
    if (hasNothingToDo(c_.result))
        return;
    ui::setImage(c_.image, QStringLiteral("Internet Issues_90x90.png"));
    hooks_.page.openPage(InternetIssues);
    hooks_.page.positionOverlay();
}

void InternetIssuesClean::start()
{
    // A second press during a clean would post the same items again and reset the count of awaited
    // answers.
    if (itemsToClean_ > 0)
        return; // already cleaning
    const auto ticked = [this](Item item) { return ui::isChecked(c_.ticks[int(item)]); };
    if (!ticked(Item::Cache) && !ticked(Item::Cookies) && !ticked(Item::History) && !ticked(Item::Downloads))
        return;
    ui::setImage(c_.image, QStringLiteral("Animation.gif"));
    ui::setAnimates(c_.image, true);
    ui::setText(c_.working, QT_TRANSLATE_NOOP("AppDelegate", "Cleaning..."));
    ui::setText(c_.progress, QT_TRANSLATE_NOOP("AppDelegate", "Please Wait..."));
    ui::setText(c_.label, QT_TRANSLATE_NOOP("AppDelegate", "Cancel"));
    showCleanRunning(c_.start, true);
    // Every request goes out before any completion can be handled, so the count is complete by then.
    itemsToClean_ = 0;
    {
        // Indexed by the value of Item, so the rows must stay in the order cache, cookies,
        // history, downloads.
        const std::pair<contract::SingleClean, const char *> progressItems[] = {
            {contract::cleans::cache, "cache"},
            {contract::cleans::cookies, "cookies"},
            {contract::cleans::history, "history"},
            {contract::cleans::downloads, "downloads"},
        };
        // Both lists hold the ticked items alone and run in parallel: with cookies and downloads
        // ticked, items is "cookies", "downloads" and requests holds their two request names.
        QStringList requests, items;
        for (const Item item : kItems) {
            if (ticked(item)) {
                const auto &[exchange, name] = progressItems[int(item)];
                requests << exchange.request.name;
                items << QString::fromLatin1(name);
            }
        }
        // The progress is set up before the first request is posted, so it is ready when the
        // engine begins.
        hooks_.page.beginProgress(c_.bar, requests, items);
    }
    for (const Item item : kItems) {
        if (ticked(item)) {
            // Raised before the post, so the request is already counted when it goes out.
            ++itemsToClean_;
            post(item);
        }
    }
}

void InternetIssuesClean::post(Item item)
{
    hooks_.post(item);
}

void InternetIssuesClean::itemCleaned(Item item)
{
    QLabel *countField = c_.counts[int(item)];
    // A clean whose control was released (a new scan, the page closed) still updates the counts.
    const bool awaited = itemsToClean_ > 0;
    if (awaited)
        --itemsToClean_;
    int &left = session_.internetIssuesLeft;
    // Reads the label before it becomes "Cleaned" below: with 30 left and a cookies count of "12",
    // 18 remain.
    left = logic::saturatedCount(qint64(left) - ui::integerValue(ui::text(countField)));
    ui::setText(c_.result, QString::number(left));
    ui::setTextColor(countField, ui::cleanGreen());
    ui::setText(countField, QT_TRANSLATE_NOOP("AppDelegate", "Cleaned"));
    hooks_.page.cleaned();
    // The done mark appears and the recommendation goes once the whole total reaches 0, not when
    // the ticked items are done.
    if (left == 0) {
        ui::setHidden(c_.homeImage, false);
        ui::setHidden(c_.recommendation, true);
    }
    // Testing the count alone would not do: it is also 0 for an answer that comes after release(),
    // which would then close a page that may be open for something else.
    if (awaited && itemsToClean_ == 0) {
        hooks_.endWait();
        showCleanRunning(c_.start, false);
        hooks_.page.closePage();
        ui::setText(c_.label, QT_TRANSLATE_NOOP("AppDelegate", "Clean"));
    }
}

void InternetIssuesClean::itemToggled()
{
    bool anyOn = false;
    // Only the four cleanable items are looked at; the other browser items have no say in what the
    // control offers.
    for (QAbstractButton *tick : c_.ticks)
        anyOn = anyOn || ui::isChecked(tick);
    ui::selectPage(c_.selectAllTab, anyOn ? SelectAllTab::Deselect : SelectAllTab::Select);
    deselectClicks_ = anyOn ? 1 : 0;
    // A tick changed in the middle of a clean must not make the start control usable again.
    ui::setEnabled(c_.start, itemsToClean_ <= 0);
}

void InternetIssuesClean::selectOrDeselectAll(bool byUser)
{
    // Without the user the call always selects.
    if (!byUser)
        deselectClicks_ = 0;
    QAbstractButton *const *ticks = c_.ticks.data();
    // The value 1 means that this press deselects. All boxes are cleared, the start control is
    // disabled and the next press selects.
    if (deselectClicks_ == 1) {
        ui::selectPage(c_.selectAllTab, SelectAllTab::Select);
        for (const Item item : {Item::Cache, Item::Cookies, Item::History})
            ui::setChecked(ticks[int(item)], false);
        for (QAbstractButton *b : c_.others)
            ui::setChecked(b, false);
        ui::setChecked(ticks[int(Item::Downloads)], false);
        deselectClicks_ = 0;
        ui::setEnabled(c_.start, false);
        return;
    }
    ui::selectPage(c_.selectAllTab, SelectAllTab::Deselect);
    for (const Item item : {Item::Cache, Item::Cookies, Item::History})
        applyItemRule(c_.counts[int(item)], ticks[int(item)]);
    // These boxes are also disabled, because no request of this page covers them.
    for (QAbstractButton *b : c_.others) {
        ui::setChecked(b, false);
        ui::setEnabled(b, false);
    }
    applyItemRule(c_.counts[int(Item::Downloads)], ticks[int(Item::Downloads)]);
    deselectClicks_ = 1;
    // Selecting enables the start control unless answers are still awaited.
    ui::setEnabled(c_.start, itemsToClean_ <= 0);
}

void InternetIssuesClean::release()
{
    hooks_.endWait();
    // From here on itemCleaned() treats late answers as not awaited: they lower the totals and
    // leave the page alone.
    itemsToClean_ = 0;
    showCleanRunning(c_.start, false);
    showPageAtRest(c_.image, "Internet Issues_90x90.png", c_.progress,
                   QT_TRANSLATE_NOOP("AppDelegate", "Select & Clean"), c_.working, c_.label);
    // The clean has not answered in full, so its progress is forgotten, not shown as finished.
    hooks_.page.forgetProgress(c_.bar);
}
