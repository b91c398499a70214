// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, the main window's life without its window, and the end of the application.
#include "AppDelegate.h"
#include "automation/AutomaticRuns.h"
#include "automation/SettingsFeature.h"
#include "automation/StartupEntries.h"
#include "clean/HistoryItemsClean.h"
#include "clean/InternetIssuesClean.h"
#include "contract/DataFiles.h"
#include "contract/ResultsStore.h"
#include "navigation/NavigationFeature.h"
#include "scan/ScanFeature.h"
#include "status/StatusFeature.h"

#include "ExitLog.h"
#include "contract/Identifiers.h"
#include "logic/StatusLogic.h"

#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/Files.h"
#include "platform/KeepList.h"
#include "platform/LaunchAgents.h"
#include "platform/LoginItems.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "widgets/Widgets.h"

#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <unistd.h>

using namespace platform;

namespace {

// An atomic write killed between its temporary file and the rename leaves "<file>.XXXXXX" beside the file.
// One older than this belongs to no write still under way (the companions write some of these files too).
constexpr qint64 kStaleTemporaryAge = 10 * 60;

void removeStaleTemporaries(const QString &folder, const QStringList &files)
{
    static const QRegularExpression suffix(QStringLiteral("^(.+)\\.[A-Za-z0-9]{6}$"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        const QRegularExpressionMatch match = suffix.match(entry.fileName());
        if (!match.hasMatch() || !QDir::match(files, match.captured(1)) || entry.ownerId() != ::geteuid() ||
            entry.lastModified().secsTo(now) < kStaleTemporaryAge)
            continue;
        if (QFile::remove(entry.absoluteFilePath()))
            qInfo().noquote() << "Removed" << entry.absoluteFilePath() << "left by an interrupted write";
    }
}

} // namespace

void AppDelegate::removeTemporariesOfInterruptedWrites()
{
    removeStaleTemporaries(files::dataDirectory(), {contract::files::resultsStore, contract::files::schedule,
                                                    contract::files::infoTransactional});
    removeStaleTemporaries(QFileInfo(keeplist::filePath()).absolutePath(),
                           {contract::config::keepList, QStringLiteral("Kalu TAVI.conf")});
    removeStaleTemporaries(launchagents::folder(), {QStringLiteral("com.KaluTAVI.*.plist")});
    if (auto list = LoginItems::open())
        removeStaleTemporaries(list->folder(), {contract::frontEnd.name + QStringLiteral(".desktop"),
                                                QStringLiteral("com.KaluTAVI.*.desktop")});
}

void AppDelegate::initBOOLValues()
{
    session.windowisclosed = false;
    session.applySender = false;
    session.popUpAuto = false;
    session.doTAVIOnCloud = false;
    settingsPage_->schedule().timeDifference = 0;
    forgetPopUpPointer();
    scan_->reset();
    session.allValuesZeroOrSkipped = session.allValuesZeroOrSkippedWithCB = session.nothingSelected = false;
    session.fixIssuesCancelled = false;
    session.fixIssuesAwaited = 0;
    internetClean_->resetSelectAll();
    systemHistory_->resetSelectAll();
    session.appJunkCleanCancels = false;
    status().resetMemoryUsedPercent();
    selectPage(OverlayPage::DoTavi);
}

void AppDelegate::awakeFromNib()
{
    // Nothing is brought to the front here: no window is shown yet, and a launch the schedule helper made
    // must not come to the front at all.
    selectPage(MainPage::Home);
    setToolTips();

    startupEntries_->findLoginItem();

    if (services_.createStatusItem && !statusItem) {
        statusItem = new QSystemTrayIcon(this);
        statusItem->setIcon(QIcon(ui::resourcePathOfImage(QStringLiteral("StatusItem.ico"))));
        statusItem->setToolTip(QStringLiteral("Kalu TAVI"));
        statusItem->setContextMenu(statusMenuForMainMenu);
        // A click on the item opens its menu, as a status-bar item does.
        connect(statusItem, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger)
                        statusMenuForMainMenu->popup(QCursor::pos());
                });
        statusItem->show();
    }
}

