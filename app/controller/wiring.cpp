// SPDX-License-Identifier: GPL-3.0-or-later
// Control -> action: every control of the window layout and the action of AppDelegate it calls. The
// controls are the uic forms' members, so a control renamed in a .ui file no longer compiles.
#include "window/Wiring.h"

#include "AppDelegate.h"
#include "controller/Categories.h"
#include "maintenance/FixIssuesRun.h"
#include "window/Interface.h"

#include "ui_MainWindow.h"
#include "ui_OverlayWindow.h"
#include "ui_PopUpAutoScheduleCompleted.h"
#include "ui_PopUpAutoScheduleStarted.h"
#include "ui_PopUpOnlineCompleted.h"
#include "ui_PopUpOnlineStarted.h"
#include "ui_SettingsPage.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>
#include <array>

namespace {

using Action = void (AppDelegate::*)(QObject *);

// Pairs a control with its action in two forms: a member pointer, to call and compare, and a name,
// to list and look up as text. The control type is a parameter because buttons and menu items
// report a press through different signals.
template <typename Control> struct Binding
{
    // Borrowed from a form; nothing here deletes it.
    Control *control;
    Action action;
    // Points to a string literal, so it stays valid after the Binding is gone.
    const char *name; // the action's name, "allTools:"
};

// Makes the pointer and the name from one word, so the two cannot drift apart.
// BIND(m.navHelpButton, Help) becomes m.navHelpButton, &AppDelegate::Help and "Help:". An action
// that does not exist, or that does not take a QObject pointer, fails to compile.
#define BIND(control, action)                                                                                \
    {                                                                                                        \
        control, &AppDelegate::action, #action ":"                                                           \
    }

// The controls are split by how a press is handled: plain buttons, buttons that must stay chosen,
// and menu items. connectActions goes through each list in its own way.
struct Bindings
{
    std::vector<Binding<QAbstractButton>> buttons; // buttons pass themselves as the sender
    // The mode and schedule-type buttons of the settings page: the actions clear the others, and a click on
    // the chosen one leaves it chosen, as a radio button does.
    std::vector<Binding<QAbstractButton>> choices;
    std::vector<Binding<QAction>> menuItems; // menu items pass their action
};

// Builds the lists afresh from the forms on each call, so the forms must already have created
// their controls. The order within a list is also the order in which controlsCalling returns the
// controls.
Bindings bindings(const Interface &ui)
{
    const Ui::MainWindow &m = ui.mainForm();
    const Ui::OverlayWindow &o = ui.overlayForm();
    const Ui::SettingsPage &s = ui.settingsForm();
    const Ui::PopUpOnlineStarted &os = ui.onlineStartedForm();
    const Ui::PopUpOnlineCompleted &oc = ui.onlineCompletedForm();
    const Ui::PopUpAutoScheduleStarted &as = ui.autoStartedForm();
    const Ui::PopUpAutoScheduleCompleted &ac = ui.autoCompletedForm();
    Bindings b;
    // Several controls may share an action, which then tells them apart by the sender: the seven
    // home ticks all call includeInFixIssues. A control listed twice would run an action for each
    // entry on one click. The stop button of the one-click page and the interval box are not here,
    // because connectActions connects them by hand.
    b.buttons = {
        // Main window: header, navigation rail, scanning and home pages.
        BIND(m.allToolsButton, allTools),
        BIND(m.settingsButton, settings),
        BIND(m.navHomeButton, goToHome),
        BIND(m.navManageButton, goToManage),
        BIND(m.navOptimizeButton, goToOptimize),
        BIND(m.navRecoverButton, goToRecover),
        BIND(m.navEnhanceButton, goToEnhance),
        BIND(m.navRecommendationsButton, enhancementReccommendations),
        BIND(m.navHelpButton, Help),
        BIND(m.cancelbutton, skip2),
        BIND(m.scanAgaintf, doTAVIMaintenance),
        BIND(m.homeCleanJunkButton, cleanJunkFiles),
        BIND(m.homeCleanInternetButton, cleanInternetIssuesFiles),
        BIND(m.homeCleanHistoryButton, cleanSystemHistoryFiles),
        BIND(m.homeCleanTrashButton, cleanTrashFiles),
        BIND(m.homeCleanAppJunkButton, cleanAppJunkFiles),
        BIND(m.homeJunkTick, includeInFixIssues),
        BIND(m.homeInternetTick, includeInFixIssues),
        BIND(m.homeHistoryTick, includeInFixIssues),
        BIND(m.homeTrashTick, includeInFixIssues),
        BIND(m.homeAppJunkTick, includeInFixIssues),
        BIND(m.homeBinaryTick, includeInFixIssues),
        BIND(m.homeExtensionTick, includeInFixIssues),
        BIND(m.homeMemoryButton, systemMemory),
        BIND(m.homeDriveButton, driveUtilization),
        // Area pages and their tool pages.
        BIND(m.manageFolderManagerButton, folderManagerApp),
        BIND(m.manageRemoveDuplicatesButton, removeDuplicatesApp),
        BIND(m.manageZipButton, zipApp),
        BIND(m.manageFileManagerButton, fileManagerMain),
        BIND(m.manageDataWipeButton, dataWipeMain),
        BIND(m.optimizeMemoryOptimizerButton, memoryOptimizerApp),
        BIND(m.optimizePowerManagerButton, powerManagerApp),
        BIND(m.optimizeSystemStatisticsButton, systemStatisticsApp),
        BIND(m.optimizeSystemMemoryButton, systemMemory),
        BIND(m.optimizeDriveButton, driveUtilization),
        BIND(m.recoverRecoverFilesButton, recoverFilesApp),
        BIND(m.recoverOnlineBackupButton, onlineBackup),
        BIND(m.recoverRepairFilesButton, reapirFiles),
        BIND(m.enhancePrivacyCleanerButton, privacyCleanerApp),
        BIND(m.enhanceFileProtectorButton, fileProtectorApp),
        BIND(m.enhanceFileEraserButton, fileEraserApp),
        BIND(m.enhanceRecommendationsButton, enhancementReccommendations),
        BIND(m.enhanceDataWipeButton, dataWipe),
        BIND(m.dataWipeFileEraserButton, fileEraserApp),
        BIND(m.dataWipePrivacyCleanerButton, privacyCleanerApp),
        BIND(m.dataWipeFileManagerButton, fileManager),
        BIND(m.dataWipeBackButton, dataWipeBack),
        BIND(m.fileManagerFolderManagerButton, folderManagerApp),
        BIND(m.fileManagerRemoveDuplicatesButton, removeDuplicatesApp),
        BIND(m.fileManagerZipButton, zipApp),
        BIND(m.fileManagerBackButton, goToManage),
        BIND(m.repairFilesRecoverFilesButton, recoverFilesApp),
        BIND(m.repairFilesOnlineBackupButton, onlineBackup),
        BIND(m.repairFilesBackButton, goToRecover),
        // Overlay: its close controls and the clean pages.
        BIND(o.overlayCloseButton, closeTab),
        BIND(o.junkCleanButton, performJunkFilesClean),
        BIND(o.trashCleanButton, performTrashFilesClean),
        BIND(o.cancelappjunkcleantf, performAppJunkFilesClean),
        BIND(o.internetIssuesCleanButton, performInternetIssuesClean),
        BIND(o.cacheCheckButton, cacheCheckButtonPressed),
        BIND(o.cookiesCheckButton, cookiesCheckButtonPressed),
        BIND(o.internethistoryCheckButton, internethistoryCheckButtonPressed),
        BIND(o.downloadshistorycacheCheckButton, downloadsCheckButtonPressed),
        BIND(o.internetDeselectAllButton, deselectAllInternetCleanCheckButtons),
        BIND(o.internetSelectAllButton, deselectAllInternetCleanCheckButtons),
        BIND(o.systemHistoryCleanButton, performSystemHistoryClean),
        BIND(o.cancelsystemhistorycleantf, performSystemHistoryClean),
        BIND(o.recAppsCheckButton, recAppsCheckButtonPressed),
        BIND(o.recDocsCheckButton, recDocsCheckButtonPressed),
        BIND(o.recPlacesCheckButton, recPlacesCheckButtonPressed),
        BIND(o.recServerListCheckButton, recServerListCheckButtonPressed),
        BIND(o.deselectSysHistf, deselectAllSystemHistoryCleanCheckButtons),
        BIND(o.historySelectAllButton, deselectAllSystemHistoryCleanCheckButtons),
        // All tools page.
        BIND(o.allToolsOneClickButton, oneClickFromAllTools),
        BIND(o.allToolsManageButton, goToManageAllTools),
        BIND(o.allToolsOptimizeButton, goToOptimizeAllTools),
        BIND(o.allToolsRecoverButton, goToRecoverAllTools),
        BIND(o.allToolsEnhanceButton, goToEnhanceAllTools),
        BIND(o.allToolsFolderManagerButton, folderManagerApp),
        BIND(o.allToolsRemoveDuplicatesButton, removeDuplicatesApp),
        BIND(o.allToolsZipButton, zipApp),
        BIND(o.allToolsMemoryOptimizerButton, memoryOptimizerApp),
        BIND(o.allToolsPowerManagerButton, powerManagerApp),
        BIND(o.allToolsSystemStatisticsButton, systemStatisticsApp),
        BIND(o.allToolsSystemMemoryButton, systemMemory),
        BIND(o.allToolsDriveButton, driveUtilization),
        BIND(o.allToolsRecoverFilesButton, recoverFilesApp),
        BIND(o.allToolsOnlineBackupButton, onlineBackup),
        BIND(o.allToolsPrivacyCleanerButton, privacyCleanerApp),
        BIND(o.allToolsFileProtectorButton, fileProtectorApp),
        BIND(o.allToolsFileEraserButton, fileEraserApp),
        BIND(o.allToolsRecommendationsButton, enhancementReccommendations),
        BIND(o.allToolsHelpButton, Help),
        BIND(o.allToolsFAQButton, FAQ),
        BIND(o.allToolsSupportButton, support),
        BIND(o.allToolsAccountButton, cloudControl),
        BIND(o.allToolsFacebookButton, openFacebookPage),
        BIND(o.allToolsGooglePlusButton, openGooglePlusPage),
        BIND(o.allToolsTwitterButton, openTwitterPage),
        // Memory, drive and recommendations pages.
        BIND(o.optimizeMemoryButton, optimizeSystemMemory),
        BIND(o.driveManageButton, goToManageAllTools),
        BIND(o.erJunkCleantf, cleanJunkFromER),
        BIND(o.erBrowserCleantf, cleanBrowserFromER),
        BIND(o.erSystemHistoryCleantf, cleanSystemHistoryFromER),
        BIND(o.erAppJunkCleantf, cleanAppJunkFromER),
        BIND(o.erTrashCleantf, cleanTrashFromER),
        BIND(o.erBinaryJunkCleantf, cleanBinaryCutterFromER),
        BIND(o.erExtionFilesCleantf, cleanExtensionsFromER),
        BIND(o.erMemoryButton, optimizeSystemMemoryFromER),
        BIND(o.erDriveButton, manageFromER),
        // Settings page.
        BIND(s.generalTabButton, generalSettings),
        BIND(s.oneClickTabButton, oneClickSettings),
        BIND(s.autoTabButton, autoMaintenanceSettings),
        BIND(s.neverCleanTabButton, neverCleanSettings),
        BIND(s.neverCleanAddFolderButton, addNeverCleanFolder),
        BIND(s.neverCleanAddFileButton, addNeverCleanFile),
        BIND(s.neverCleanRemoveButton, removeNeverClean),
        BIND(s.neverCleanScanButton, oneClickFromAllTools),
        BIND(s.keepSignedInAddButton, addKeepSignedInSite),
        BIND(s.keepSignedInRemoveButton, removeKeepSignedInSite),
        BIND(s.autoMaintenanceClickHereButton, autoMaintenanceClickHere),
        BIND(s.buttonToggleLoginItem, toggleLoginItem),
        BIND(s.removeStartUpEntriesButton, removeStartUpEntries),
        BIND(s.onOfButton, onOffAutoMaintenance),
        BIND(s.settingsCancelButton, closeTab),
        BIND(s.applyButton, applySettings),
        // Pop-ups.
        BIND(os.popUpOnlineStartedCloseButton, closeOnlineStartedPopUp),
        BIND(oc.popUpOnlineCompletedCloseButton, closeOnlineCompletedPopUp),
        BIND(as.popUpAutoScheduleStartedCloseButton, closeAutoStartedPopUp),
        BIND(ac.popUpAutoScheduleCompletedCloseButton, closeAutoCompletedPopUp),
        BIND(os.popUpOnlineStartedAccountButton, cloudLoginOnPopUp),
        BIND(oc.popUpOnlineCompletedAccountButton, cloudLoginOnPopUp),
        BIND(oc.popUpOnlineCompletedLikeButton, faceBookLikeOnPopUp),
        BIND(ac.popUpAutoScheduleCompletedLikeButton, faceBookLikeOnPopUp),
    };
    // Kept apart from the plain buttons because a click must never leave the chosen one unchecked.
    // controlsCalling does not search this list.
    b.choices = {
        BIND(s.startAutoIdleButton, startAutoMaintenanceWhenIdle),
        BIND(s.startAutoOnScheduleButton, onScheduleMaintenance),
        BIND(s.dailyButton, setOnScheduleDaily),
        BIND(s.runOnceButton, setOnScheduleRunOnce),
        BIND(s.weeklyButton, setOnScheduleWeekly),
    };
    // Many of these repeat an action that a button offers too, such as Help and FAQ.
    // launchApplication, oneClickMaintenance and quitApplication are bound only here.
    b.menuItems = {
        BIND(m.actionOpen, launchApplication),
        BIND(m.actionScanNow, oneClickMaintenance),
        BIND(m.actionQuit, quitApplication),
        BIND(m.actionHelp, Help),
        BIND(m.actionFAQ, FAQ),
        BIND(m.actionSupport, support),
        BIND(m.actionAccount, cloudControl),
        BIND(m.actionOnlineBackup, onlineBackup),
        BIND(m.actionFacebook, openFacebookPage),
        BIND(m.actionGooglePlus, openGooglePlusPage),
        BIND(m.actionTwitter, openTwitterPage),
    };
    // The position is the only link between a page action, its member function and its name, so
    // both arrays must follow the order of ui.pageActions().
    const std::array<Action, 5> pages{&AppDelegate::goToHome, &AppDelegate::goToManage,
                                      &AppDelegate::goToOptimize, &AppDelegate::goToRecover,
                                      &AppDelegate::goToEnhance};
    const std::array<const char *, 5> pageNames{
        "goToHome:", "goToManage:", "goToOptimize:", "goToRecover:", "goToEnhance:"};
    // The loop runs to the number of page actions, so there may be at most five; a sixth would
    // read past the end of both arrays. At i = 1 the second page action is bound to goToManage
    // under the name "goToManage:".
    for (int i = 0; i < ui.pageActions().size(); ++i)
        b.menuItems.push_back({ui.pageActions()[i], pages[i], pageNames[i]});
    return b;
}

#undef BIND

// The name of an action the connections below call themselves; it must exist.
#define ACTION_NAME(action) (static_cast<void>(&AppDelegate::action), QStringLiteral(#action ":"))
// Stopping a fix-issues run also tells the engine, unless the run was already stopped.
const QStringList kStopActions{ACTION_NAME(doTAVIMaintenanceCancel), ACTION_NAME(doTAVIMaintenanceCancel2)};
// The comma in ACTION_NAME first names the member, which the compiler checks, then drops it and
// yields the text, here "updateCloudEvery:". This proves that the action exists, not that the
// connection below calls it.
const QString kIntervalAction = ACTION_NAME(updateCloudEvery);
// Used only for the table; the shortcut itself is connected in connectActions. If that connection
// changes, this name has to be changed by hand.
const QString kEscapeAction = ACTION_NAME(closeTab);
// Escape in the main window closes the pop-ups shown (they never take the keyboard themselves).
const QStringList kPopUpCloseActions{
    ACTION_NAME(closeOnlineStartedPopUp), ACTION_NAME(closeOnlineCompletedPopUp),
    ACTION_NAME(closeAutoStartedPopUp), ACTION_NAME(closeAutoCompletedPopUp)};
#undef ACTION_NAME

} // namespace

