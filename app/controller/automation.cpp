// SPDX-License-Identifier: GPL-3.0-or-later
// Settings page, the maintenance schedule, the two trigger polls and the pop-ups of automatic runs.
#include "AppDelegate.h"
#include "Interface.h"
#include "automation/PopUps.h"
#include "automation/StartupEntries.h"
#include "automation/TriggerFlags.h"
#include "contract/DataFiles.h"
#include "contract/ResultsStore.h"

#include "Widgets.h"
#include "contract/Identifiers.h"
#include "logic/ScanLogic.h"
#include "logic/StatusLogic.h"

#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/FileLock.h"
#include "platform/Files.h"
#include "platform/LaunchAgents.h"
#include "platform/ScheduleRules.h"
#include "platform/Workspace.h"

#include "ui_PopUpAutoScheduleCompleted.h"
#include "ui_PopUpOnlineCompleted.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QStackedWidget>
#include <QTimeZone>
#include <QUrl>

using namespace platform;

namespace {
const QColor kSelectedHeader = QColor::fromRgbF(0.062745098f, 0.537254901f, 0.83529411f);
const QColor kOtherHeader = QColor::fromRgbF(0.074509f, 0.3764705f, 0.5607843f);
const char *const kSwitchOff = "Scheduling-Off.png";
const char *const kSwitchOn = "Scheduling-On.png";

void turnOff(std::initializer_list<QAbstractButton *> buttons)
{
    for (QAbstractButton *b : buttons)
        ui::setChecked(b, false);
}

void setShown(std::initializer_list<QWidget *> widgets, bool shown)
{
    for (QWidget *w : widgets)
        ui::setHidden(w, !shown);
}

// Whole seconds from now to a moment, the fraction dropped toward zero.
qint64 secondsUntil(const QDateTime &moment, const QDateTime &now)
{
    return qint64(double(now.msecsTo(moment)) / 1000.0);
}

// The picker's date and time of day on the local clock. A time skipped by the change to daylight saving
// time becomes the first moment after the gap.
QDateTime pickedMoment(const QDateTimeEdit *picker)
{
    return schedule::localMoment(picker->date(), picker->time(), QTimeZone::systemTimeZone());
}

// "yyyy-MM-dd hh:mm:ss" on the 12-hour clock, without an AM/PM marker (Qt's "hh" is 24-hour without one).
QString twelveHourText(const QDateTime &moment)
{
    const int hour = moment.time().hour() % 12;
    return moment.toString(QStringLiteral("yyyy-MM-dd ")) +
           QStringLiteral("%1").arg(hour == 0 ? 12 : hour, 2, 10, QLatin1Char('0')) +
           moment.toString(QStringLiteral(":mm:ss"));
}

// Why a dictionary file could not be changed, for the user. `mustHoldResults`: a file that must already
// hold a dictionary (the results store), rather than one written whole.
QString whyNotStored(const QString &file, bool mustHoldResults)
{
    const QFileInfo info(file);
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir())
        return QCoreApplication::translate("AppDelegate", "the folder \"%1\" does not exist.").arg(folder);
    if (!QFileInfo(folder).isWritable())
        return QCoreApplication::translate("AppDelegate", "the folder \"%1\" is not writable.").arg(folder);
    if (mustHoldResults && !info.exists())
        return QCoreApplication::translate("AppDelegate",
                                           "\"%1\" does not exist yet; it is created by the first scan.")
            .arg(file);
    if (mustHoldResults && info.size() == 0)
        return QCoreApplication::translate("AppDelegate",
                                           "\"%1\" holds no scan results yet; scan once, then apply again.")
            .arg(file);
    if (mustHoldResults && !plist::readDictionary(file))
        return QCoreApplication::translate("AppDelegate", "\"%1\" cannot be read.").arg(file);
    return QCoreApplication::translate("AppDelegate", "\"%1\" could not be written.").arg(file);
}
} // namespace

