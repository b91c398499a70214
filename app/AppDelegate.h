// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Session.h"
#include "contract/Notifications.h"
#include "link/EngineLink.h"
#include "logic/Category.h"
#include "logic/CleanProgress.h"
#include "logic/ScanDetails.h"
#include "platform/Files.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "platform/Scheduler.h"
#include "window/Pages.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QAction;
class QComboBox;
class QDateTimeEdit;
class QFrame;
class QLabel;
class QListView;
class QMainWindow;
class QMenu;
class QScrollArea;
class QScrollBar;
class QStackedWidget;
class QSpinBox;
class QSystemTrayIcon;
class QWidget;
class CleanProgressFeature;
class CleanPanels;
class HistoryItemsClean;
class InternetIssuesClean;
class JunkAndTrashClean;
class CleanProgressView;
class ElidedLabel;
class DetailsFeature;
class StatusFeature;
class DetailsView;
class KeepListPage;
class AutomaticRuns;
class NextRunSummary;
class PopUps;
class SettingsFeature;
class StartupEntries;
class PieChart;
class PieChartForDriveUtilization;
class Interface;
class FixIssuesRun;
class RecommendationsPage;
class Selection;
class NavigationFeature;
class LinksFeature;
class ToolsFeature;
class ScanFeature;
namespace protocol {
struct Request;
struct Observation;
} // namespace protocol

namespace platform {
class Alert;
class LoginItems;
class UserDefaults;
class Workspace;
} // namespace platform

// What the controller needs from the platform. The program passes the real implementations, tests fakes.
struct Services
{
    platform::Scheduler &scheduler;
    platform::NotificationCenter &distributed; // the engine channel on the session bus
    platform::NotificationCenter &local;       // the application's own centre
    platform::Workspace &workspace;
    platform::Alert &alert;
    platform::UserDefaults &defaults;
    std::function<void()> terminate; // ends the application
    std::function<void()> activate;  // brings the application to the front
    bool createStatusItem = true;
    // Whether the desktop shows status-bar items; unset asks the desktop (QSystemTrayIcon).
    std::function<bool()> statusAreaAvailable;
};

// The one controller: holds the outlets and the features and names every operation. An operation is a
// forward in controller/<area>.cpp to the feature that does the work; controller/setup/ builds the
// features (the constructor is setup/compose.cpp) and ties their reports to the operations. Only
// controller/setup/ and wiring.cpp call from one area into another.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    AppDelegate(Services services, Interface &interface, QObject *parent = nullptr);
    ~AppDelegate() override;

    // Outlets, bound from the uic forms of the loaded windows (Outlets.def).