namespace wiring {

// Lists the wiring as text: the object name of a control and the names of the actions it calls. It
// makes no connections. The bound controls come from the same lists connectActions uses, but the
// four entries at the end describe connections made by hand there, so the two places have to be
// changed together.
QList<Wire> table(const Interface &ui)
{
    QList<Wire> wires;
    const Bindings b = bindings(ui);
    // Buttons and choices have the same binding type, so one loop serves both, and going through
    // pointers avoids copying the lists. Menu items have another type and need their own loop.
    for (const auto *list : {&b.buttons, &b.choices})
        for (const auto &binding : *list)
            wires.append({binding.control->objectName(), {QString::fromLatin1(binding.name)}});
    for (const auto &binding : b.menuItems)
        wires.append({binding.control->objectName(), {QString::fromLatin1(binding.name)}});
    // One entry with two actions, in the order in which a click calls them while a run is going
    // on.
    wires.append({ui.overlayForm().canceldoTavicleantf->objectName(), kStopActions});
    wires.append({ui.settingsForm().cloudControlCB->objectName(), {kIntervalAction}});
    wires.append({escapeShortcut(), {kEscapeAction}});
    // The second entry under the same name: the one before is Escape in the overlay, this one is
    // Escape in the main window. The first field is therefore not a unique key, and a map built
    // from it would lose one of the two.
    wires.append({escapeShortcut(), kPopUpCloseActions});
    return wires;
}

// Takes the place of an object name, since the shortcuts are given none. The brackets cannot occur
// in a C++ identifier, so the text does not clash with a control named after its form member.
QString escapeShortcut()
{
    return QStringLiteral("(shortcut)");
}

// Collects the controls whose binding passes the test, buttons first and then menu items, and
// returns an empty list when none does. The test has to accept both binding types, which is why
// the callers pass generic lambdas. The choices list is not searched, so the mode and schedule
// buttons of the settings page are not found this way.
template <typename Calls> static QList<QObject *> controlsWhere(const Interface &ui, Calls calls)
{
    QList<QObject *> controls;
    const Bindings b = bindings(ui);
    for (const auto &binding : b.buttons)
        if (calls(binding))
            controls << binding.control;
    for (const auto &binding : b.menuItems)
        if (calls(binding))
            controls << binding.control;
    return controls;
}

// Compares member pointers, so the action does not have to be spelled out as text. For FAQ the
// result is allToolsFAQButton, then actionFAQ.
QList<QObject *> controlsCalling(const Interface &ui, Action action)
{
    return controlsWhere(ui, [action](const auto &binding) { return binding.action == action; });
}

// The text has to match the stored name exactly, with its colon: "FAQ:" finds two controls, "FAQ"
// finds none. A misspelt name gives an empty list and no error, where the overload above would not
// compile.
QList<QObject *> controlsCalling(const Interface &ui, const QString &action)
{
    return controlsWhere(ui,
                         [&action](const auto &binding) { return QLatin1String(binding.name) == action; });
}

} // namespace wiring

