// SPDX-License-Identifier: GPL-3.0-or-later
// Tools, links, page navigation, the overlay window and the scanning-page marks: the work is that of the
// features in navigation/.
#include "AppDelegate.h"

#include "contract/Identifiers.h"
#include "navigation/LinksFeature.h"
#include "navigation/NavigationFeature.h"
#include "navigation/Tools.h"
#include "navigation/ToolsFeature.h"
#include "platform/Bundle.h"
#include "platform/Workspace.h"
#include "scan/ScanFeature.h"
#include <QDebug>

// Start-up calls this before the window is shown, so the addresses are loaded before a link can be
// clicked there.
void AppDelegate::loadURLs()
{
    links_->load();
}

void AppDelegate::FAQ(QObject * /*sender*/)
{
    links_->openFAQ();
}

void AppDelegate::support(QObject * /*sender*/)
{
    links_->openSupport();
}

void AppDelegate::Help(QObject * /*sender*/)
{
    links_->openHelp();
}

void AppDelegate::cloudControl(QObject * /*sender*/)
{
    links_->openAccount();
}

// The call is a static one and does not touch links_, so it also works before loadURLs has run.
QString AppDelegate::accountLink(const QString &address) const
{
    return LinksFeature::accountLink(address);
}

void AppDelegate::openFacebookPage(QObject * /*sender*/)
{
    links_->openFacebook();
}

void AppDelegate::openGooglePlusPage(QObject * /*sender*/)
{
    links_->openGooglePlus();
}

void AppDelegate::openTwitterPage(QObject * /*sender*/)
{
    links_->openTwitter();
}

void AppDelegate::onlineBackup(QObject * /*sender*/)
{
    links_->openOnlineBackup();
}

// The tool actions from here to zipApp differ in the bundle name, which is passed as a literal
// with its .app ending. Renaming a tool's bundle means changing its name here too.
void AppDelegate::fileEraserApp(QObject * /*sender*/)
{
    launchTool(QStringLiteral("Kalu Shredder.app"), platform::LaunchDefault);
}

void AppDelegate::fileProtectorApp(QObject * /*sender*/)
{
    launchTool(QStringLiteral("Kalu Vault Lock.app"), platform::LaunchDefault);
}

void AppDelegate::folderManagerApp(QObject *sender)
{
    launchTool(QStringLiteral("Kalu Folder Desk.app"), platform::LaunchDefault);
    // Among the tool actions this one alone also closes the overlay, and it does so whether or not
    // the launch succeeded, since launchTool returns nothing.
    closeTab(sender);
}

void AppDelegate::launchDefragApp(QObject * /*sender*/)
{
    // There is no defragmenter in the suite.
}

void AppDelegate::memoryOptimizerApp(QObject * /*sender*/)
{
    launchTool(QStringLiteral("Kalu RAM Booster.app"), platform::LaunchDefault);
}

void AppDelegate::powerManagerApp(QObject * /*sender*/)
{
    launchTool(QStringLiteral("Kalu Energy Panel.app"), platform::LaunchDefault);
}

void AppDelegate::privacyCleanerApp(QObject * /*sender*/)
{
    launchTool(QStringLiteral("Kalu Trace Wiper.app"), platform::LaunchDefault);
}

void AppDelegate::recoverFilesApp(QObject * /*sender*/)
{
    launchTool(QStringLiteral("Kalu Undelete.app"), platform::LaunchDefault);
}

void AppDelegate::removeDuplicatesApp(QObject * /*sender*/)
{
    launchTool(QStringLiteral("Kalu Twin Finder.app"), platform::LaunchDefault);
}

void AppDelegate::systemStatisticsApp(QObject * /*sender*/)
{
    launchTool(QStringLiteral("Kalu Mac Facts.app"), platform::LaunchDefault);
}

void AppDelegate::zipApp(QObject * /*sender*/)
{
    launchTool(QStringLiteral("Kalu Packer.app"), platform::LaunchDefault);
}

void AppDelegate::launchTool(const QString &bundleName, int options)
{
    tools_->launch(bundleName, options);
}

// Runs at start-up and again whenever the application becomes active, so that tools installed or
// removed meanwhile are noticed. It has to bear being repeated.
void AppDelegate::showTools()
{
    tools_->showTools();
}

// Rebuilds the front end's own bundle path from the folder that holds it, then asks for the named
// bundle inside that. With bundlePath "/opt/suite" the outer path is "/opt/suite/" followed by the
// front end's bundle name. bundlePath must be set first, as start-up does just before its first
// call; while it is empty the outer path would begin at the root folder.
QString AppDelegate::suiteBundlePath(const QString &name) const
{
    return platform::bundle::innerPath(name, bundlePath + QLatin1Char('/') + contract::frontEnd.bundle);
}