void AppDelegate::setUpAutomation()
{
    startupEntries = new StartupEntries(
        {buttonToggleLoginItem}, services_.alert,
        [this](const QString &name) { return suiteBundlePath(name); }, this);
    triggers = new TriggerFlags(
        scheduler(), [this] { return automaticRunMustWait(); }, this);
    const auto &onlineCompleted = interface().onlineCompletedForm();
    const auto &autoCompleted = interface().autoCompletedForm();
    popUps = new PopUps({popUpOnlineStarted, popUpOnlineCompleted, popUpAutoScheduleStarted,
                         popUpAutoScheduleCompleted, popUpOnlineStartedBox, popUpOnlineCompletedBox,
                         popUpAutoScheduleStartedBox, popUpAutoScheduleCompletedBox,
                         onlineCompleted.popUpOnlineCompletedTitle, onlineCompleted.popUpOnlineCompletedNote,
                         autoCompleted.popUpAutoScheduleCompletedTitle,
                         autoCompleted.popUpAutoScheduleCompletedNote, MBox},
                        scheduler(), this);
    connect(startupEntries, &StartupEntries::loginItemSwitchedOff, this,
            [this] { setbuttonToggleLoginItem = false; });
}

// --- Settings page ---

void AppDelegate::generalSettings(QObject * /*sender*/)
{
    ui::setFillColor(setBox1, kSelectedHeader);
    ui::setFillColor(setBox2, kOtherHeader);
    ui::setFillColor(setBox3, kOtherHeader);
    ui::selectPage(settingsTabView, SettingsTab::General);
}

void AppDelegate::autoMaintenanceSettings(QObject * /*sender*/)
{
    runOnceDPForDate->setDateTime(scheduler().now());
    ui::fitDateField(runOnceDPForDate);
    ui::setFillColor(setBox1, kOtherHeader);
    ui::setFillColor(setBox2, kOtherHeader);
    ui::setFillColor(setBox3, kSelectedHeader);
    ui::selectPage(settingsTabView, SettingsTab::AutoMaintenance);
}

void AppDelegate::autoMaintenanceClickHere(QObject *sender)
{
    autoMaintenanceSettings(sender);
}

void AppDelegate::onOffAutoMaintenance(QObject * /*sender*/)
{
    // Decided by the look, not by the click's own toggle, so that look and checked state never part.
    const bool on = ui::imageName(onOfButton) == QLatin1String(kSwitchOff);
    // Only a switch turned off here stops the stored schedule at Apply: a store may hold a schedule saved
    // while the switch looked on but stored "NO".
    autoMaintenanceSwitchedOff = !on;
    showAutoMaintenanceSwitch(on);
}

void AppDelegate::showAutoMaintenanceSwitch(bool on)
{
    ui::setChecked(onOfButton, on);
    ui::setImage(onOfButton, QString::fromLatin1(on ? kSwitchOn : kSwitchOff));
    if (on) {
        setShown({autoMaintenanceIdleBox2, onScheduleBox2}, true);
        return;
    }
    setShown({autoMaintenanceIdleBox2, onScheduleBox2, autoMaintenanceIdleBox, onScheduleBox}, false);
    turnOff({startAutoOnScheduleButton, startAutoIdleButton});
    onScheduleTabView->setHidden(true);
    turnOff({runOnceButton, dailyButton, weeklyButton});
}

void AppDelegate::startAutoMaintenanceWhenIdle(QObject * /*sender*/)
{
    setShown({autoMaintenanceIdleBox}, true);
    setShown({onScheduleBox}, false);
    turnOff({startAutoOnScheduleButton});
    onScheduleTabView->setHidden(true);
    turnOff({runOnceButton, dailyButton, weeklyButton});
}

void AppDelegate::onScheduleMaintenance(QObject * /*sender*/)
{
    setShown({autoMaintenanceIdleBox}, false);
    setShown({onScheduleBox}, true);
    turnOff({startAutoIdleButton});
}

void AppDelegate::setOnScheduleDaily(QObject * /*sender*/)
{
    onScheduleDailyDatePicker->setDateTime(scheduler().now());
    ui::selectPage(onScheduleTabView, ScheduleTab::Daily);
    onScheduleTabView->setHidden(false);
    turnOff({runOnceButton, weeklyButton});
}

void AppDelegate::setOnScheduleRunOnce(QObject * /*sender*/)
{
    runOnceDPForTime->setDateTime(scheduler().now());
    ui::selectPage(onScheduleTabView, ScheduleTab::RunOnce);
    onScheduleTabView->setHidden(false);
    turnOff({dailyButton, weeklyButton});
}

void AppDelegate::setOnScheduleWeekly(QObject * /*sender*/)
{
    weeklyDatePickerForDate->setDateTime(scheduler().now());
    ui::selectPage(onScheduleTabView, ScheduleTab::Weekly);
    onScheduleTabView->setHidden(false);
    turnOff({runOnceButton, dailyButton});
}

