// SPDX-License-Identifier: GPL-3.0-or-later
// The controller put together: outlets bound, every feature built, its reports tied to the operations of
// the areas, and the controls connected to their actions. Only this folder calls across areas.
#include "AppDelegate.h"
#include "clean/CleanPanels.h"
#include "clean/CleanProgressFeature.h"
#include "clean/HistoryItemsClean.h"
#include "clean/InternetIssuesClean.h"
#include "clean/JunkAndTrashClean.h"
#include "controller/Categories.h"
#include "details/DetailsFeature.h"
#include "maintenance/FixIssuesRun.h"
#include "maintenance/RecommendationsPage.h"
#include "maintenance/Selection.h"
#include "navigation/LinksFeature.h"
#include "navigation/NavigationFeature.h"
#include "navigation/ToolsFeature.h"
#include "scan/ScanFeature.h"
#include "status/StatusFeature.h"
#include "widgets/Theme.h"
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>

AppDelegate::AppDelegate(Services services, Interface &interface, QObject *parent)
    : QObject(parent), services_(std::move(services)), interface_(interface)
{
    bindOutlets();
    setUpEngineLink();
    setUpAutomation();
    setUpCleans();
    // Labels show what the results store and other files hold: as text, never as markup.
#define OUTLET(Class, name, form)
#define OUTLET_WINDOW(Class, name, window)                                                                   \
    for (QLabel * label : name->findChildren<QLabel *>())                                                    \
        label->setTextFormat(Qt::PlainText);
#include "widgets/Widgets.h"
#include "window/Outlets.def"
#undef OUTLET
#undef OUTLET_WINDOW
    // The skip marks of the one-click page are the program's own underlined "skip".
    for (const CategoryInfo &c : categories())
        if (c.skipField)
            (this->*c.skipField)->setTextFormat(Qt::RichText);
    // The controller is the main window's delegate: it hears when the window is about to close.
    window->installEventFilter(this);
    setUpFixIssuesRun();
    setUpRecommendations();
    setUpSelection();
    connectActions();
    setUpNavigation();
    nameRecommendationButtons();
    setUpDetails();
    setUpScan();
    setUpStatus();
    setUpProgress();
    setUpNextRun();
    // The skip link's blue is shown as the colour scheme shows it, also on the marks already set.
    connect(&theme::notifier(), &theme::Notifier::changed, this, [this] {
        const QString before = session.attrString;
        setAttributedStringIntextField();
        for (const CategoryInfo &c : categories())
            if (c.skipField && ui::text(this->*c.skipField) == before && !before.isEmpty())
                ui::setText(this->*c.skipField, session.attrString);
    });
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window && event->type() == QEvent::Close) {
        windowWillClose();
        return false; // the window still closes (hides); the application goes on
    }
    return QObject::eventFilter(watched, event);
}
