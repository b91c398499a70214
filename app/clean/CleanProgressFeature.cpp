// SPDX-License-Identifier: GPL-3.0-or-later
#include "clean/CleanProgressFeature.h"

#include "widgets/CleanProgressView.h"
#include "widgets/ElidedLabel.h"
#include "widgets/Widgets.h"
#include "contract/Notifications.h"
#include "platform/NotificationCenter.h"

#include <utility>

namespace {

// The items a one-click run cleans for each ticked category, in the engine's order: the system group (junk,
// trash, the recent applications and documents), the browser group, application junk.
const std::pair<Category, QStringList> kRunItems[] = {
    {JunkFiles, {QStringLiteral("junk")}},
    {TrashFiles, {QStringLiteral("trash")}},
    {SystemHistory, {QStringLiteral("recentapps"), QStringLiteral("recentdocs")}},
    {InternetIssues,
     {QStringLiteral("cache"), QStringLiteral("cookies"), QStringLiteral("history"),
      QStringLiteral("downloads")}},
    {ApplicationJunk, {QStringLiteral("appjunk")}},
};

} // namespace

// Each of the five views is told which line it stands in for. All view pointers are dereferenced
// here without a check, so they must be set before construction.
CleanProgressFeature::CleanProgressFeature(Controls controls, Callbacks callbacks)
    : controls_(controls), callbacks_(std::move(callbacks))
{
    using Place = CleanProgressView::Place;
    const Controls &c = controls_;
    // The one-click view is the one placed in a row; the four page views go in a column.
    const std::tuple<CleanProgressView *, QWidget *, Place> pages[] = {
        {c.junk, c.junkLine, Place::Column},       {c.trash, c.trashLine, Place::Column},
        {c.appJunk, c.appJunkLine, Place::Column}, {c.internet, c.internetLine, Place::Column},
        {c.oneClick, c.oneClickLine, Place::Row},
    };
    for (const auto &[view, line, place] : pages)
        view->setStandsFor(line, place);
    c.internet->caption()->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    c.oneClick->caption()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// Builds one part per item, in the order given, and keeps the run under its view. A second start
// on the same view replaces the earlier run.
void CleanProgressFeature::start(CleanProgressView *view, const QStringList &requests,
                                 const QStringList &items)
{
    QList<logic::progress::Part> parts;
    // A negative count is raised to 0: a scan count of -1 enters the run as 0, one of 40 stays 40.
    for (const QString &item : items)
        parts.append({item, callbacks_.categoryName(item), std::max<qint64>(0, callbacks_.scanCount(item))});
    // The reference names the entry stored in the hash, so the view shows the same run that
    // report() later updates.
    const logic::progress::Run &run = runs_[view] = logic::progress::Run(requests, parts);
    callbacks_.listen();
    view->show(run);
}

// Items follow the table's order, not the order of ticking: with trash and system history ticked
// the list is trash, recentapps, recentdocs. They all run under the single fix-issues request.
void CleanProgressFeature::startOneClick()
{
    QStringList items;
    for (const auto &[category, categoryItems] : kRunItems)
        if (callbacks_.ticked(category))
            items << categoryItems;
    start(controls_.oneClick, {contract::requests::fixIssues.name}, items);
}

void CleanProgressFeature::report(const platform::Notification &notification)
{
    namespace keys = contract::progress;
    const QString request = notification.userInfo.value(keys::request).toString();
    // There is no early exit, so each run that covers the request takes the report and redraws its
    // own view.
    for (auto it = runs_.begin(); it != runs_.end(); ++it) {
        if (!it->covers(request))
            continue;
        it->report(notification.userInfo.value(keys::item).toString(),
                   ui::integerValue(notification.userInfo.value(keys::done).toString()));
        it.key()->show(*it);
    }
}

void CleanProgressFeature::finish(CleanProgressView *view)
{
    const auto it = runs_.find(view);
    if (it == runs_.end())
        return; // its page was closed meanwhile
    // The finished run stays in the hash, unlike after drop(), until it is replaced, dropped or
    // cleared.
    it->finish();
    view->show(*it);
}

void CleanProgressFeature::drop(CleanProgressView *view)
{
    runs_.remove(view);
    view->clear();
}

void CleanProgressFeature::clear()
{
    // The views are reached through the keys of the hash, so they have to be cleared before the
    // hash is emptied.
    for (auto it = runs_.cbegin(); it != runs_.cend(); ++it)
        it.key()->clear();
    runs_.clear();
}