void AppDelegate::applicationDidFinishLaunching()
{
    // Launch values and the link addresses.
    initBOOLValues();
    removeTemporariesOfInterruptedWrites();
    loadURLs();

    // A launch the schedule helper marked stays in the background: the window is not shown at all, and
    // its run reports through the status item and the pop-ups. The mark is taken away in the same write,
    // so it counts once.
    const QString store = files::resultsStorePath();
    if (auto stored = plist::readDictionary(store);
        stored && stored->string(contract::store::fromHelper) == contract::store::fromHelper) {
        qInfo("Window doesnt come to front");
        stored->set(contract::store::launchType, QStringLiteral("NotFromHelper"));
        stored->remove(contract::store::fromHelper);
        plist::writeAtomically(store, *stored);
        session.windowisclosed = true;
    }

    // Otherwise the window comes to the front without becoming key.
    if (!session.windowisclosed) {
        if (services_.activate)
            services_.activate();
        window->show();
        window->raise();
    }

    // The scrolled home list starts at its top.
    sv->verticalScrollBar()->setValue(sv->verticalScrollBar()->minimum());
    scroller->setValue(scroller->minimum());

    // The selection and switches saved in the results store.
    saveStates();

    // The data directory exists from here on; when it was there already, the account poll interval shows
    // the stored choice.
    const QString dataDirectory = files::dataDirectory();
    if (files::isDirectory(dataDirectory)) {
        const QString transactional = files::dataFile(contract::files::infoTransactional);
        int index = 0;
        if (files::exists(transactional)) {
            const auto info = plist::readDictionary(transactional);
            index = logic::cloudIntervalIndex(info ? info->string(contract::files::keys::soi) : QString());
        }
        cloudControlCB->setCurrentIndex(index);
    } else if (!files::createFolderPath(dataDirectory)) {
        // A new account may lack ~/.local/share itself; its parents are made too.
        qWarning().noquote() << "Could not create the data directory" << dataDirectory;
    }

    // The schedule's picker shows the stored moment.
    settingsPage_->showStoredSchedule(plist::readDictionary(store));

    // Where the suite and the results store are.
    const QString mainBundle = bundle::mainBundlePath();
    bundlePath = QFileInfo(mainBundle).absolutePath();
    PrivacyCleanerPath = suiteBundlePath(contract::engine.bundle);
    path = store;
    showTools();
    qInfo().noquote() << "PLIST PATH=" + path;

    // A pointer over a pop-up keeps it shown.
    trackPopUpPointer();

    // Drive and memory figures, kept current; the local notification nobody posts.
    // Measured at once as well: until the first tick the home page would show the layout's placeholder.
    getDriveUtilization();
    updateSystemMemoryPercentage();
    scheduler().every(5.0, [this] { updateSystemMemoryPercentage(); });
    services_.local.addObserver(this, QStringLiteral("checkFileSize"), QStringLiteral("fileSizeDidChange"),
                                QString(), [this](const Notification &n) { checkFileSize(n); });

    // The tick image, the first-launch default, the skip control's colour and the skip link text.
    navigation_->setMarkImage(QStringLiteral("check53.png"));
    services_.defaults.registerDefault(QStringLiteral("firstLaunch"), true);
    services_.defaults.remove(QStringLiteral("firstLaunch"));
    cancelbutton->setStyleSheet(QStringLiteral("background-color: rgb(0, 153, 1);"));
    setAttributedStringIntextField();

    // A first launch (one without a results store) scans at once, with every category but internet
    // issues ticked and the start at login on.
    const bool firstLaunch = !files::exists(store);
    if (firstLaunch) {
        setAttributesForFirstLaunch();
        scanIssues();
        setExtensionCB->setChecked(true);
        setBinaryCB->setChecked(true);
        setInternetCB->setChecked(false);
        setSysHistoryCB->setChecked(true);
        setTrashCB->setChecked(true);
        setAppJunkCB->setChecked(true);
        setJunkCB->setChecked(true);
        buttonToggleLoginItem->setChecked(true);
    } else {
        setAttributesForAntiFirstLaunch();
        selectPage(MainPage::Home);
        presentStoredResults();
    }

    // The results store exists from here on, and the engine runs.
    createPlistFile();
    launchSuiteProgram(PrivacyCleanerPath, LaunchWithoutActivation);
    if (services_.activate && !session.windowisclosed)
        services_.activate();

    // The online agent runs (started unless it runs already) and has its launch agent.
    if (!services_.workspace.isRunning(contract::onlineAgent.identifier))
        launchSuiteProgram(bundle::innerPath(contract::onlineAgent.bundle, mainBundle), LaunchDefault);
    createLaunchedAgentForOnlineCommunication();

    // The two trigger polls run for the life of the program; the login item follows the switch.
    automaticRuns_->startPolls();
    enableStartUpLaunch();
    if (!session.windowisclosed)
        noteMissingStatusArea();
}

void AppDelegate::setAttributesForFirstLaunch()
{
    ui::setText(scanTF, QT_TR_NOOP("Scanning Completed - Fix Issues"));
    checkValuesOfAllItems();
    checkBoxSelection();
    if (session.allValuesZeroOrSkipped) {
        ui::setText(scanTF, QT_TR_NOOP("Do TAVI"));
        ui::setText(scanAgaintf, QT_TR_NOOP("Scan Again"));
    } else {
        ui::setText(scanAgaintf, QT_TR_NOOP("Fix Issues"));
        ui::setText(scanTF, QT_TR_NOOP("Scanning Completed - Fix Issues"));
    }
}