// Turns the lists into live connections and adds those that need more than one plain call. It must
// run only once: a second call would connect everything again, and one click would then run its
// action twice. The run and the pop-ups are used only when a handler fires, but the category check
// boxes and home ticks are used at once.
void AppDelegate::connectActions()
{
    // The lists go away when this function returns, so the handlers below keep their own copies of
    // the control and the action.
    const Bindings b = bindings(interface());
    // The captures are spelled out as new variables because C++17 does not let a lambda capture a
    // structured binding directly. With this as the context object, the connections end when the
    // AppDelegate is destroyed.
    for (const auto &[button, action, name] : b.buttons)
        connect(button, &QAbstractButton::clicked, this,
                [this, button = button, action = action] { (this->*action)(button); });
    for (const auto &[button, action, name] : b.choices) {
        connect(button, &QAbstractButton::clicked, this, [this, button = button, action = action] {
            // A checkable button changes its state before it sends clicked, so a click on the
            // chosen one has already unchecked it by now. It is checked again before the action
            // runs, so the action sees it chosen. setChecked does not send clicked, so this
            // handler is not entered again.
            if (!button->isChecked())
                button->setChecked(true);
            (this->*action)(button);
        });
    }
    // triggered also passes a checked flag, which the handler leaves out; the action gets the menu
    // item as its sender.
    for (const auto &[item, action, name] : b.menuItems)
        connect(item, &QAction::triggered, this,
                [this, item = item, action = action] { (this->*action)(item); });

    QAbstractButton *stop = canceldoTavicleantf;
    connect(stop, &QAbstractButton::clicked, this, [this, stop] {
        // Read before the first call, because that call can stop the run and change the answer. On
        // a click during a run the value is true and both actions are called; on a further click
        // after the run has stopped it is false and only the first one is.
        const bool running = !fixIssuesRun_->stopped();
        doTAVIMaintenanceCancel(stop);
        if (running)
            doTAVIMaintenanceCancel2(stop);
    });

    // The interval is stored when the user picks one, not when start-up restores it.
    QComboBox *interval = cloudControlCB;
    // activated is also sent when the user picks the entry that is already chosen, so
    // updateCloudEvery can be called without a change.
    connect(interval, &QComboBox::activated, this, [this, interval] { updateCloudEvery(interval); });

    // Escape closes the page shown in the overlay.
    auto *close = new QShortcut(QKeySequence::Cancel, interface().overlayWindow());
    // The action gets the shortcut itself as its sender, so closeTab cannot count on being passed
    // a button.
    connect(close, &QShortcut::activated, this, [this, close] { closeTab(close); });

    // Bound to the main window's content, so it does not compete with the overlay's Escape (the overlay
    // is the main window's child).
    auto *closePopUps = new QShortcut(QKeySequence::Cancel, interface().mainWindow()->centralWidget());
    // Limits the shortcut to the moments when the central widget or something inside it has the
    // keyboard. With the default window-wide context both Escapes could match the same key press,
    // and Qt then reports an ambiguous shortcut and activates neither.
    closePopUps->setContext(Qt::WidgetWithChildrenShortcut);
    connect(closePopUps, &QShortcut::activated, this, [this, closePopUps] {
        // Filled at each key press, so it holds the pop-up pointers as they are at that moment. A
        // new pop-up needs a row here and its name in kPopUpCloseActions.
        const std::pair<QWidget *, Action> popUps[] = {
            {popUpOnlineStarted, &AppDelegate::closeOnlineStartedPopUp},
            {popUpOnlineCompleted, &AppDelegate::closeOnlineCompletedPopUp},
            {popUpAutoScheduleStarted, &AppDelegate::closeAutoStartedPopUp},
            {popUpAutoScheduleCompleted, &AppDelegate::closeAutoCompletedPopUp}};
        for (const auto &[popUp, action] : popUps) {
            // Hidden pop-ups are passed over, so their close actions do not run without need. The
            // loop does not stop at the first match: one key press closes all the pop-ups that are
            // visible.
            if (popUp->isVisible())
                (this->*action)(closePopUps);
        }
    });

    // A home row's tick shows the one-click selection, whoever changes it.
    for (const CategoryInfo &c : categories()) {
        QAbstractButton *tick = this->*c.homeTick;
        // toggled reports only changes, so the present state has to be copied once by hand.
        // Without this a box that is already ticked would show an empty home tick until it was
        // next changed.
        tick->setChecked((this->*c.checkBox)->isChecked());
        // The link runs one way, from the box to the home tick. When the box goes from off to on,
        // setChecked(true) moves the tick, which sends toggled but not clicked, so
        // includeInFixIssues is not called and no loop starts. A click by the user on the tick
        // itself goes through includeInFixIssues.
        connect(this->*c.checkBox, &QAbstractButton::toggled, tick, &QAbstractButton::setChecked);
    }
}