void AppDelegate::mergeDateValues()
{
    // The chosen day at the chosen wall-clock time, to the second; a time inside a daylight-saving gap
    // becomes the first moment after it.
    const QTime time = runOnceDPForTime->time();
    runOnceDate =
        schedule::localMoment(runOnceDPForDate->date(), QTime(time.hour(), time.minute(), time.second()),
                              QTimeZone::systemTimeZone());
}

QString AppDelegate::getToday()
{
    const QString picker = twelveHourText(onScheduleDailyDatePicker->dateTime());
    qInfo().noquote() << "Date picker value=" + picker << "now=" + twelveHourText(scheduler().now());
    return picker;
}

void AppDelegate::createPlistFileForSchedule()
{
    scheduleplistpath = files::dataFile(contract::files::schedule);
    dictionaryForSchedulePlist = Dictionary();
    if (files::exists(scheduleplistpath))
        return;
    // Written whole or not at all: an empty file made first stays empty when the disk is full.
    Dictionary fresh;
    fresh.set(contract::store::scheduleType, QStringLiteral(" "));
    fresh.set(contract::store::dpValue, QStringLiteral(" "));
    plist::writeAtomically(scheduleplistpath, fresh);
}

void AppDelegate::applySettings(QObject *sender)
{
    QStringList unsaved; // one line for each write that failed, with its reason
    createPlistFileForSchedule();
    if (!createLaunchedAgentForScheduleHelper())
        unsaved << tr("The schedule helper's start at login: \"%1\" could not be written.")
                       .arg(launchagents::folder());
    const QString helperBundle = bundle::innerPath(contract::scheduleHelper.bundle);
    const QString helperIdentifier = bundle::identifier(helperBundle);
    if (!helperIdentifier.isEmpty() && services_.workspace.isRunning(helperIdentifier)) {
        // The helper started anew takes the place of this one: one the session started at login stays the
        // session's, and Quit leaves it running.
        helperReplacesSessions = !startedPrograms.contains(helperIdentifier);
        services_.workspace.terminateApplication(helperIdentifier);
    }
    const QString storePath = path.isEmpty() ? files::resultsStorePath() : path;
    if (!addOneClickSettings())
        unsaved
            << tr("The one-click selection and the start-up settings: %1").arg(whyNotStored(storePath, true));
    getToday();

    const QDateTime now = scheduler().now();
    const qint64 daily = secondsUntil(pickedMoment(onScheduleDailyDatePicker), now);
    qInfo("Daily time difference=%lli", daily);

    // Stores the schedule in the results store (when it can be read) and in the schedule file.
    const auto store = [&](const QString &type, const QVariant &storeDate, const QVariant &fileDate) {
        const bool inStore = updateResultsStore([&](Dictionary &d) {
            d.set(contract::store::scheduleType, type);
            d.set(contract::store::timeDifference,
                  QString::asprintf("%lli", static_cast<long long>(timeDifference)));
            d.set(contract::store::launchType, QStringLiteral("FromHelper"));
            if (storeDate.isValid())
                d.set(contract::store::dpValue, storeDate);
        });
        if (!inStore)
            unsaved << tr("The schedule in the results store: %1").arg(whyNotStored(storePath, true));
        dictionaryForSchedulePlist->set(contract::store::scheduleType, type);
        dictionaryForSchedulePlist->set(contract::store::dpValue, fileDate);
        if (!plist::writeAtomically(scheduleplistpath, *dictionaryForSchedulePlist))
            unsaved << tr("The schedule: %1").arg(whyNotStored(scheduleplistpath, false));
    };

    if (autoMaintenanceSwitchedOff && ui::imageName(onOfButton) == QLatin1String(kSwitchOff)) {
        // Switched off: the helper finds no schedule and stops asking for runs.
        scheduleType = QStringLiteral(" ");
        timeDifference = 0;
        if (!updateResultsStore(
                [](Dictionary &d) { d.set(contract::store::scheduleType, QStringLiteral(" ")); }))
            unsaved << tr("The schedule in the results store: %1").arg(whyNotStored(storePath, true));
        dictionaryForSchedulePlist->set(contract::store::scheduleType, QStringLiteral(" "));
        dictionaryForSchedulePlist->set(contract::store::dpValue, QStringLiteral(" "));
        if (!plist::writeAtomically(scheduleplistpath, *dictionaryForSchedulePlist))
            unsaved << tr("The schedule: %1").arg(whyNotStored(scheduleplistpath, false));
    } else if (dailyButton->isChecked()) {
        scheduleType = QStringLiteral("Daily");
        timeDifference = daily;
        const QDateTime when = pickedMoment(onScheduleDailyDatePicker);
        store(scheduleType, when, when);
    } else if (runOnceButton->isChecked()) {
        mergeDateValues();
        scheduleType = QStringLiteral("RunOnce");
        timeDifference = secondsUntil(runOnceDate, now);
        store(scheduleType, QVariant(), runOnceDate);
    } else if (weeklyButton->isChecked()) {
        scheduleType = QStringLiteral("Weekly");
        const int item = weeklyCB->currentIndex(); // 0 is Sunday
        if (item < 0 || item > 6) {
            unsaved << tr("The weekly schedule: no weekday is chosen.");
        } else {
            // The next such weekday at the chosen time, whatever today is.
            const QDateTime when = schedule::nextWeekdayAt(
                item == 0 ? 7 : item, weeklyDatePickerForDate->time(), now, QTimeZone::systemTimeZone());
            timeDifference = secondsUntil(when, now);
            store(scheduleType, when, when);
        }
    }
    autoMaintenanceSwitchedOff = false;

    helperRelaunchTimer.invalidate(); // a relaunch still waiting for an earlier Apply is replaced
    relaunchScheduleHelper(helperBundle, 50);
    enableStartUpLaunch();
    showNextRun();

    if (unsaved.isEmpty())
        services_.alert.runModal(QStringLiteral(" "), tr("Settings Saved"), {tr("OK")});
    else
        services_.alert.runModal(
            tr("Settings Not Saved"),
            tr("These settings could not be saved:\n\n") + unsaved.join(QLatin1Char('\n')), {tr("OK")});
    closeTab(sender);
}

