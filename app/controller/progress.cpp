// SPDX-License-Identifier: GPL-3.0-or-later
// The clean progress views: bound to their feature, every operation a forward to it.
#include "AppDelegate.h"

#include "Categories.h"
#include "CleanSupport.h"
#include "Interface.h"
#include "clean/CleanProgressFeature.h"

#include "ui_OverlayWindow.h"

// Builds the CleanProgressFeature and hands later operations on the progress views straight to it.
// The feature gets the views and labels, and callbacks through which it asks for an item's
// category text, its stored count and whether a category is ticked. Its last callback starts
// observing the clean progress message; each notification then arrives in
// cleanProgressNotification and goes back into the feature. The forwards use cleanProgress without
// a check, so setUpProgress has to run before the first of them.
void AppDelegate::setUpProgress()
{
    const Ui::OverlayWindow &o = interface().overlayForm();
    CleanProgressFeature::Controls controls{o.junkCleanProgressView,
                                            o.trashCleanProgressView,
                                            o.appJunkCleanProgressView,
                                            o.internetCleanProgressView,
                                            o.doTaviProgressView,
                                            junkCleaningtf,
                                            trashCleaningtf,
                                            appCleaningtf,
                                            internetCleaningtf,
                                            o.doTaviHint};
    CleanProgressFeature::Callbacks callbacks{
        [](const QString &item) {
            QString category;
            // The loop does not stop at a match, so an item listed under two categories gets the
            // later one's text, and an unlisted item gets an empty one.
            for (const CategoryInfo &c : categories())
                if (c.detailsItems.contains(item))
                    category = tr(c.progressText);
            return category;
        },
        [this](const QString &item) -> qint64 {
            return ui::integerValue(cleaning::stockText(session.savedStock, logic::progress::countKey(item)));
        },
        [this](Category category) { return ui::isChecked(this->*categories()[category].checkBox); },
        [this] {
            // Observation begins when the feature calls this, not while it is being built.
            const contract::Message &progress = contract::progress::clean;
            observe(QStringLiteral("cleanProgressNotification"), progress.name, progress.object,
                    &AppDelegate::cleanProgressNotification);
        },
    };
    cleanProgress = std::make_unique<CleanProgressFeature>(controls, std::move(callbacks));
}

void AppDelegate::startProgress(CleanProgressView *view, const QStringList &requests,
                                const QStringList &items)
{
    cleanProgress->start(view, requests, items);
}

void AppDelegate::startOneClickProgress()
{
    cleanProgress->startOneClick();
}

void AppDelegate::cleanProgressNotification(const platform::Notification &notification)
{
    cleanProgress->report(notification);
}

void AppDelegate::finishProgress(CleanProgressView *view)
{
    cleanProgress->finish(view);
}

void AppDelegate::dropProgress(CleanProgressView *view)
{
    cleanProgress->drop(view);
}

void AppDelegate::clearProgress()
{
    cleanProgress->clear();
}
