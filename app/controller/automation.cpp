// Settings page, the maintenance schedule, the two trigger polls and the pop-ups of automatic runs.
#include "AppDelegate.h"
#include "contract/DataFiles.h"
#include "contract/ResultsStore.h"

#include "Widgets.h"
#include "contract/Identifiers.h"
#include "logic/ScanLogic.h"
#include "logic/StatusLogic.h"

#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/Files.h"
#include "platform/Workspace.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDebug>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QStackedWidget>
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

// Whole seconds from now to the picker's moment, the fraction dropped toward zero.
qint64 secondsUntil(const QDateTimeEdit *picker, const QDateTime &now)
{
    return picker ? qint64(double(now.msecsTo(picker->dateTime())) / 1000.0) : 0;
}

// 1 is Sunday, 7 Saturday.
int gregorianWeekday(const QDate &date)
{
    return date.dayOfWeek() % 7 + 1;
}
} // namespace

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
    if (ui::imageName(onOfButton) == QLatin1String(kSwitchOff)) {
        ui::setImage(onOfButton, QString::fromLatin1(kSwitchOn));
        setShown({autoMaintenanceIdleBox2, onScheduleBox2}, true);
        return;
    }
    ui::setImage(onOfButton, QString::fromLatin1(kSwitchOff));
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
    const QString joined = runOnceDPForDate->date().toString(QStringLiteral("yyyy-MM-dd")) +
                           QLatin1Char(' ') + runOnceDPForTime->time().toString(QStringLiteral("HH:mm:ss"));
    runOnceDate = QDateTime::fromString(joined, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString AppDelegate::getToday()
{
    const QString picker =
        onScheduleDailyDatePicker->dateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    qInfo().noquote() << "Date picker value=" + picker
                      << "now=" + scheduler().now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return picker;
}

void AppDelegate::createPlistFileForSchedule()
{
    scheduleplistpath = files::dataFile(contract::files::schedule);
    dictionaryForSchedulePlist = Dictionary();
    if (files::exists(scheduleplistpath))
        return;
    files::createEmptyFile(scheduleplistpath);
    Dictionary fresh;
    fresh.set(contract::store::scheduleType, QStringLiteral(" "));
    fresh.set(contract::store::dpValue, QStringLiteral(" "));
    plist::writeAtomically(scheduleplistpath, fresh);
}

void AppDelegate::applySettings(QObject *sender)
{
    createPlistFileForSchedule();
    createLaunchedAgentForScheduleHelper();
    const QString helperBundle = bundle::innerPath(contract::scheduleHelper.bundle);
    const QString helperIdentifier = bundle::identifier(helperBundle);
    if (!helperIdentifier.isEmpty() && services_.workspace.isRunning(helperIdentifier))
        services_.workspace.terminateApplication(helperIdentifier);
    addOneClickSettings();
    services_.alert.runModal(QStringLiteral(" "), QStringLiteral("Settings Saved"), {QStringLiteral("OK")});
    closeTab(sender);
    getToday();

    const QDateTime now = scheduler().now();
    const qint64 daily = secondsUntil(onScheduleDailyDatePicker, now);
    const qint64 runOnce = secondsUntil(runOnceDPForTime, now);
    const qint64 weekly = secondsUntil(weeklyDatePickerForDate, now);
    qInfo("Daily time difference=%lli", daily);
    const int today = gregorianWeekday(now.date());

    // Stores the schedule in the results store (when it can be read) and in the schedule file.
    const auto store = [this](const QString &type, const QVariant &storeDate, const QVariant &fileDate) {
        updateResultsStore([&](Dictionary &d) {
            d.set(contract::store::scheduleType, type);
            d.set(contract::store::timeDifference,
                  QString::asprintf("%lli", static_cast<long long>(timeDifference)));
            d.set(contract::store::launchType, QStringLiteral("FromHelper"));
            if (storeDate.isValid())
                d.set(contract::store::dpValue, storeDate);
        });
        dictionaryForSchedulePlist->set(contract::store::scheduleType, type);
        dictionaryForSchedulePlist->set(contract::store::dpValue, fileDate);
        plist::writeAtomically(scheduleplistpath, *dictionaryForSchedulePlist);
    };

    if (dailyButton->isChecked()) {
        scheduleType = QStringLiteral("Daily");
        timeDifference = daily;
        const QDateTime when = onScheduleDailyDatePicker->dateTime();
        store(scheduleType, when, when);
    } else if (runOnceButton->isChecked()) {
        mergeDateValues();
        scheduleType = QStringLiteral("RunOnce");
        timeDifference = runOnce;
        store(scheduleType, QVariant(), runOnceDate);
    } else if (weeklyButton->isChecked()) {
        scheduleType = QStringLiteral("Weekly");
        timeDifference = weekly;
        if (today == weeklyCB->currentIndex() + 1) {
            const QDateTime when = weeklyDatePickerForDate->dateTime();
            store(scheduleType, when, when);
        }
    }

    relaunchScheduleHelper(helperBundle, 50);
    enableStartUpLaunch();
}

void AppDelegate::relaunchScheduleHelper(const QString &helperBundle, int attemptsLeft)
{
    // The old helper was only asked to quit: starting the new one while the old still owns the bus name
    // would start nothing at all.
    const QString id = bundle::identifier(helperBundle);
    if (attemptsLeft > 0 && !id.isEmpty() && services_.workspace.isRunning(id)) {
        scheduler().after(0.1, [this, helperBundle, attemptsLeft] {
            relaunchScheduleHelper(helperBundle, attemptsLeft - 1);
        });
        return;
    }
    services_.workspace.launchApplicationAtPath(helperBundle, LaunchWithoutActivation);
}

void AppDelegate::test()
{
    if (timeDifference < 0) {
        qInfo("Timer Started at Time Difference=%lli", static_cast<long long>(timeDifference));
        return;
    }
    if (popUpAuto || doTAVIOnCloud) {
        applySender = true;
        scanIssues();
    }
}

// --- Trigger polls ---

void AppDelegate::checkForScheduledHelperPlistValue()
{
    const QString flag = files::dataFile(contract::files::autoScheduleFlag);
    if (!files::exists(flag)) {
        stuckFlags.removeAll(flag);
        return;
    }
    if (stuckFlags.contains(flag))
        return;
    if (!files::remove(flag))
        stuckFlags << flag;
    applySender = true;
    popUpAuto = true;
    qInfo("Suspense revealed");
    scheduler().after(2.0, [this] { test(); });
    if (windowisclosed)
        return;
    presentPopUp(popUpAutoScheduleStarted);
}

void AppDelegate::checkForScanningOnline()
{
    if (!files::isDirectory(files::dataDirectory()))
        files::createFolder(files::dataDirectory());
    const QString flag = files::dataFile(contract::files::onlineFlag);
    if (!files::exists(flag)) {
        stuckFlags.removeAll(flag);
        return;
    }
    if (stuckFlags.contains(flag))
        return;
    applySender = true;
    doTAVIOnCloud = true;
    scheduler().after(0.5, [this] { test(); });
    presentPopUp(popUpOnlineStarted);
    if (!files::remove(flag))
        stuckFlags << flag;
}

// --- Pop-ups ---

void AppDelegate::showPopUpAtPlacement(QWidget *popUp)
{
    const bool wasVisible = popUp->isVisible();
    const Qt::WindowFlags flags =
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;
    if ((popUp->windowFlags() & flags) != flags)
        popUp->setWindowFlags(popUp->windowFlags() | flags);
    popUp->setAttribute(Qt::WA_ShowWithoutActivating);
    const QScreen *screen = popUp->screen();
    const QSize screenSize = screen ? screen->geometry().size() : QSize(0, 0);
    popUp->move(logic::popUpTopLeft(screenSize, popUp->size()));
    if (!wasVisible || popUp->isHidden())
        popUp->show();
    popUp->raise();
}

void AppDelegate::presentPopUp(QWidget *popUp, QLabel *countField, const QString &countText)
{
    // Every showing arms a fresh hide timer; an earlier one still fires at its own time.
    timerForPopUp = scheduler().after(7.0, [this] { allPopupsVisibilty(); });
    closeAllPopUpWindow();
    if (countField)
        ui::setText(countField, countText);
    showPopUpAtPlacement(popUp);
}

void AppDelegate::allPopupsVisibilty()
{
    timerForPopUp.invalidate();
    timerForPopUp = Timer();
    if (mouseHoverForPopUp) {
        timerForPopUp = scheduler().after(7.0, [this] { allPopupsVisibilty(); });
        return;
    }
    closeAllPopUpWindow();
    mouseHoverForPopUp = false;
}

void AppDelegate::closeAllPopUpWindow()
{
    for (QWidget *popUp :
         {popUpOnlineStarted, popUpOnlineCompleted, popUpAutoScheduleStarted, popUpAutoScheduleCompleted}) {
        popUp->hide();
    }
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
    qInfo("Mouse Entered");
    if (trackerId == 0)
        MBoxHover();
    mouseHoverForPopUp = true;
}

void AppDelegate::mouseExited(int /*trackerId*/)
{
    qInfo("Mouse Exited");
    MBoxNormal();
    mouseHoverForPopUp = false;
}

void AppDelegate::MBoxHover()
{
    MBox->setCursor(Qt::PointingHandCursor);
}

void AppDelegate::MBoxNormal()
{
    MBox->setLineWidth(0);
}

void AppDelegate::faceBookLikeOnPopUp(QObject * /*sender*/)
{
    if (!Facebookstring.isEmpty())
        services_.workspace.openUrl(QUrl(Facebookstring, QUrl::StrictMode));
}

void AppDelegate::cloudLoginOnPopUp(QObject * /*sender*/)
{
    QFile file(bundle::innerPath(QStringLiteral("CloudLoginURL.dat")));
    const QString base = file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    const QUrl url(accountLink(base), QUrl::StrictMode);
    if (!base.isEmpty() && url.isValid() && !url.scheme().isEmpty())
        services_.workspace.openUrl(url);
}

void AppDelegate::updateCloudEvery(QObject * /*sender*/)
{
    const QString value = logic::cloudInterval(cloudControlCB->currentIndex());
    qInfo().noquote() << "cloud Control Value=" + value;
    storeTransactionalValue(contract::files::keys::soi, value);
}

bool AppDelegate::storeTransactionalValue(const QString &key, const QString &value)
{
    const QString file = files::dataFile(contract::files::infoTransactional);
    auto info = plist::readDictionary(file);
    if (!info)
        return false;
    info->set(key, value);
    return plist::writeAtomically(file, *info);
}