#define OUTLET(Class, name, form) Class *name = nullptr;
#define OUTLET_WINDOW(Class, name, window) Class *name = nullptr;
#include "window/Outlets.def"
#undef OUTLET
#undef OUTLET_WINDOW

    // What several features read (Session.h).
    Session session;
    // The pop-ups of automatic runs, for what they show.
    const PopUps &automationPopUps() const
    {
        return *popUps;
    }
    // The other automation features, for what they hold.
    SettingsFeature &automationSettings()
    {
        return *settingsPage_;
    }
    const AutomaticRuns &automaticRuns() const
    {
        return *automaticRuns_;
    }
    const StartupEntries &startupEntries() const
    {
        return *startupEntries_;
    }

    // --- The engine channel (AppDelegate.cpp; by the protocol's tables, controller/engine.cpp) ---
    // Posts a request to the engine with the fixed user info and deliver-immediately set, storing the
    // centre in `center`.
    void postRequest(const QString &name, const QString &object = contract::requestObject,
                     const QVariantMap &more = {});
    // Holds an observation on `center` (at most once).
    void observe(const QString &handler, const QString &name, const QString &object,
                 void (AppDelegate::*method)(const platform::Notification &));
    void stopObserving(const QString &handler, const QString &name, const QString &object);
    // The same, by the protocol's tables (controller/Protocol.h).
    void postRequest(const protocol::Request &request, const QVariantMap &more = {});
    void observe(const protocol::Observation &observation);
    void stopObserving(const protocol::Observation &observation);

    // --- The engine behind every request (controller/engine.cpp) ---
    using EngineWait = ::EngineWait; // link/EngineLink.h
    // Posts a request the window waits on: started engine first when nobody holds its name, the request
    // said once it is up. It carries requestKeys as they are when it is sent.
    void sendToEngine(const protocol::Request &request, EngineWait wait);
    // What a request carries beside the fixed user info: an automatic run's scan and clean say so and give
    // the trash's age rule; a clean says when the scan the pages show began, so that it removes nothing
    // newer (contract::requestKeys).
    QVariantMap requestKeys(const protocol::Request &request) const;
    // A scheduled or online run is under way and its scan or fix-issues run is being asked for.
    bool inAutomaticRun() const
    {
        return session.applySender && (session.popUpAuto || session.doTAVIOnCloud);
    }
    // Settings, One Click: automatic runs empty only the trash items trashed more than this many days ago.
    int trashAgeRuleDays() const;

    // --- Launch and lifecycle (controller/launch.cpp) ---
    void awakeFromNib();
    void applicationDidFinishLaunching();
    void initBOOLValues();
    void setAttributesForFirstLaunch();
    void setAttributesForAntiFirstLaunch();
    void applicationDidBecomeActive();
    void windowWillClose();
    void launchApplication(QObject *sender);
    void quitApplication(QObject *sender);
    // Ends the programs of the suite this window started (and the engine, which serves it alone).
    void endStartedPrograms();
    void applicationWillTerminate();
    // Without a status area, tells once (a notice in the window) how to reopen and quit.
    void noteMissingStatusArea();
    // Whether the desktop shows status-bar items.
    bool hasStatusArea() const;
    void createPlistFile();
    void checkFileSize(const platform::Notification &notification);
    // What atomic writes of the window's files left when they were killed: their old temporary files go.
    void removeTemporariesOfInterruptedWrites();

    // --- Scan (scan/, forwarded from controller/scan.cpp) ---
    ScanFeature &scan()
    {
        return *scan_;
    }
    void setUpScan(); // after the actions are connected
    void scanIssues();
    void launchPCInScanningMode(); // the scan's request, one second after its start
    void scanCompletedNotification(const platform::Notification &notification);
    void systemScanCompletedNotification(const platform::Notification &notification);
    void browserScanCompletedNotification(const platform::Notification &notification);
    void recentScanCompletedNotification(const platform::Notification &notification);
    void skip2(QObject *sender); // the scanning page's skip: the store's figures shown as they are
    void skip(QObject *sender);  // a skip that stores the selection and ends an online run as skipped
    void scanSkipPressed();
    void invalidateTimers(); // no later step or mark of the scan is shown
    // The scanning page's steps 1 to 7, what is scanned and what comes next.
    void changeJunkInternetTxt();
    void changeInternetSysTxt();
    void changeSysTrashtxt();
    void changeTrashAppJunkTxt();
    void changeAppJunkBinTxt();
    void changeBinaryExtTxt();
    void FinishTxt();
    void getBrowserJunkValue(); // presents the results store's figures after the engine's answer
    void setValuesWhenScanSkipped();
    quint64 getTotalIssues();
    void changeScanTexts(); // starts the seven steps

    // --- Single-category cleaning (controller/clean.cpp forwards to clean/) ---
    // The internet issues page: its answers awaited, its select-all control.
    const InternetIssuesClean &internetClean() const
    {
        return *internetClean_;
    }
    void cleanJunkFiles(QObject *sender);
    void cleanTrashFiles(QObject *sender);
    void cleanAppJunkFiles(QObject *sender);
    void performJunkFilesClean(QObject *sender);
    void performTrashFilesClean(QObject *sender);
    void performAppJunkFilesClean(QObject *sender);  // a press while its clean runs cancels it
    void performAppJunkFilesClean2(QObject *sender); // starts the clean whatever the control's state
    void junkCleanCompletedNotification(const platform::Notification &notification);
    void trashCleanCompletedNotification(const platform::Notification &notification);
    void appJunkCleanCompletedNotification(const platform::Notification &notification);
    void cancelAppJunkClean(); // the engine's word on a cancel: the page was closed when it was made
    // A clean's answer shown: the page reads "Cleaned" and closes, the home page counts nothing.
    void changejunkcleanattr();
    void changetrashcleanattr();
    void changeAppJunkCleanAttr();
    void cleanInternetIssuesFiles(QObject *sender);
    void performInternetIssuesClean(QObject *sender);
    void performInternetCacheClean();
    void performInternetCookiesClean();
    void performInternetHistoryClean();
    void performInternetDownloadsClean();
    void internetCacheCleanCompletedNotification(const platform::Notification &notification);
    void internetCookiesCleanCompletedNotification(const platform::Notification &notification);
    void internetHistoryCleanCompletedNotification(const platform::Notification &notification);
    void internetDownloadsCleanCompletedNotification(const platform::Notification &notification);
    void cacheCheckButtonPressed(QObject *sender);
    void cookiesCheckButtonPressed(QObject *sender);
    void internethistoryCheckButtonPressed(QObject *sender);
    void downloadsCheckButtonPressed(QObject *sender);
    void deselectAllInternetCleanCheckButtons(QObject *sender);
    void cleanSystemHistoryFiles(QObject *sender);
    void performSystemHistoryClean(QObject *sender);
    void performRecAppsClean();
    void performRecDocsClean();
    void performRecPlacesClean();
    void performRecServerListClean();
    void recAppsCleanCompletedNotification(const platform::Notification &notification);
    void recDocsCleanCompletedNotification(const platform::Notification &notification);
    void recPlacesCleanCompletedNotification(const platform::Notification &notification);
    void recServerListCleanCompletedNotification(const platform::Notification &notification);
    void recAppsCheckButtonPressed(QObject *sender);
    void recDocsCheckButtonPressed(QObject *sender);
    void recPlacesCheckButtonPressed(QObject *sender);
    void recServerListCheckButtonPressed(QObject *sender);
    void deselectAllSystemHistoryCleanCheckButtons(QObject *sender);
    // 1 while the next press of the system history page's select-all control deselects.
    int deselectsyshisclickcount() const;

    // --- Clean panels before and after (controller/clean.cpp forwards to clean/CleanPanels) ---
    // The one-click page's status of a ticked category before and after the fix-issues run cleans it.
    void setChangesBeforeJunkClean();
    void setChangesBeforeBrowserClean();
    void setChangesBeforeSystemHistoryClean();
    void setChangesBeforeTrashClean();
    void setChangesBeforeAppJunkClean();
    void setChangesAfterJunkClean();
    void setChangesAfterBrowserClean();
    void setChangesAfterSystemHistoryClean();
    void setChangesAfterTrashClean();
    void setChangesAfterAppJunkClean();
    void changeTextColor();                       // a new scan's counts in red
    void resetIndividualCleanTextValueAndColor(); // the clean pages' idle texts, their progress empty
    // A category with nothing left on the one-click page: "No Items To Clean" in clean green.
    void showNothingToClean(Category category);

    // --- Fix-issues run and recommendations (controller/maintenance.cpp; the work is maintenance/'s) ---
    FixIssuesRun &fixIssuesRun()
    {
        return *fixIssuesRun_;
    }
    void doTAVIMaintenance(QObject *sender);        // the home page's action: a scan first, or the run
    void fixIssues();                               // the run of the ticked categories
    void doTAVIMaintenanceCancel(QObject *sender);  // the stop's press, the window's part
    void doTAVIMaintenanceCancel2(QObject *sender); // the stop's press, the engine's part
    void oneClickMaintenance(QObject *sender);      // a new scan
    void oneClickFromAllTools(QObject *sender);     // the overlay closed, a new scan
    void systemCleanCompletedNotification(const platform::Notification &notification);
    void browserCleanCompletedNotification(const platform::Notification &notification);
    void recentsCleanCompletedNotification(const platform::Notification &notification);
    void enhancementReccommendations(QObject *sender); // opens the recommendations page
    void hideORUnhideERBoxes();                        // its boxes as the home page shows the results
    void cleanJunkFromER(QObject *sender);
    void cleanBrowserFromER(QObject *sender);
    void cleanSystemHistoryFromER(QObject *sender);
    void cleanTrashFromER(QObject *sender);
    void cleanAppJunkFromER(QObject *sender);
    void cleanBinaryCutterFromER(QObject *sender);
    void cleanExtensionsFromER(QObject *sender);
    void manageFromER(QObject *sender);
    void optimizeSystemMemoryFromER(QObject *sender);

    // --- One-click selection and saved states (controller/selection.cpp; the work is maintenance/'s) ---
    bool addOneClickSettings(); // false when the results store could not be changed
    // The one-click page's status labels for the selection: "To Be Cleaned" or "Not Selected".
    void showSelectionStatus();
    void saveStates();            // restores the one-click selection and the settings from the results store
    void checkValuesOfAllItems(); // Session::allValuesZeroOrSkipped anew
    void checkBoxSelection();     // Session::allValuesZeroOrSkippedWithCB anew
    bool isNothingSelected();     // Session::nothingSelected anew
    void resetOneClickTFs();      // the one-click page's counts read "To Be Cleaned"
    void setAllImagesHidden();    // the one-click page's done marks hidden
    void oneClickSettings(QObject *sender); // the settings page's one-click tab
    // A home row's tick: the same selection as the one-click settings, stored at once.
    void includeInFixIssues(QObject *sender);

    // --- Settings, schedule, triggers and pop-ups (controller/automation.cpp, forwarded to automation/) ---
    void generalSettings(QObject *sender);
    void autoMaintenanceSettings(QObject *sender);
    void autoMaintenanceClickHere(QObject *sender); // the page's "click here": the automatic maintenance tab
    void onOffAutoMaintenance(QObject *sender);     // the switch turned the other way
    // The automatic-maintenance switch on or off: its look, its checked state and the boxes it shows.
    void showAutoMaintenanceSwitch(bool on);
    void startAutoMaintenanceWhenIdle(QObject *sender); // the mode chosen: when idle
    void onScheduleMaintenance(QObject *sender);        // the mode chosen: on a schedule
    void setOnScheduleDaily(QObject *sender);
    void setOnScheduleRunOnce(QObject *sender);
    void setOnScheduleWeekly(QObject *sender);
    void applySettings(QObject *sender);
    void createPlistFileForSchedule();
    void mergeDateValues(); // the run-once pickers' day and time into the schedule's runOnceDate
    QString getToday();     // the daily picker's moment as text, logged beside the clock's
    // Starts the automatic run asked for (scheduled or online): its scan, then the fix-issues run.
    void test();
    void checkForScheduledHelperPlistValue(); // polls the schedule helper's trigger flag
    void checkForScanningOnline();            // polls the online agent's trigger flag
    void allPopupsVisibilty(); // the hide timer's end: every pop-up goes unless the pointer rests on one
    void closeAllPopUpWindow();
    void closeOnlineStartedPopUp(QObject *sender);
    void closeOnlineCompletedPopUp(QObject *sender);
    void closeAutoStartedPopUp(QObject *sender);
    void closeAutoCompletedPopUp(QObject *sender);
    void mouseEntered(int trackerId);
    void mouseExited(int trackerId);
    void MBoxHover();                          // the home box's pointing-hand cursor
    void MBoxNormal();                         // the home box's frame without a line
    void faceBookLikeOnPopUp(QObject *sender); // opens the like page of the link files
    void cloudLoginOnPopUp(QObject *sender);   // opens the account page with the identifiers
    void updateCloudEvery(QObject *sender);    // stores how often the online agent asks for a run

    // --- Companions' launch agents and the login item (controller/agents.cpp, forwarded to automation/) ---
    bool createLaunchedAgentForScheduleHelper(); // false when its file could not be written
    void createLaunchedAgentForOnlineCommunication();
    void toggleLoginItem(QObject *sender);
    // Removes the login item and the companions' autostart entries and launch-agent files (not the data
    // directory) and says what was removed.
    void removeStartUpEntries(QObject *sender);
    void enableStartUpLaunch(); // the login item follows its switch
    // The login-items list is the session's autostart folder.
    bool loginItemExistsWithLoginItemReferenceForPath(const platform::LoginItems &list,
                                                      const QString &bundle);
    void enableLoginItemWithLoginItemsReferenceForPath(platform::LoginItems &list, const QString &bundle);
    void disableLoginItemWithLoginItemsReferenceForPath(platform::LoginItems &list, const QString &bundle);

    // --- What the next automatic run will do, in the status item's menu (controller/nextrun.cpp, forwarded
    // to automation/NextRunSummary) ---
    void setUpNextRun(); // after the actions are connected
    // The menu's summary shown anew: when the next scheduled run is due (or that none is) and what it
    // cleans, with the trash's age rule.
    void showNextRun();
    // The next slot of the schedule the helper runs, after now; none without a schedule.
    std::optional<QDateTime> nextScheduledRun() const;
    QStringList nextRunLines(const std::optional<QDateTime> &due) const;
    // A time of day as the locale writes it, to the minute.
    static QString minuteText(const QTime &time);

    // --- Memory and drive (status/) ---
    StatusFeature &status()
    {
        return *status_;
    }
    void setUpStatus(); // after the actions are connected
    void getSystemMemory();
    void getSystemMemoryPercentage();
    void setSystemMemoryPercentage();
    void updateSystemMemoryPercentage();
    void getDriveUtilization();
    void systemMemory(QObject *sender);
    void driveUtilization(QObject *sender);
    void optimizeSystemMemory(QObject *sender);

    // --- Tools, links and navigation (controller/navigation.cpp, forwarded to navigation/) ---
    void loadURLs(); // reads the link file's addresses and shows the controls of those that lead somewhere
    void FAQ(QObject *sender);
    void support(QObject *sender);
    void Help(QObject *sender);
    void cloudControl(QObject *sender); // opens the account page
    void openFacebookPage(QObject *sender);
    void openGooglePlusPage(QObject *sender);
    void openTwitterPage(QObject *sender);
    void onlineBackup(QObject *sender);
    void fileEraserApp(QObject *sender);
    void fileProtectorApp(QObject *sender);
    void folderManagerApp(QObject *sender);
    void launchDefragApp(QObject *sender);
    void memoryOptimizerApp(QObject *sender);
    void powerManagerApp(QObject *sender);
    void privacyCleanerApp(QObject *sender);
    void recoverFilesApp(QObject *sender);
    void removeDuplicatesApp(QObject *sender);
    void systemStatisticsApp(QObject *sender);
    void zipApp(QObject *sender);
    void goToHome(QObject *sender);
    void goToManage(QObject *sender);
    void goToOptimize(QObject *sender);
    void goToRecover(QObject *sender);
    void goToEnhance(QObject *sender);
    void goToManageAllTools(QObject *sender);
    void goToOptimizeAllTools(QObject *sender);
    void goToRecoverAllTools(QObject *sender);
    void goToEnhanceAllTools(QObject *sender);
    void dataWipe(QObject *sender);
    void dataWipeMain(QObject *sender);
    void dataWipeBack(QObject *sender); // to the page Data Wipe was opened from
    void fileManager(QObject *sender);
    void fileManagerMain(QObject *sender);
    void reapirFiles(QObject *sender); // the Repair Files page
    void settings(QObject *sender);
    void allTools(QObject *sender);
    void positionHUDWindow();       // shows the overlay window on the main window's lower-left corner
    void closeTab(QObject *sender); // closes the overlay window
    void resetAnimations();         // the scanning page's area marks grey, its animation playing
    // Each area's tick on the scanning page; Optimize's also ends the animation.
    void setManageVariables();
    void setOptimizeVariables();
    void setRecoverVariables();
    void setEnhanceVariables();
    void setAttributedStringIntextField();  // the skip marks' text (session.attrString)
    void setToolTips();                     // the home page headers' tool tips
    void gradbuttonaction(QObject *sender); // logs its press only

    // --- Workflow state (launch values set by initBOOLValues) ---
    QString path;
    QString bundlePath;
    QString PrivacyCleanerPath;
    QSystemTrayIcon *statusItem = nullptr;
    platform::NotificationCenter *center = nullptr;

    // --- Details of the last scan and clean, the never-clean list (details/) ---
    DetailsFeature &details()
    {
        return *details_;
    }
    const DetailsFeature &details() const
    {
        return *details_;
    }
    // Hands the feature its widgets and restores each list's open state (after the actions are connected).
    void setUpDetails();
    void updateUnitLabels();
    void presentDetails();
    void reportFreed();
    QString freedText() const;
    void neverCleanSettings(QObject *sender);
    void addNeverCleanFolder(QObject *sender);
    void addNeverCleanFile(QObject *sender);
    void removeNeverClean(QObject *sender);
    void addKeepSignedInSite(QObject *sender);
    void removeKeepSignedInSite(QObject *sender);