void AppDelegate::goToHome(QObject * /*sender*/)
{
    selectPage(MainPage::Home);
}

void AppDelegate::goToManage(QObject * /*sender*/)
{
    selectPage(MainPage::Manage);
}

void AppDelegate::goToOptimize(QObject * /*sender*/)
{
    selectPage(MainPage::Optimize);
}

void AppDelegate::goToRecover(QObject * /*sender*/)
{
    selectPage(MainPage::Recover);
}

void AppDelegate::goToEnhance(QObject * /*sender*/)
{
    selectPage(MainPage::Enhance);
}

// The AllTools variants are for use from the overlay: they go through leaveOverlayFor, where
// goToManage and its like only select the main page.
void AppDelegate::goToManageAllTools(QObject * /*sender*/)
{
    navigation_->leaveOverlayFor(MainPage::Manage);
}

void AppDelegate::goToOptimizeAllTools(QObject * /*sender*/)
{
    navigation_->leaveOverlayFor(MainPage::Optimize);
}

void AppDelegate::goToRecoverAllTools(QObject * /*sender*/)
{
    navigation_->leaveOverlayFor(MainPage::Recover);
}

void AppDelegate::goToEnhanceAllTools(QObject * /*sender*/)
{
    navigation_->leaveOverlayFor(MainPage::Enhance);
}

// The two ways into the data wipe page differ in the main page they name: Enhance here, Manage in
// dataWipeMain. dataWipeBack names none, so the way back rests on what navigation_ keeps.
void AppDelegate::dataWipe(QObject * /*sender*/)
{
    navigation_->openDataWipe(MainPage::Enhance);
}

void AppDelegate::dataWipeMain(QObject * /*sender*/)
{
    navigation_->openDataWipe(MainPage::Manage);
}

void AppDelegate::dataWipeBack(QObject * /*sender*/)
{
    navigation_->backFromDataWipe();
}

void AppDelegate::fileManager(QObject * /*sender*/)
{
    selectPage(MainPage::FileManager);
}

// Does the same as fileManager; a change to one most likely belongs in both.
void AppDelegate::fileManagerMain(QObject * /*sender*/)
{
    selectPage(MainPage::FileManager);
}

void AppDelegate::reapirFiles(QObject * /*sender*/)
{
    selectPage(MainPage::RepairFiles);
}

// Settings and the tools list open through openOverlayPage. The OverlayPage overload of selectPage
// is also used at start-up, when no window is shown yet.
void AppDelegate::settings(QObject * /*sender*/)
{
    navigation_->openOverlayPage(OverlayPage::Settings);
}

void AppDelegate::allTools(QObject * /*sender*/)
{
    navigation_->openOverlayPage(OverlayPage::AllTools);
}

// The enum type alone decides which set of pages is switched: MainPage::Home lands here,
// OverlayPage::DoTavi in the overload below. The two types must stay distinct for that.
void AppDelegate::selectPage(MainPage page)
{
    navigation_->selectPage(page);
}

void AppDelegate::selectPage(OverlayPage page)
{
    navigation_->selectPage(page);
}

// Despite its name this shows the overlay window; closeTab is its counterpart.
void AppDelegate::positionHUDWindow()
{
    navigation_->showOverlay();
}

// The sender is ignored, so other actions can call this with whatever sender they were given, as
// folderManagerApp and oneClickFromAllTools do.
void AppDelegate::closeTab(QObject * /*sender*/)
{
    navigation_->closeOverlay();
}

void AppDelegate::resetAnimations()
{
    navigation_->resetMarks();
}

void AppDelegate::setManageVariables()
{
    navigation_->markManage();
}

void AppDelegate::setOptimizeVariables()
{
    navigation_->markOptimize();
    // Of the four mark setters only this one also has the home page shown. After a skipped scan
    // the mark is still set, but no return to the home page is asked for here.
    if (!session.scanSkipped)
        scan_->showHomePageSoon();
}

void AppDelegate::setRecoverVariables()
{
    navigation_->markRecover();
}

void AppDelegate::setEnhanceVariables()
{
    navigation_->markEnhance();
}

void AppDelegate::setAttributedStringIntextField()
{
    navigation_->makeSkipLink();
}

// Called while the interface is being set up, before the window is first shown.
void AppDelegate::setToolTips()
{
    navigation_->setHeaderToolTips();
}

// Only leaves a line in the log; no page or state changes.
void AppDelegate::gradbuttonaction(QObject * /*sender*/)
{
    qInfo().noquote() << "gradbuttonaction";
}
