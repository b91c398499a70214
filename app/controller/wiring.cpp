#include "AppDelegate.h"
#include "Interface.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace {

using Action = void (AppDelegate::*)(QObject *);

template <typename T> T *findControl(const QList<QWidget *> &roots, const QString &name)
{
    for (QWidget *root : roots) {
        if (!root)
            continue;
        if (root->objectName() == name)
            if (auto *self = qobject_cast<T *>(root))
                return self;
        if (auto *found = root->findChild<T *>(name))
            return found;
    }
    return nullptr;
}

// Control → action. Buttons pass themselves as the sender.
struct Binding
{
    const char *control;
    Action action;
};

const Binding kButtons[] = {
    // Main window: header, navigation rail, scanning and home pages.
    {"allToolsButton", &AppDelegate::allTools},
    {"settingsButton", &AppDelegate::settings},
    {"navHomeButton", &AppDelegate::goToHome},
    {"navManageButton", &AppDelegate::goToManage},
    {"navOptimizeButton", &AppDelegate::goToOptimize},
    {"navRecoverButton", &AppDelegate::goToRecover},
    {"navEnhanceButton", &AppDelegate::goToEnhance},
    {"navRecommendationsButton", &AppDelegate::enhancementReccommendations},
    {"navHelpButton", &AppDelegate::Help},
    {"cancelbutton", &AppDelegate::skip2},
    {"scanAgaintf", &AppDelegate::doTAVIMaintenance},
    {"homeCleanJunkButton", &AppDelegate::cleanJunkFiles},
    {"homeCleanInternetButton", &AppDelegate::cleanInternetIssuesFiles},
    {"homeCleanHistoryButton", &AppDelegate::cleanSystemHistoryFiles},
    {"homeCleanTrashButton", &AppDelegate::cleanTrashFiles},
    {"homeCleanAppJunkButton", &AppDelegate::cleanAppJunkFiles},
    {"homeMemoryButton", &AppDelegate::systemMemory},
    {"homeDriveButton", &AppDelegate::driveUtilization},
    // Area pages and their tool pages.
    {"manageFolderManagerButton", &AppDelegate::folderManagerApp},
    {"manageRemoveDuplicatesButton", &AppDelegate::removeDuplicatesApp},
    {"manageZipButton", &AppDelegate::zipApp},
    {"manageFileManagerButton", &AppDelegate::fileManagerMain},
    {"manageDataWipeButton", &AppDelegate::dataWipeMain},
    {"optimizeMemoryOptimizerButton", &AppDelegate::memoryOptimizerApp},
    {"optimizePowerManagerButton", &AppDelegate::powerManagerApp},
    {"optimizeSystemStatisticsButton", &AppDelegate::systemStatisticsApp},
    {"optimizeSystemMemoryButton", &AppDelegate::systemMemory},
    {"optimizeDriveButton", &AppDelegate::driveUtilization},
    {"recoverRecoverFilesButton", &AppDelegate::recoverFilesApp},
    {"recoverOnlineBackupButton", &AppDelegate::onlineBackup},
    {"recoverRepairFilesButton", &AppDelegate::reapirFiles},
    {"enhancePrivacyCleanerButton", &AppDelegate::privacyCleanerApp},
    {"enhanceFileProtectorButton", &AppDelegate::fileProtectorApp},
    {"enhanceFileEraserButton", &AppDelegate::fileEraserApp},
    {"enhanceRecommendationsButton", &AppDelegate::enhancementReccommendations},
    {"enhanceDataWipeButton", &AppDelegate::dataWipe},
    {"dataWipeFileEraserButton", &AppDelegate::fileEraserApp},
    {"dataWipePrivacyCleanerButton", &AppDelegate::privacyCleanerApp},
    {"dataWipeFileManagerButton", &AppDelegate::fileManager},
    {"dataWipeBackButton", &AppDelegate::goToEnhance},
    {"fileManagerFolderManagerButton", &AppDelegate::folderManagerApp},
    {"fileManagerRemoveDuplicatesButton", &AppDelegate::removeDuplicatesApp},
    {"fileManagerZipButton", &AppDelegate::zipApp},
    {"fileManagerBackButton", &AppDelegate::goToManage},
    {"repairFilesRecoverFilesButton", &AppDelegate::recoverFilesApp},
    {"repairFilesOnlineBackupButton", &AppDelegate::onlineBackup},
    {"repairFilesBackButton", &AppDelegate::goToRecover},
    // Overlay: its close controls and the clean pages.
    {"overlayCloseButton", &AppDelegate::closeTab},
    {"canceljunkcleantf", &AppDelegate::performJunkFilesClean},
    {"canceltrashcleantf", &AppDelegate::performTrashFilesClean},
    {"cancelappjunkcleantf", &AppDelegate::performAppJunkFilesClean},
    {"internetIssuesCleanButton", &AppDelegate::performInternetIssuesClean},
    {"cancelinternetcleantf", &AppDelegate::performInternetIssuesClean},
    {"cacheCheckButton", &AppDelegate::cacheCheckButtonPressed},
    {"cookiesCheckButton", &AppDelegate::cookiesCheckButtonPressed},
    {"internethistoryCheckButton", &AppDelegate::internethistoryCheckButtonPressed},
    {"downloadshistorycacheCheckButton", &AppDelegate::downloadsCheckButtonPressed},
    {"internetDeselectAllButton", &AppDelegate::deselectAllInternetCleanCheckButtons},
    {"internetSelectAllButton", &AppDelegate::deselectAllInternetCleanCheckButtons},
    {"systemHistoryCleanButton", &AppDelegate::performSystemHistoryClean},
    {"cancelsystemhistorycleantf", &AppDelegate::performSystemHistoryClean},
    {"recAppsCheckButton", &AppDelegate::recAppsCheckButtonPressed},
    {"recDocsCheckButton", &AppDelegate::recDocsCheckButtonPressed},
    {"recPlacesCheckButton", &AppDelegate::recPlacesCheckButtonPressed},
    {"recServerListCheckButton", &AppDelegate::recServerListCheckButtonPressed},
    {"deselectSysHistf", &AppDelegate::deselectAllSystemHistoryCleanCheckButtons},
    {"historySelectAllButton", &AppDelegate::deselectAllSystemHistoryCleanCheckButtons},
    // All tools page.
    {"allToolsOneClickButton", &AppDelegate::oneClickFromAllTools},
    {"allToolsManageButton", &AppDelegate::goToManageAllTools},
    {"allToolsOptimizeButton", &AppDelegate::goToOptimizeAllTools},
    {"allToolsRecoverButton", &AppDelegate::goToRecoverAllTools},
    {"allToolsEnhanceButton", &AppDelegate::goToEnhanceAllTools},
    {"allToolsFolderManagerButton", &AppDelegate::folderManagerApp},
    {"allToolsRemoveDuplicatesButton", &AppDelegate::removeDuplicatesApp},
    {"allToolsZipButton", &AppDelegate::zipApp},
    {"allToolsMemoryOptimizerButton", &AppDelegate::memoryOptimizerApp},
    {"allToolsPowerManagerButton", &AppDelegate::powerManagerApp},
    {"allToolsSystemStatisticsButton", &AppDelegate::systemStatisticsApp},
    {"allToolsSystemMemoryButton", &AppDelegate::systemMemory},
    {"allToolsDriveButton", &AppDelegate::driveUtilization},
    {"allToolsRecoverFilesButton", &AppDelegate::recoverFilesApp},
    {"allToolsOnlineBackupButton", &AppDelegate::onlineBackup},
    {"allToolsPrivacyCleanerButton", &AppDelegate::privacyCleanerApp},
    {"allToolsFileProtectorButton", &AppDelegate::fileProtectorApp},
    {"allToolsFileEraserButton", &AppDelegate::fileEraserApp},
    {"allToolsRecommendationsButton", &AppDelegate::enhancementReccommendations},
    {"allToolsHelpButton", &AppDelegate::Help},
    {"allToolsFAQButton", &AppDelegate::FAQ},
    {"allToolsSupportButton", &AppDelegate::support},
    {"allToolsAccountButton", &AppDelegate::cloudControl},
    {"allToolsFacebookButton", &AppDelegate::openFacebookPage},
    {"allToolsGooglePlusButton", &AppDelegate::openGooglePlusPage},
    {"allToolsTwitterButton", &AppDelegate::openTwitterPage},
    // Memory, drive and recommendations pages.
    {"optimizeMemoryButton", &AppDelegate::optimizeSystemMemory},
    {"driveManageButton", &AppDelegate::goToManageAllTools},
    {"erJunkCleantf", &AppDelegate::cleanJunkFromER},
    {"erBrowserCleantf", &AppDelegate::cleanBrowserFromER},
    {"erSystemHistoryCleantf", &AppDelegate::cleanSystemHistoryFromER},
    {"erAppJunkCleantf", &AppDelegate::cleanAppJunkFromER},
    {"erTrashCleantf", &AppDelegate::cleanTrashFromER},
    {"erBinaryJunkCleantf", &AppDelegate::cleanBinaryCutterFromER},
    {"erExtionFilesCleantf", &AppDelegate::cleanExtensionsFromER},
    {"erMemoryButton", &AppDelegate::optimizeSystemMemoryFromER},
    {"erDriveButton", &AppDelegate::manageFromER},
    // Settings page.
    {"generalTabButton", &AppDelegate::generalSettings},
    {"oneClickTabButton", &AppDelegate::oneClickSettings},
    {"autoTabButton", &AppDelegate::autoMaintenanceSettings},
    {"autoMaintenanceClickHereButton", &AppDelegate::autoMaintenanceClickHere},
    {"buttonToggleLoginItem", &AppDelegate::toggleLoginItem},
    {"onOfButton", &AppDelegate::onOffAutoMaintenance},
    {"settingsCancelButton", &AppDelegate::closeTab},
    {"applyButton", &AppDelegate::applySettings},
    // Pop-ups.
    {"popUpOnlineStartedCloseButton", &AppDelegate::closeOnlineStartedPopUp},
    {"popUpOnlineCompletedCloseButton", &AppDelegate::closeOnlineCompletedPopUp},
    {"popUpAutoScheduleStartedCloseButton", &AppDelegate::closeAutoStartedPopUp},
    {"popUpAutoScheduleCompletedCloseButton", &AppDelegate::closeAutoCompletedPopUp},
    {"popUpOnlineStartedAccountButton", &AppDelegate::cloudLoginOnPopUp},
    {"popUpOnlineCompletedAccountButton", &AppDelegate::cloudLoginOnPopUp},
    {"popUpOnlineCompletedLikeButton", &AppDelegate::faceBookLikeOnPopUp},
    {"popUpAutoScheduleCompletedLikeButton", &AppDelegate::faceBookLikeOnPopUp},
};