void AppDelegate::relaunchScheduleHelper(const QString &helperBundle, int attemptsLeft)
{
    // The old helper was only asked to quit: starting the new one while the old still owns the bus name
    // would start nothing at all.
    const QString id = bundle::identifier(helperBundle);
    if (attemptsLeft > 0 && !id.isEmpty() && services_.workspace.isRunning(id)) {
        helperRelaunchTimer = scheduler().after(0.1, [this, helperBundle, attemptsLeft] {
            relaunchScheduleHelper(helperBundle, attemptsLeft - 1);
        });
        return;
    }
    helperRelaunchTimer = {};
    if (launchSuiteProgram(helperBundle, LaunchWithoutActivation) && helperReplacesSessions)
        startedPrograms.remove(id);
    helperReplacesSessions = false;
}

void AppDelegate::test()
{
    // A negative difference only says that the time of day last saved had passed when it was saved: the
    // helper decides when a schedule is due, and online runs have nothing to do with it.
    if (timeDifference < 0)
        qInfo("Timer Started at Time Difference=%lli", static_cast<long long>(timeDifference));
    if (session.popUpAuto || session.doTAVIOnCloud) {
        session.applySender = true;
        scanIssues();
    }
}

// --- Trigger polls ---

bool AppDelegate::automaticRunMustWait() const
{
    return session.scanUnderWay || (session.fixIssuesAwaited > 0 && !session.fixIssuesCancelled);
}

bool AppDelegate::takeTrigger(const QString &flag)
{
    return triggers->take(flag);
}

void AppDelegate::checkForScheduledHelperPlistValue()
{
    if (!takeTrigger(files::dataFile(contract::files::autoScheduleFlag)))
        return;
    startScheduledRun();
    // Both flags at once make one run.
    if (takeTrigger(files::dataFile(contract::files::onlineFlag)))
        startOnlineRun();
}

void AppDelegate::checkForScanningOnline()
{
    if (!files::isDirectory(files::dataDirectory()))
        files::createFolderPath(files::dataDirectory());
    if (!takeTrigger(files::dataFile(contract::files::onlineFlag)))
        return;
    startOnlineRun();
    if (takeTrigger(files::dataFile(contract::files::autoScheduleFlag)))
        startScheduledRun();
}

void AppDelegate::startScheduledRun()
{
    triggers->consume(files::dataFile(contract::files::autoScheduleFlag));
    session.applySender = true;
    session.popUpAuto = true;
    qInfo("Suspense revealed");
    // A trigger joins the call of `test` that another one left pending.
    if (!automaticRunTimer.isPending())
        automaticRunTimer = scheduler().after(2.0, [this] { test(); });
    if (session.windowisclosed)
        return;
    presentPopUp(popUpAutoScheduleStarted);
}