private:
    // Unit tests drive a few of the steps below directly (tests/unit/automation).
    friend struct AppDelegateTestAccess;

    // The project's own helpers and their state, by the file that defines their forwards (their setUp…()
    // in controller/setup/).

    // --- AppDelegate.h, AppDelegate.cpp ---
    // The loaded windows and the platform.
    Interface &interface()
    {
        return interface_;
    }
    Services &services()
    {
        return services_;
    }
    platform::Scheduler &scheduler()
    {
        return services_.scheduler;
    }
    bool eventFilter(QObject *watched, QEvent *event) override;
    void bindOutlets();
    // Results store access: a fresh read of `path`; no value for a missing or empty store.
    std::optional<platform::Dictionary> readResultsStore() const;
    // Read, change, write back atomically; nothing is written when the read gave no dictionary.
    bool updateResultsStore(const std::function<void(platform::Dictionary &)> &change);

    Services services_;
    Interface &interface_;

    // --- controller/launch.cpp ---
    // Launches a program of the suite and remembers it when this window started it.
    bool launchSuiteProgram(const QString &bundlePath, int options);
    QSet<QString> startedPrograms; // bundle identifiers

    // --- controller/scan.cpp (scan/) ---
    // At a later start, the last scan's stored figures (which writes nothing and starts nothing).
    void presentStoredResults();
    // After a clean, the figures the pages show go into the results store: a later start shows what is
    // left, not the scan's figures from before the clean.
    void storeShownResults();
    std::unique_ptr<ScanFeature> scan_;
    // --- controller/engine.cpp: forwards to link/EngineLink ---
    void forgetUnheardScan(); // a new scan, or its answer, makes an unheard one moot
    void endEngineWait(EngineWait wait);
    std::unique_ptr<EngineLink> engineLink_;
    void setUpEngineLink(); // first of all
    // Ends the waits with the reason they will get no answer: their controls usable, the user told
    // (controller/setup/engine.cpp, on the link's waitsLost).
    void endEngineWaits(QSet<EngineWait> waits, const QString &why); // a copy: it ends them
    void releaseWait(EngineWait wait);

    // --- controller/clean.cpp (clean/) ---
    void setUpCleans(); // binds the clean features, right after the outlets
    // Opens the overlay page of a category's clean.
    void showCleanPage(Category category);
    // A clean page's start control usable again, its clean's wait over; those of the junk, trash and
    // internet pages when a new scan starts or the overlay closes.
    void releaseCleanControl(EngineWait wait);
    void releaseCleanControls();
    void historyCleanAbandoned(); // the engine went away: no system history answer is awaited
    std::unique_ptr<JunkAndTrashClean> junkAndTrash_;
    std::unique_ptr<InternetIssuesClean> internetClean_;
    std::unique_ptr<HistoryItemsClean> systemHistory_;
    std::unique_ptr<CleanPanels> cleanPanels_;

    // --- controller/maintenance.cpp ---
    void setUpFixIssuesRun();    // before the actions are connected
    void setUpRecommendations(); // the same
    void nameRecommendationButtons();
    std::unique_ptr<FixIssuesRun> fixIssuesRun_;
    std::unique_ptr<RecommendationsPage> recommendations_;

    // --- controller/selection.cpp ---
    void setUpSelection();         // before the actions are connected
    bool storeOneClickSelection(); // false when the results store could not be changed
    std::unique_ptr<Selection> selection_;

    // --- controller/automation.cpp, controller/agents.cpp, controller/nextrun.cpp (automation/) ---
    // Builds the automation features from the outlets (from the constructor).
    void setUpAutomation();
    // Children of the controller.
    StartupEntries *startupEntries_ = nullptr;
    PopUps *popUps = nullptr;
    SettingsFeature *settingsPage_ = nullptr;
    AutomaticRuns *automaticRuns_ = nullptr;
    NextRunSummary *nextRun_ = nullptr;
    void trackPopUpPointer();  // from launch: a pointer over a pop-up keeps it shown
    void forgetPopUpPointer(); // at launch values
    // The end of the automatic runs under way, in their completed pop-ups ("OCS" for an online run): what
    // they fixed, or, with a failure, why they fixed nothing. Clears their flags.
    void reportAutomaticRunEnd(const QString &countText, const QString &failure = QString());
    void presentRunOutcome(QWidget *popUp, QLabel *countField, const QString &countText,
                           const QString &failure);
    // "infoTransactional.plist": read, set one key, write back; nothing when the file is missing.
    bool storeTransactionalValue(const QString &key, const QString &value);
    // The address in "CloudLoginURL.dat", as the file holds it.
    QString cloudLoginBase() const;

    // --- status/ ---
    void stopPageRefresh();
    std::unique_ptr<StatusFeature> status_;

    // --- controller/navigation.cpp: forwards to navigation/ ---
    void setUpNavigation(); // after the actions are connected
    // Recomputes the selection predicates and sets the home page's two status texts from them.
    void refreshHomeTexts();
    // Starts one of the suite's tools, or the desktop's own program for its job (ToolsFeature).
    void launchTool(const QString &bundleName, int options);
    void showTools(); // each tool's tiles, as what is installed allows
    // A bundle of the suite by name, in <bundlePath>/Kalu TAVI.app/Contents/MacOS.
    QString suiteBundlePath(const QString &name) const;
    // The account address with the identifiers of "infoMaster.plist" as its query.
    QString accountLink(const QString &address) const;
    void selectPage(MainPage page);
    void selectPage(OverlayPage page);
    std::unique_ptr<NavigationFeature> navigation_;
    std::unique_ptr<LinksFeature> links_;
    std::unique_ptr<ToolsFeature> tools_;

    // --- details/ ---
    std::unique_ptr<DetailsFeature> details_;

    // --- controller/clean.cpp: forwards to clean/CleanProgressFeature ---
    void setUpProgress(); // after the actions are connected
    // Shows how far a clean is on `view`: the engine reports under `requests`, about `items` (as the engine
    // names them, in its order), each measured against the count of the last scan.
    void startProgress(CleanProgressView *view, const QStringList &requests, const QStringList &items);
    void startOneClickProgress(); // the items of the ticked categories
    void cleanProgressNotification(const platform::Notification &notification);
    void finishProgress(CleanProgressView *view); // the clean answered: every item is done
    void clearProgress();                         // the pages closed
    void dropProgress(CleanProgressView *view);   // its clean ended without an answer
    std::unique_ptr<CleanProgressFeature> cleanProgress;

    // --- controller/wiring.cpp ---
    // Connects every control to the action it calls.
    void connectActions();
};