void AppDelegate::setAttributesForAntiFirstLaunch()
{
    ui::setText(scanTF, QT_TR_NOOP("Do TAVI"));
    ui::setText(scanAgaintf, QT_TR_NOOP("One Click Maintenance"));
}

void AppDelegate::applicationDidBecomeActive()
{
    showTools(); // a program installed or removed meanwhile

    // An online run works in the background: hide without closing, so no alert is shown.
    if (session.doTAVIOnCloud)
        window->hide();
}

bool AppDelegate::hasStatusArea() const
{
    return services_.statusAreaAvailable ? services_.statusAreaAvailable()
                                         : QSystemTrayIcon::isSystemTrayAvailable();
}

void AppDelegate::windowWillClose()
{
    session.windowisclosed = true;
    // Where there is no status bar to reach it from, the way back is another start.
    services_.alert.runModal(
        tr("Kalu TAVI will be running"),
        hasStatusArea() ? tr("Kalu TAVI will continue to run and can be accessed from the status bar. ")
                        : tr("Kalu TAVI will continue to run in the background. To bring the window "
                             "back, start Kalu TAVI again from the applications menu. "),
        {tr("OK")});
}

void AppDelegate::launchApplication(QObject * /*sender*/)
{
    window->show();
    if (services_.activate)
        services_.activate();
    window->raise();
    window->activateWindow();
    session.windowisclosed = false;
}

bool AppDelegate::launchSuiteProgram(const QString &bundlePath, int options)
{
    const bool started = services_.workspace.launchApplicationAtPath(bundlePath, options);
    if (started) {
        const QString id = bundle::identifier(bundlePath);
        if (!id.isEmpty())
            startedPrograms.insert(id);
    }
    return started;
}

void AppDelegate::endStartedPrograms()
{
    // The engine serves the window alone, whoever started it; a companion started at login by its autostart
    // entry is the session's, and goes on asking for automatic runs.
    QSet<QString> ours = startedPrograms;
    ours.insert(contract::engine.identifier);
    for (const QString &id : std::as_const(ours)) {
        if (services_.workspace.isRunning(id)) {
            qInfo().noquote() << "Ending" << id << "with the window";
            services_.workspace.terminateApplication(id);
        }
    }
    startedPrograms.clear();
}

void AppDelegate::quitApplication(QObject * /*sender*/)
{
    exitlog::setReason(QStringLiteral("Quit Kalu TAVI chosen"));
    endStartedPrograms();
    if (services_.terminate)
        services_.terminate();
}

void AppDelegate::applicationWillTerminate()
{
    services_.defaults.setValue(QStringLiteral("firstLaunch"), false);
}

void AppDelegate::createPlistFile()
{
    const QString store = files::resultsStorePath();
    if (files::exists(store)) {
        qInfo("Not Cfeating plist file");
        return;
    }
    qInfo(" Cfeating plist file");
    if (!files::createEmptyFile(store))
        qWarning().noquote() << "Could not create the results store" << store;
}

void AppDelegate::checkFileSize(const Notification & /*notification*/)
{
    if (files::exists(files::resultsStorePath()))
        qInfo("File was just created");
    else
        qInfo("file not created");
}

void AppDelegate::noteMissingStatusArea()
{
    // A closed window must never leave an invisible running program behind without a word.
    const QString shown = QStringLiteral("StatusAreaNoteShown");
    if (hasStatusArea() || services_.defaults.boolValue(shown))
        return;
    services_.defaults.setValue(shown, true);
    services_.defaults.sync();
    // Not modal: the first scan goes on while it is read.
    auto *notice = new QMessageBox(QMessageBox::Information, tr("No Status-Bar Icon"),
                                   tr("This desktop shows no status-bar icons, so Kalu TAVI has none."),
                                   QMessageBox::Ok, window);
    notice->setObjectName(QStringLiteral("statusAreaNotice"));
    notice->setInformativeText(
        tr("Closing this window keeps Kalu TAVI running in the background. To bring the window "
           "back, start Kalu TAVI again from the applications menu. To quit, choose Quit Kalu "
           "TAVI in the window's menu or press Ctrl+Q."));
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setWindowModality(Qt::NonModal);
    // It takes the keyboard while it is shown: a Return meant to dismiss it must reach its OK button, not
    // the main window.
    notice->show();
    notice->raise();
    notice->activateWindow();
    notice->button(QMessageBox::Ok)->setFocus(Qt::OtherFocusReason);
    // Dismissed, it gives the keyboard back to the window, as a desktop gives a dialog's back to its window.
    connect(notice, &QMessageBox::finished, window, [window = window, notice] {
        const QWidget *active = QApplication::activeWindow();
        if (window->isVisible() && (!active || active == notice))
            window->activateWindow();
    });
}
