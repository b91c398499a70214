// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the navigation, links and tools features and says what their reports ask of the other areas.
#include "AppDelegate.h"
#include "navigation/LinksFeature.h"
#include "navigation/NavigationFeature.h"
#include "navigation/Tools.h"
#include "navigation/ToolsFeature.h"
#include "widgets/Widgets.h"
#include "window/Wiring.h"
#include <QAbstractButton>
#include <QLabel>
#include <QMainWindow>
#include <QStackedWidget>

// Builds three features that lead the user around: the pages and overlay, the links, and the tiles
// that open tools. Navigation gets its widgets by name and reports when the overlay changes page,
// is closing or has closed; those reports stop the page refresh and put the clean pages back to
// their resting state. Links and tools get their controls by asking the wiring table which ones
// call a given action, so a new button bound there is found without a change here. The interface
// has to exist before this runs, because that search reads its forms.
void AppDelegate::setUpNavigation()
{
    NavigationFeature::Reports reports;
    // A page refresh is stopped on a change of page as well as on closing, so it does not go on
    // for a page that is no longer shown.
    reports.overlayPageChanging = [this] { stopPageRefresh(); };
    reports.overlayClosing = [this] {
        stopPageRefresh();
        // Closing its page releases a start control whose answer never came; a late answer still updates.
        releaseCleanControls();
        // These four labels go back to "Clean" whatever was under way. The application junk label
        // is left out because it depends on the session. QT_TR_NOOP only marks the word for
        // translation; the English text is what is passed on.
        for (QWidget *label : std::initializer_list<QWidget *>{canceltrashcleantf, cancelsystemhistorycleantf,
                                                               canceljunkcleantf, cancelinternetcleantf})
            ui::setText(label, QT_TR_NOOP("Clean"));
        // An application-junk clean still under way is cancelled by the next press.
        ui::setText(cancelappjunkcleantf,
                    session.appJunkCleanCancels ? QT_TR_NOOP("Cancel") : QT_TR_NOOP("Clean"));
        // Shown again on closing, so the next opening of the page finds it visible whatever
        // happened to it before.
        deselectTabForSystemHistory->show();
        refreshHomeTexts();
        updateUnitLabels();
    };
    // This reset waits until the overlay has closed, while the steps above run as it is closing. A
    // new scan calls the same reset through resetPages.
    reports.overlayClosed = [this] { resetIndividualCleanTextValueAndColor(); };
    // The widgets are matched to the fields by position. Two neighbours of the same type could be
    // swapped and still compile, so a new field needs its widget at exactly the same place in this
    // list.
    navigation_ = std::make_unique<NavigationFeature>(NavigationFeature::Controls{window,
                                                                                  tabview,
                                                                                  testView,
                                                                                  cleantabview,
                                                                                  dataWipeBackButton,
                                                                                  Mscancomplete,
                                                                                  Oscancomplete,
                                                                                  Rscancomplete,
                                                                                  Escancomplete,
                                                                                  SCANNING,
                                                                                  allToolsButton,
                                                                                  settingsButton,
                                                                                  scanAgaintf,
                                                                                  scanTF,
                                                                                  JunkFilesHdtf,
                                                                                  TrashFilesHdtf,
                                                                                  SystemHistoryFilesHdtf,
                                                                                  ApplicationJunkFilesHdtf,
                                                                                  InternetIssuesHdtf,
                                                                                  BinaryCutterFilesHdtf,
                                                                                  ExtensionIssuesHdtf,
                                                                                  SystemMemoryWarHdtf,
                                                                                  SystemMemoryInfHdtf,
                                                                                  LastDefragWarHdtf,
                                                                                  LastDefragInfHdtf,
                                                                                  DriveUtilizationHdtf,
                                                                                  ProcessorTempWarHdtf,
                                                                                  ProcessorTempInfHdtf,
                                                                                  ProcessorUsageHdtf},
                                                      session, std::move(reports));

    // Finds the controls bound to an action, buttons first and menu items after them. For Help
    // that gives navHelpButton, allToolsHelpButton and actionHelp.
    const auto calling = [this](void (AppDelegate::*action)(QObject *)) {
        return wiring::controlsCalling(interface(), action);
    };
    // These lists too are matched by position. The base for the cloud login is asked for through a
    // callback, so it is worked out when a link needs it.
    links_ = std::make_unique<LinksFeature>(
        LinksFeature::Controls{
            calling(&AppDelegate::Help), calling(&AppDelegate::FAQ), calling(&AppDelegate::support),
            calling(&AppDelegate::cloudControl), calling(&AppDelegate::openFacebookPage),
            calling(&AppDelegate::faceBookLikeOnPopUp), calling(&AppDelegate::openGooglePlusPage),
            calling(&AppDelegate::openTwitterPage), calling(&AppDelegate::cloudLoginOnPopUp)},
        session, services().workspace, [this] { return cloudLoginBase(); });

    ToolsFeature::Tiles tiles;
    // The tiles are grouped by the tool's bundle, and one tool can have several. An action can
    // also be bound to a menu item, as onlineBackup is; a QAction is not a widget, so the cast
    // gives null and the item is left out.
    for (const ToolInfo &tool : tools())
        for (QObject *control : wiring::controlsCalling(interface(), tool.action))
            if (auto *tile = qobject_cast<QWidget *>(control))
                tiles[tool.bundle] << tile;
    // The bundle path is looked up by name at the time of the call, so a path found at set-up is
    // not kept here.
    tools_ = std::make_unique<ToolsFeature>(std::move(tiles), services().workspace,
                                            [this](const QString &name) { return suiteBundlePath(name); });
}
