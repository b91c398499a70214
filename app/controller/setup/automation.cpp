// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the automation features (settings, automatic runs, pop-ups, start-up entries, the next run) and
// says what their reports ask of the other areas.
#include "AppDelegate.h"
#include "automation/AutomaticRuns.h"
#include "automation/NextRunSummary.h"
#include "automation/PopUps.h"
#include "automation/SettingsFeature.h"
#include "automation/StartupEntries.h"
#include "controller/Categories.h"
#include "platform/Alert.h"
#include "platform/Files.h"
#include "platform/Workspace.h"
#include "window/Interface.h"

// Creates the automation features and wires them to the controller through callbacks, so that they
// reach the scan, the pages and the results store without knowing this class. The order matters in
// part: AutomaticRuns takes *popUps and so comes after it, while settingsPage_ is looked up only
// when its callback runs. NextRunSummary is built separately, later in the constructor. The
// objects get this as their parent, which in Qt deletes them with the controller.
void AppDelegate::setUpAutomation()
{
    startupEntries_ = new StartupEntries(
        {buttonToggleLoginItem}, services_.alert,
        [this](const QString &name) { return suiteBundlePath(name); }, this);
    popUps = new PopUps({popUpOnlineStarted, popUpOnlineCompleted, popUpAutoScheduleStarted,
                         popUpAutoScheduleCompleted, popUpOnlineStartedBox, popUpOnlineCompletedBox,
                         popUpAutoScheduleStartedBox, popUpAutoScheduleCompletedBox,
                         popUpOnlineCompletedTitle, popUpOnlineCompletedNote, popUpAutoScheduleCompletedTitle,
                         popUpAutoScheduleCompletedNote, MBox},
                        scheduler(), this);
    // The controls are given by position, so a new or moved one must keep the order
    // SettingsFeature expects. The callback for the store's path falls back on the standard
    // location while path is empty.
    settingsPage_ = new SettingsFeature(
        {setBox1,
         setBox2,
         setBox3,
         settingsTabView,
         onOfButton,
         autoMaintenanceIdleBox,
         autoMaintenanceIdleBox2,
         onScheduleBox,
         onScheduleBox2,
         startAutoIdleButton,
         startAutoOnScheduleButton,
         onScheduleTabView,
         dailyButton,
         runOnceButton,
         weeklyButton,
         onScheduleDailyDatePicker,
         runOnceDPForDate,
         runOnceDPForTime,
         weeklyDatePickerForDate,
         weeklyCB,
         cloudControlCB},
        scheduler(), services_.workspace, services_.alert,
        {[this] { return createLaunchedAgentForScheduleHelper(); }, [this] { return addOneClickSettings(); },
         [this](const std::function<void(platform::Dictionary &)> &change) {
             return updateResultsStore(change);
         },
         [this] { return path.isEmpty() ? platform::files::resultsStorePath() : path; },
         [this](const QString &id) { return startedPrograms.contains(id); },
         [this](const QString &bundle) {
             return launchSuiteProgram(bundle, platform::LaunchWithoutActivation);
         },
         [this](const QString &id) { startedPrograms.remove(id); },
         [this] {
             // showNextRun needs nextRun_, which the constructor builds well after this feature,
             // so this callback must not fire before setUpNextRun has run.
             enableStartUpLaunch();
             showNextRun();
         },
         [this](QObject *sender) { closeTab(sender); }},
        this);
    automaticRuns_ =
        new AutomaticRuns({popUpAutoScheduleStarted, popUpOnlineStarted, popUpAutoScheduleCompleted,
                           popUpOnlineCompleted, tottalIssuesFixAuto, tottalIssuesFixOnline},
                          session, *popUps, scheduler(),
                          {[this] { return session.windowisclosed; },
                           [this] { return settingsPage_->schedule().timeDifference; },
                           [this] { scanIssues(); }, [this] { selectPage(MainPage::Home); }},
                          this);
}

void AppDelegate::setUpNextRun()
{
    NextRunSummary::Controls controls{statusMenuForMainMenu, trashOlderThanDaysSpinBox};
    for (const CategoryInfo &c : categories()) {
        // The place is c.index, not the position in the loop, so boxes and cleaned stay matched
        // for each category.
        controls.boxes[c.index] = this->*c.checkBox;
        // A category can be ticked and still have no clean flow; this flag tells the two kinds
        // apart.
        controls.cleaned[c.index] = c.cleanPage.has_value();
    }
    // The store is passed as a function, so it can be read afresh at each use instead of being
    // frozen as it was at start-up.
    nextRun_ = new NextRunSummary(
        controls, scheduler(), [this] { return readResultsStore(); }, this);
}