void AppDelegate::startOnlineRun()
{
    session.applySender = true;
    session.doTAVIOnCloud = true;
    if (!automaticRunTimer.isPending())
        automaticRunTimer = scheduler().after(0.5, [this] { test(); });
    presentPopUp(popUpOnlineStarted);
    triggers->consume(files::dataFile(contract::files::onlineFlag));
}

// --- Pop-ups ---

void AppDelegate::trackPopUpPointer()
{
    popUps->trackPointer();
}

void AppDelegate::forgetPopUpPointer()
{
    popUps->forgetPointer();
}

void AppDelegate::presentPopUp(QWidget *popUp, QLabel *countField, const QString &countText)
{
    popUps->present(popUp, countField, countText);
}

void AppDelegate::reportAutomaticRunEnd(const QString &countText, const QString &failure)
{
    // Online first: when both kinds of run end together, the scheduled pop-up replaces the online one.
    if (session.doTAVIOnCloud) {
        storeTransactionalValue(contract::files::keys::ocs, QStringLiteral("2"));
        files::remove(files::dataFile(contract::files::onlineFlag));
        presentRunOutcome(popUpOnlineCompleted, tottalIssuesFixOnline, countText, failure);
        session.doTAVIOnCloud = false;
    }
    if (session.popUpAuto) {
        presentRunOutcome(popUpAutoScheduleCompleted, tottalIssuesFixAuto, countText, failure);
        session.popUpAuto = false;
        selectPage(MainPage::Home);
    }
}

void AppDelegate::presentRunOutcome(QWidget *popUp, QLabel *countField, const QString &countText,
                                    const QString &failure)
{
    popUps->presentRunOutcome(popUp, countField, countText, failure);
}

void AppDelegate::allPopupsVisibilty()
{
    popUps->hideUnlessPointed();
}

void AppDelegate::closeAllPopUpWindow()
{
    popUps->closeAll();
}

void AppDelegate::closeOnlineStartedPopUp(QObject * /*sender*/)
{
    popUpOnlineStarted->hide();
}

void AppDelegate::closeOnlineCompletedPopUp(QObject * /*sender*/)
{
    popUpOnlineCompleted->hide();
}

void AppDelegate::closeAutoStartedPopUp(QObject * /*sender*/)
{
    popUpAutoScheduleStarted->hide();
}

void AppDelegate::closeAutoCompletedPopUp(QObject * /*sender*/)
{
    popUpAutoScheduleCompleted->hide();
}

void AppDelegate::mouseEntered(int trackerId)
{
    popUps->pointerEntered(trackerId);
}

void AppDelegate::mouseExited(int /*trackerId*/)
{
    popUps->pointerLeft();
}

void AppDelegate::MBoxHover()
{
    popUps->mainBoxHover();
}

void AppDelegate::MBoxNormal()
{
    popUps->mainBoxNormal();
}

void AppDelegate::faceBookLikeOnPopUp(QObject * /*sender*/)
{
    if (!session.Facebookstring.isEmpty())
        services_.workspace.openUrl(QUrl(session.Facebookstring, QUrl::StrictMode));
}

void AppDelegate::cloudLoginOnPopUp(QObject * /*sender*/)
{
    const QString base = cloudLoginBase();
    const QUrl url(accountLink(base), QUrl::StrictMode);
    if (!base.isEmpty() && url.isValid() && !url.scheme().isEmpty())
        services_.workspace.openUrl(url);
}

QString AppDelegate::cloudLoginBase() const
{
    QFile file(bundle::innerPath(QStringLiteral("CloudLoginURL.dat")));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

void AppDelegate::updateCloudEvery(QObject * /*sender*/)
{
    const QString value = logic::cloudInterval(cloudControlCB->currentIndex());
    qInfo().noquote() << "cloud Control Value=" + value;
    storeTransactionalValue(contract::files::keys::soi, value);
}

bool AppDelegate::storeTransactionalValue(const QString &key, const QString &value)
{
    // The online agent changes the same file; the lock keeps either from undoing the other's change.
    return plist::updateLocked(files::dataFile(contract::files::infoTransactional), [&](Dictionary &info) {
        info.set(key, value);
        return true;
    });
}