// The mode and schedule-type buttons of the settings page: the actions clear the others, and a click on the
// chosen one leaves it chosen, as a radio button does.
const Binding kChoices[] = {
    {"startAutoIdleButton", &AppDelegate::startAutoMaintenanceWhenIdle},
    {"startAutoOnScheduleButton", &AppDelegate::onScheduleMaintenance},
    {"dailyButton", &AppDelegate::setOnScheduleDaily},
    {"runOnceButton", &AppDelegate::setOnScheduleRunOnce},
    {"weeklyButton", &AppDelegate::setOnScheduleWeekly},
};

const Binding kMenuItems[] = {
    {"actionOpen", &AppDelegate::launchApplication},
    {"actionScanNow", &AppDelegate::oneClickMaintenance},
    {"actionQuit", &AppDelegate::quitApplication},
    {"actionHelp", &AppDelegate::Help},
    {"actionFAQ", &AppDelegate::FAQ},
    {"actionSupport", &AppDelegate::support},
    {"actionAccount", &AppDelegate::cloudControl},
    {"actionOnlineBackup", &AppDelegate::onlineBackup},
    {"actionFacebook", &AppDelegate::openFacebookPage},
    {"actionGooglePlus", &AppDelegate::openGooglePlusPage},
    {"actionTwitter", &AppDelegate::openTwitterPage},
};

} // namespace

