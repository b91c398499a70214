// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppDelegate.h"
#include "maintenance/FixIssuesRun.h"
#include "maintenance/RecommendationsPage.h"
#include "maintenance/Selection.h"

#include "Categories.h"

#include "window/Interface.h"
#include "widgets/PieChart.h"
#include "Protocol.h"
#include "window/Theme.h"
#include "widgets/Widgets.h"
#include "clean/CleanPanels.h"
#include "clean/CleanProgressFeature.h"
#include "clean/HistoryItemsClean.h"
#include "clean/InternetIssuesClean.h"
#include "clean/JunkAndTrashClean.h"
#include "details/DetailsFeature.h"
#include "navigation/LinksFeature.h"
#include "navigation/NavigationFeature.h"
#include "navigation/ToolsFeature.h"
#include "scan/ScanFeature.h"
#include "status/StatusFeature.h"

#include "ui_MainWindow.h"
#include "ui_OverlayWindow.h"
#include "ui_PopUpAutoScheduleCompleted.h"
#include "ui_PopUpAutoScheduleStarted.h"
#include "ui_PopUpOnlineCompleted.h"
#include "ui_PopUpOnlineStarted.h"
#include "ui_SettingsPage.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDebug>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QWidget>

#include "platform/Files.h"

AppDelegate::AppDelegate(Services services, Interface &interface, QObject *parent)
    : QObject(parent), services_(std::move(services)), interface_(interface)
{
    bindOutlets();
    setUpAutomation();
    setUpCleans();
    // Labels show what the results store and other files hold: as text, never as markup.
#define OUTLET(Class, name, form)
#define OUTLET_WINDOW(Class, name, window)                                                                   \
    for (QLabel * label : name->findChildren<QLabel *>())                                                    \
        label->setTextFormat(Qt::PlainText);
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
    // The skip link's blue is shown as the colour scheme shows it, also on the marks already set.
    connect(&theme::notifier(), &theme::Notifier::changed, this, [this] {
        const QString before = session.attrString;
        setAttributedStringIntextField();
        for (const CategoryInfo &c : categories())
            if (c.skipField && ui::text(this->*c.skipField) == before && !before.isEmpty())
                ui::setText(this->*c.skipField, session.attrString);
    });
}

AppDelegate::~AppDelegate()
{
    services_.distributed.removeObserver(this);
    services_.local.removeObserver(this);
}

void AppDelegate::bindOutlets()
{
#define OUTLET(Class, name, form) name = interface_.form().name;
#define OUTLET_WINDOW(Class, name, window) name = interface_.window();
#include "window/Outlets.def"
#undef OUTLET
#undef OUTLET_WINDOW
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window && event->type() == QEvent::Close) {
        windowWillClose();
        return false; // the window still closes (hides); the application goes on
    }
    return QObject::eventFilter(watched, event);
}

namespace {
// The results store, read as the engine reads it (at most 16 MB); one that is there but refused is said.
std::optional<platform::Dictionary> readStore(const QString &store)
{
    auto dictionary = platform::plist::readDictionary(store);
    if (!dictionary) {
        const QFileInfo info(store);
        if (info.exists() && (!info.isFile() || info.size() > 0))
            qWarning().noquote() << "Results store" << store
                                 << "is no property list of at most 16 MB; not read";
    }
    return dictionary;
}
} // namespace

std::optional<platform::Dictionary> AppDelegate::readResultsStore() const
{
    return readStore(path.isEmpty() ? platform::files::resultsStorePath() : path);
}

bool AppDelegate::updateResultsStore(const std::function<void(platform::Dictionary &)> &change)
{
    const QString store = path.isEmpty() ? platform::files::resultsStorePath() : path;
    auto dictionary = readStore(store);
    if (!dictionary)
        return false; // an empty or missing store stays as it is
    change(*dictionary);
    return platform::plist::writeAtomically(store, *dictionary);
}

void AppDelegate::postRequest(const QString &name, const QString &object, const QVariantMap &more)
{
    center = &services_.distributed;
    QVariantMap userInfo = contract::fixedUserInfo();
    userInfo.insert(more);
    center->post(name, object, userInfo, true);
}

void AppDelegate::observe(const QString &handler, const QString &name, const QString &object,
                          void (AppDelegate::*method)(const platform::Notification &))
{
    if (!center)
        center = &services_.distributed;
    center->addObserver(this, handler, name, object,
                        [this, method](const platform::Notification &n) { (this->*method)(n); });
}

void AppDelegate::stopObserving(const QString &handler, const QString &name, const QString &object)
{
    if (!center)
        center = &services_.distributed;
    center->removeObserver(this, handler, name, object);
}

void AppDelegate::postRequest(const protocol::Request &request, const QVariantMap &more)
{
    postRequest(QString::fromLatin1(request.name), QString::fromLatin1(request.object), more);
}

void AppDelegate::observe(const protocol::Observation &observation)
{
    if (!center)
        center = &services_.distributed;
    center->addObserver(
        this, QString::fromLatin1(observation.handler), QString::fromLatin1(observation.name),
        QString::fromLatin1(observation.object),
        [this, deliver = observation.deliver](const platform::Notification &n) { deliver(*this, n); });
}

void AppDelegate::stopObserving(const protocol::Observation &observation)
{
    stopObserving(QString::fromLatin1(observation.handler), QString::fromLatin1(observation.name),
                  QString::fromLatin1(observation.object));
}
