// SPDX-License-Identifier: GPL-3.0-or-later
#include "automation/SettingsFeature.h"

#include "window/Pages.h"
#include "widgets/Widgets.h"
#include "automation/AgentFiles.h"
#include "contract/DataFiles.h"
#include "contract/Identifiers.h"
#include "contract/ResultsStore.h"
#include "logic/StatusLogic.h"

#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/Files.h"
#include "platform/LaunchAgents.h"
#include "platform/ScheduleRules.h"
#include "platform/Workspace.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDebug>
#include <QFileInfo>
#include <QFrame>
#include <QStackedWidget>
#include <QTimeZone>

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

SettingsFeature::SettingsFeature(const Controls &controls, Scheduler &scheduler, Workspace &workspace,
                                 Alert &alert, Calls calls, QObject *parent)
    : QObject(parent), c_(controls), scheduler_(scheduler), workspace_(workspace), alert_(alert),
      calls_(std::move(calls))
{
}

// --- Tabs ---

void SettingsFeature::showGeneralTab()
{
    ui::setFillColor(c_.generalHeader, kSelectedHeader);
    ui::setFillColor(c_.oneClickHeader, kOtherHeader);
    ui::setFillColor(c_.autoHeader, kOtherHeader);
    ui::selectPage(c_.tabs, SettingsTab::General);
}

void SettingsFeature::showAutoMaintenanceTab()
{
    c_.runOnceDate->setDateTime(scheduler_.now());
    ui::fitDateField(c_.runOnceDate);
    ui::setFillColor(c_.generalHeader, kOtherHeader);
    ui::setFillColor(c_.oneClickHeader, kOtherHeader);
    ui::setFillColor(c_.autoHeader, kSelectedHeader);
    ui::selectPage(c_.tabs, SettingsTab::AutoMaintenance);
}

// --- Automatic maintenance ---

void SettingsFeature::toggleAutoMaintenance()
{
    // Decided by the look, not by the click's own toggle, so that look and checked state never part.
    const bool on = ui::imageName(c_.onOff) == QLatin1String(kSwitchOff);
    // Only a switch turned off here stops the stored schedule at Apply: a store may hold a schedule saved
    // while the switch looked on but stored "NO".
    switchedOff_ = !on;
    showSwitch(on);
}

void SettingsFeature::showSwitch(bool on)
{
    ui::setChecked(c_.onOff, on);
    ui::setImage(c_.onOff, QString::fromLatin1(on ? kSwitchOn : kSwitchOff));
    if (on) {
        setShown({c_.idleBox2, c_.scheduleBox2}, true);
        return;
    }
    setShown({c_.idleBox2, c_.scheduleBox2, c_.idleBox, c_.scheduleBox}, false);
    turnOff({c_.onSchedule, c_.whenIdle});
    c_.scheduleTabs->setHidden(true);
    turnOff({c_.runOnce, c_.daily, c_.weekly});
}

void SettingsFeature::chooseWhenIdle()
{
    setShown({c_.idleBox}, true);
    setShown({c_.scheduleBox}, false);
    turnOff({c_.onSchedule});
    c_.scheduleTabs->setHidden(true);
    turnOff({c_.runOnce, c_.daily, c_.weekly});
}

void SettingsFeature::chooseOnSchedule()
{
    setShown({c_.idleBox}, false);
    setShown({c_.scheduleBox}, true);
    turnOff({c_.whenIdle});
}

void SettingsFeature::chooseDaily()
{
    c_.dailyPicker->setDateTime(scheduler_.now());
    ui::selectPage(c_.scheduleTabs, ScheduleTab::Daily);
    c_.scheduleTabs->setHidden(false);
    turnOff({c_.runOnce, c_.weekly});
}

void SettingsFeature::chooseRunOnce()
{
    c_.runOnceTime->setDateTime(scheduler_.now());
    ui::selectPage(c_.scheduleTabs, ScheduleTab::RunOnce);
    c_.scheduleTabs->setHidden(false);
    turnOff({c_.daily, c_.weekly});
}

