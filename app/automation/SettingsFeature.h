// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/PropertyList.h"
#include "platform/Scheduler.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QAbstractButton;
class QComboBox;
class QDateTimeEdit;
class QFrame;
class QStackedWidget;

namespace platform {
class Alert;
class Workspace;
} // namespace platform

// The settings page's tabs, its automatic maintenance (the switch, when to run, the schedule) and its
// Apply, which stores the schedule for the schedule helper and restarts the helper.
class SettingsFeature : public QObject
{
    Q_OBJECT
public:
    struct Controls
    {
        QFrame *generalHeader, *oneClickHeader, *autoHeader; // the tab buttons' boxes
        QStackedWidget *tabs;
        QAbstractButton *onOff; // the automatic-maintenance switch
        QFrame *idleBox, *idleBox2, *scheduleBox, *scheduleBox2;
        QAbstractButton *whenIdle, *onSchedule;
        QStackedWidget *scheduleTabs;
        QAbstractButton *daily, *runOnce, *weekly;
        QDateTimeEdit *dailyPicker, *runOnceDate, *runOnceTime, *weeklyTime;
        QComboBox *weekday;       // 0 is Sunday
        QComboBox *cloudInterval; // how often the online agent asks for a run
    };
    struct Calls
    {
        std::function<bool()> writeScheduleHelperAgent; // its start at login; false when not written
        std::function<bool()> saveOneClickSelection;    // false when the results store could not be changed
        // Read, change, write back; false when the store held no dictionary or was not written.
        std::function<bool(const std::function<void(platform::Dictionary &)> &)> changeResultsStore;
        std::function<QString()> resultsStorePath;
        std::function<bool(const QString &identifier)> startedByWindow; // a program of the suite
        std::function<bool(const QString &bundle)> launchHelper;        // started in the background
        // A program started by the window is the session's from now on: Quit leaves it running.
        std::function<void(const QString &identifier)> leaveToSession;
        std::function<void()> saved; // Apply has written what it could, before the user is told
        std::function<void(QObject *sender)> close; // the page closes
    };
    // What the last Apply (or the start) made of the schedule.
    struct Schedule
    {
        QString type;              // "Daily", "RunOnce", "Weekly", " " when switched off
        qint64 timeDifference = 0; // seconds from Apply to the chosen moment
        QDateTime runOnceDate;     // the run-once pickers' day and time
    };

    SettingsFeature(const Controls &controls, platform::Scheduler &scheduler, platform::Workspace &workspace,
                    platform::Alert &alert, Calls calls, QObject *parent = nullptr);

    Schedule &schedule() { return schedule_; }

    void showGeneralTab();
    void showAutoMaintenanceTab();
    // The switch turned the other way, as its look says.
    void toggleAutoMaintenance();
    // The automatic-maintenance switch on or off: its look, its checked state and the boxes it shows.
    void showSwitch(bool on);
    void chooseWhenIdle();
    void chooseOnSchedule();
    void chooseDaily();
    void chooseRunOnce();
    void chooseWeekly();
    // The schedule type and the picker of that type showing the moment the results store holds.
    void showStoredSchedule(const std::optional<platform::Dictionary> &stored);
    void mergeDateValues(); // the run-once pickers' day and time into the schedule's runOnceDate
    QString today();        // the daily picker's moment as text, logged beside the clock's
    void createScheduleFile();
    void apply(QObject *sender);
    // Relaunches the schedule helper once its old instance has let go of its bus name; one at a time.
    void relaunchScheduleHelper(const QString &helperBundle, int attemptsLeft);
    // Stores how often the online agent asks for a run.
    void storeCloudInterval();

private:
    Controls c_;
    platform::Scheduler &scheduler_;
    platform::Workspace &workspace_;
    platform::Alert &alert_;
    Calls calls_;
    Schedule schedule_;
    std::optional<platform::Dictionary> scheduleFile_; // what Apply writes to the schedule file
    QString scheduleFilePath_;
    bool switchedOff_ = false;            // switched off on the page since the last Apply
    bool helperReplacesSessions_ = false; // the schedule helper Apply restarts replaces the session's
    platform::Timer helperRelaunchTimer_;
};
