// SPDX-License-Identifier: GPL-3.0-or-later
// How far a clean is: the engine's progress notifications shown under the control that started the clean.
#include "AppDelegate.h"

#include "Categories.h"
#include "CleanProgressView.h"
#include "CleanSupport.h"
#include "ElidedLabel.h"
#include "Interface.h"
#include "logic/CleanProgress.h"

#include "ui_OverlayWindow.h"

#include <QAbstractButton>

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

void AppDelegate::setUpProgress()
{
    const Ui::OverlayWindow &o = interface().overlayForm();
    using Place = CleanProgressView::Place;
    const std::tuple<CleanProgressView *, QWidget *, Place> pages[] = {
        {o.junkCleanProgressView, junkCleaningtf, Place::Column},
        {o.trashCleanProgressView, trashCleaningtf, Place::Column},
        {o.appJunkCleanProgressView, appCleaningtf, Place::Column},
        {o.internetCleanProgressView, internetCleaningtf, Place::Column},
        {o.doTaviProgressView, o.doTaviHint, Place::Row},
    };
    for (const auto &[view, line, place] : pages)
        view->setStandsFor(line, place);
    o.internetCleanProgressView->caption()->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    o.doTaviProgressView->caption()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void AppDelegate::startProgress(CleanProgressView *view, const QStringList &requests,
                                const QStringList &items)
{
    QList<logic::progress::Part> parts;
    for (const QString &item : items) {
        QString category;
        for (const CategoryInfo &c : categories())
            if (c.detailsItems.contains(item))
                category = tr(c.progressText);
        const QString found = cleaning::stockText(savedStock, logic::progress::countKey(item));
        parts.append({item, category, std::max<qint64>(0, ui::integerValue(found))});
    }
    const logic::progress::Run &run = progressRuns[view] = logic::progress::Run(requests, parts);
    const contract::Message &progress = contract::progress::clean;
    observe(QStringLiteral("cleanProgressNotification"), progress.name, progress.object,
            &AppDelegate::cleanProgressNotification);
    view->show(run);
}

void AppDelegate::startOneClickProgress()
{
    QStringList items;
    for (const auto &[category, categoryItems] : kRunItems)
        if (ui::isChecked(this->*categories()[category].checkBox))
            items << categoryItems;
    startProgress(interface().overlayForm().doTaviProgressView, {contract::requests::fixIssues.name}, items);
}

void AppDelegate::cleanProgressNotification(const platform::Notification &notification)
{
    namespace keys = contract::progress;
    const QString request = notification.userInfo.value(keys::request).toString();
    for (auto it = progressRuns.begin(); it != progressRuns.end(); ++it) {
        if (!it->covers(request))
            continue;
        it->report(notification.userInfo.value(keys::item).toString(),
                   ui::integerValue(notification.userInfo.value(keys::done).toString()));
        it.key()->show(*it);
    }
}

void AppDelegate::finishProgress(CleanProgressView *view)
{
    const auto it = progressRuns.find(view);
    if (it == progressRuns.end())
        return; // its page was closed meanwhile
    it->finish();
    view->show(*it);
}

void AppDelegate::dropProgress(CleanProgressView *view)
{
    progressRuns.remove(view);
    view->clear();
}

void AppDelegate::clearProgress()
{
    for (auto it = progressRuns.cbegin(); it != progressRuns.cend(); ++it)
        it.key()->clear();
    progressRuns.clear();
}