void AppDelegate::connectActions()
{
    const QList<QWidget *> roots = interface().roots();

    for (const Binding &binding : kButtons) {
        auto *button = findControl<QAbstractButton>(roots, QString::fromLatin1(binding.control));
        if (!button)
            continue;
        const Action action = binding.action;
        connect(button, &QAbstractButton::clicked, this, [this, button, action] { (this->*action)(button); });
    }

    for (const Binding &binding : kChoices) {
        auto *button = findControl<QAbstractButton>(roots, QString::fromLatin1(binding.control));
        if (!button)
            continue;
        const Action action = binding.action;
        connect(button, &QAbstractButton::clicked, this, [this, button, action] {
            if (!button->isChecked())
                button->setChecked(true);
            (this->*action)(button);
        });
    }

    for (const Binding &binding : kMenuItems) {
        auto *item = findControl<QAction>(roots, QString::fromLatin1(binding.control));
        if (!item)
            continue;
        const Action action = binding.action;
        connect(item, &QAction::triggered, this, [this, item, action] { (this->*action)(item); });
    }

    // Stopping a fix-issues run also tells the engine, unless the run was already stopped.
    if (auto *stop = findControl<QAbstractButton>(roots, QStringLiteral("canceldoTavicleantf"))) {
        connect(stop, &QAbstractButton::clicked, this, [this, stop] {
            const bool running = stop->text() != QStringLiteral("Cancel");
            doTAVIMaintenanceCancel(stop);
            if (running)
                doTAVIMaintenanceCancel2(stop);
        });
    }

    // The interval is stored when the user picks one, not when start-up restores it.
    if (auto *interval = findControl<QComboBox>(roots, QStringLiteral("cloudControlCB")))
        connect(interval, &QComboBox::activated, this, [this, interval] { updateCloudEvery(interval); });

    // Escape closes the page shown in the overlay.
    if (QWidget *overlay = interface().overlayWindow()) {
        auto *close = new QShortcut(QKeySequence::Cancel, overlay);
        connect(close, &QShortcut::activated, this, [this, close] { closeTab(close); });
    }
}