void SettingsFeature::chooseWeekly()
{
    c_.weeklyTime->setDateTime(scheduler_.now());
    ui::selectPage(c_.scheduleTabs, ScheduleTab::Weekly);
    c_.scheduleTabs->setHidden(false);
    turnOff({c_.runOnce, c_.daily});
}

void SettingsFeature::showStoredSchedule(const std::optional<Dictionary> &stored)
{
    schedule_.type = stored ? stored->string(contract::store::scheduleType) : QString();
    QDateTimeEdit *picker = c_.weeklyTime;
    if (schedule_.type == QLatin1String("Daily"))
        picker = c_.dailyPicker;
    else if (schedule_.type == QLatin1String("RunOnce"))
        picker = c_.runOnceTime;
    const QVariant date = stored ? stored->value(contract::store::dpValue) : QVariant();
    if (picker && date.userType() == QMetaType::QDateTime && date.toDateTime().isValid())
        picker->setDateTime(date.toDateTime().toLocalTime());
}

void SettingsFeature::mergeDateValues()
{
    // The chosen day at the chosen wall-clock time, to the second; a time inside a daylight-saving gap
    // becomes the first moment after it.
    const QTime time = c_.runOnceTime->time();
    schedule_.runOnceDate =
        schedule::localMoment(c_.runOnceDate->date(), QTime(time.hour(), time.minute(), time.second()),
                              QTimeZone::systemTimeZone());
}

QString SettingsFeature::today()
{
    const QString picker = twelveHourText(c_.dailyPicker->dateTime());
    qInfo().noquote() << "Date picker value=" + picker << "now=" + twelveHourText(scheduler_.now());
    return picker;
}

void SettingsFeature::createScheduleFile()
{
    scheduleFilePath_ = files::dataFile(contract::files::schedule);
    scheduleFile_ = Dictionary();
    if (files::exists(scheduleFilePath_))
        return;
    // Written whole or not at all: an empty file made first stays empty when the disk is full.
    Dictionary fresh;
    fresh.set(contract::store::scheduleType, QStringLiteral(" "));
    fresh.set(contract::store::dpValue, QStringLiteral(" "));
    plist::writeAtomically(scheduleFilePath_, fresh);
}

// --- Apply ---

void SettingsFeature::apply(QObject *sender)
{
    QStringList unsaved; // one line for each write that failed, with its reason
    createScheduleFile();
    if (!calls_.writeScheduleHelperAgent())
        unsaved << tr("The schedule helper's start at login: \"%1\" could not be written.")
                       .arg(launchagents::folder());
    const QString helperBundle = bundle::innerPath(contract::scheduleHelper.bundle);
    const QString helperIdentifier = bundle::identifier(helperBundle);
    if (!helperIdentifier.isEmpty() && workspace_.isRunning(helperIdentifier)) {
        // The helper started anew takes the place of this one: one the session started at login stays the
        // session's, and Quit leaves it running.
        helperReplacesSessions_ = !calls_.startedByWindow(helperIdentifier);
        workspace_.terminateApplication(helperIdentifier);
    }
    const QString storePath = calls_.resultsStorePath();
    if (!calls_.saveOneClickSelection())
        unsaved
            << tr("The one-click selection and the start-up settings: %1").arg(whyNotStored(storePath, true));
    today();

    const QDateTime now = scheduler_.now();
    const qint64 daily = secondsUntil(pickedMoment(c_.dailyPicker), now);
    qInfo("Daily time difference=%lli", daily);

    // Stores the schedule in the results store (when it can be read) and in the schedule file.
    const auto store = [&](const QString &type, const QVariant &storeDate, const QVariant &fileDate) {
        const bool inStore = calls_.changeResultsStore([&](Dictionary &d) {
            d.set(contract::store::scheduleType, type);
            d.set(contract::store::timeDifference,
                  QString::asprintf("%lli", static_cast<long long>(schedule_.timeDifference)));
            d.set(contract::store::launchType, QStringLiteral("FromHelper"));
            if (storeDate.isValid())
                d.set(contract::store::dpValue, storeDate);
        });
        if (!inStore)
            unsaved << tr("The schedule in the results store: %1").arg(whyNotStored(storePath, true));
        scheduleFile_->set(contract::store::scheduleType, type);
        scheduleFile_->set(contract::store::dpValue, fileDate);
        if (!plist::writeAtomically(scheduleFilePath_, *scheduleFile_))
            unsaved << tr("The schedule: %1").arg(whyNotStored(scheduleFilePath_, false));
    };

    if (switchedOff_ && ui::imageName(c_.onOff) == QLatin1String(kSwitchOff)) {
        // Switched off: the helper finds no schedule and stops asking for runs.
        schedule_.type = QStringLiteral(" ");
        schedule_.timeDifference = 0;
        if (!calls_.changeResultsStore(
                [](Dictionary &d) { d.set(contract::store::scheduleType, QStringLiteral(" ")); }))
            unsaved << tr("The schedule in the results store: %1").arg(whyNotStored(storePath, true));
        scheduleFile_->set(contract::store::scheduleType, QStringLiteral(" "));
        scheduleFile_->set(contract::store::dpValue, QStringLiteral(" "));
        if (!plist::writeAtomically(scheduleFilePath_, *scheduleFile_))
            unsaved << tr("The schedule: %1").arg(whyNotStored(scheduleFilePath_, false));
    } else if (c_.daily->isChecked()) {
        schedule_.type = QStringLiteral("Daily");
        schedule_.timeDifference = daily;
        const QDateTime when = pickedMoment(c_.dailyPicker);
        store(schedule_.type, when, when);
    } else if (c_.runOnce->isChecked()) {
        mergeDateValues();
        schedule_.type = QStringLiteral("RunOnce");
        schedule_.timeDifference = secondsUntil(schedule_.runOnceDate, now);
        store(schedule_.type, QVariant(), schedule_.runOnceDate);
    } else if (c_.weekly->isChecked()) {
        schedule_.type = QStringLiteral("Weekly");
        const int item = c_.weekday->currentIndex(); // 0 is Sunday
        if (item < 0 || item > 6) {
            unsaved << tr("The weekly schedule: no weekday is chosen.");
        } else {
            // The next such weekday at the chosen time, whatever today is.
            const QDateTime when = schedule::nextWeekdayAt(item == 0 ? 7 : item, c_.weeklyTime->time(), now,
                                                           QTimeZone::systemTimeZone());
            schedule_.timeDifference = secondsUntil(when, now);
            store(schedule_.type, when, when);
        }
    }
    switchedOff_ = false;

    helperRelaunchTimer_.invalidate(); // a relaunch still waiting for an earlier Apply is replaced
    relaunchScheduleHelper(helperBundle, 50);
    calls_.saved();

    if (unsaved.isEmpty())
        alert_.runModal(QStringLiteral(" "), tr("Settings Saved"), {tr("OK")});
    else
        alert_.runModal(tr("Settings Not Saved"),
                        tr("These settings could not be saved:\n\n") + unsaved.join(QLatin1Char('\n')),
                        {tr("OK")});
    calls_.close(sender);
}

void SettingsFeature::relaunchScheduleHelper(const QString &helperBundle, int attemptsLeft)
{
    // The old helper was only asked to quit: starting the new one while the old still owns the bus name
    // would start nothing at all.
    const QString id = bundle::identifier(helperBundle);
    if (attemptsLeft > 0 && !id.isEmpty() && workspace_.isRunning(id)) {
        helperRelaunchTimer_ = scheduler_.after(0.1, [this, helperBundle, attemptsLeft] {
            relaunchScheduleHelper(helperBundle, attemptsLeft - 1);
        });
        return;
    }
    helperRelaunchTimer_ = {};
    if (calls_.launchHelper(helperBundle) && helperReplacesSessions_)
        calls_.leaveToSession(id);
    helperReplacesSessions_ = false;
}

void SettingsFeature::storeCloudInterval()
{
    const QString value = logic::cloudInterval(c_.cloudInterval->currentIndex());
    qInfo().noquote() << "cloud Control Value=" + value;
    agentfiles::storeTransactionalValue(contract::files::keys::soi, value);
}
