// SPDX-License-Identifier: GPL-3.0-or-later
// Tools, links, page navigation, the overlay window and the scanning-page animation.
#include "AppDelegate.h"

#include "Interface.h"
#include "Theme.h"
#include "Tools.h"
#include "Widgets.h"
#include "Wiring.h"
#include "contract/DataFiles.h"
#include "contract/Identifiers.h"
#include "logic/Links.h"
#include "platform/Bundle.h"
#include "platform/Files.h"
#include "platform/PropertyList.h"
#include "platform/Workspace.h"
#include "ui_MainWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QDebug>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QStackedWidget>
#include <QUrl>
#include <QWindow>

using ui::setEnabled;

namespace {

// Opened when the online-backup application is not installed.
const QString onlineBackupLink = QStringLiteral("https://www.example.com/kalu-software/online-backup");

void openAddress(platform::Workspace &workspace, const QString &address)
{
    if (!address.isEmpty())
        workspace.openUrl(QUrl(address, QUrl::TolerantMode));
}

// Keeps the overlay window's lower-left corner on the main window's while the main window moves.
class OverlayFollower : public QObject
{
public:
    OverlayFollower(QWidget *main, QWidget *overlay, QObject *parent)
        : QObject(parent), main_(main), overlay_(overlay)
    {
        main_->installEventFilter(this);
    }
    void place()
    {
        if (!main_ || !overlay_)
            return;
        const QRect frame = main_->frameGeometry();
        const int overlayHeight = overlay_->frameGeometry().height();
        overlay_->move(frame.left(), frame.top() + frame.height() - overlayHeight);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == main_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
            overlay_ && overlay_->isVisible())
            place();
        return false;
    }

private:
    QPointer<QWidget> main_;
    QPointer<QWidget> overlay_;
};

} // namespace

void AppDelegate::loadURLs()
{
    const QString file = platform::bundle::innerPath(QStringLiteral("URL.dat"));
    const std::optional<platform::Dictionary> links = platform::plist::readDictionary(file);
    const auto link = [&links](const char *key) {
        return links ? links->string(QString::fromLatin1(key)) : QString();
    };
    Facebookstring = link("Facebook");
    Googleplusstring = link("G+");
    FAQstring = link("FAQ");
    CloudControlstring = link("CloudControl");
    Twitterstring = link("Twitter");
    Helpstring = link("Help");
    Supportstring = link("Support");
    showLinks();
}

void AppDelegate::showLinks()
{
    using logic::isRealAddress;
    const bool help = QFileInfo(helpPage()).isFile() || isRealAddress(Helpstring);
    const std::pair<void (AppDelegate::*)(QObject *), bool> links[] = {
        {&AppDelegate::Help, help},
        {&AppDelegate::FAQ, isRealAddress(FAQstring)},
        {&AppDelegate::support, isRealAddress(Supportstring)},
        {&AppDelegate::cloudControl, isRealAddress(CloudControlstring)},
        {&AppDelegate::openFacebookPage, isRealAddress(Facebookstring)},
        {&AppDelegate::faceBookLikeOnPopUp, isRealAddress(Facebookstring)},
        {&AppDelegate::openGooglePlusPage, isRealAddress(Googleplusstring)},
        {&AppDelegate::openTwitterPage, isRealAddress(Twitterstring)},
        {&AppDelegate::cloudLoginOnPopUp, isRealAddress(cloudLoginBase())},
    };
    for (const auto &[action, shown] : links) {
        for (QObject *control : wiring::controlsCalling(interface(), action)) {
            if (auto *item = qobject_cast<QAction *>(control))
                item->setVisible(shown);
            else if (auto *button = qobject_cast<QWidget *>(control))
                ui::setHidden(button, !shown);
        }
    }
}

QString AppDelegate::helpPage() const
{
    return platform::bundle::mainBundlePath() + QStringLiteral("/Contents/Resources/Help/index.html");
}

void AppDelegate::FAQ(QObject * /*sender*/)
{
    openAddress(services().workspace, FAQstring);
}

void AppDelegate::support(QObject * /*sender*/)
{
    openAddress(services().workspace, Supportstring);
}

void AppDelegate::Help(QObject * /*sender*/)
{
    // The suite's own help, installed with it; the link file's address only where the page is missing.
    const QString page = helpPage();
    if (QFileInfo(page).isFile())
        services().workspace.openUrl(QUrl::fromLocalFile(page));
    else if (logic::isRealAddress(Helpstring))
        openAddress(services().workspace, Helpstring);
}

void AppDelegate::cloudControl(QObject * /*sender*/)
{
    if (CloudControlstring.isEmpty())
        return; // no account address: nothing to open
    const QString address = accountLink(CloudControlstring + QStringLiteral("/clogin.aspx"));
    services().workspace.openUrl(QUrl(address, QUrl::TolerantMode));
}

QString AppDelegate::accountLink(const QString &address) const
{
    const QString master = platform::files::dataFile(contract::files::infoMaster);
    qInfo().noquote() << QStringLiteral("cloudStr=%1").arg(master);
    const std::optional<platform::Dictionary> info = platform::plist::readDictionary(master);
    // The identifiers are query values: encoded, so they cannot change what the address points to.
    const auto value = [&info](const QString &key) {
        const QString v = info ? info->string(key) : QString();
        return QString::fromLatin1(QUrl::toPercentEncoding(v.isNull() ? QStringLiteral("(null)") : v, "()"));
    };
    namespace keys = contract::files::keys;
    return QStringLiteral("%1?UID=%2&DID=%3").arg(address, value(keys::uid), value(keys::did));
}

void AppDelegate::openFacebookPage(QObject * /*sender*/)
{
    openAddress(services().workspace, Facebookstring);
}

void AppDelegate::openGooglePlusPage(QObject * /*sender*/)
{
    openAddress(services().workspace, Googleplusstring);
}

void AppDelegate::openTwitterPage(QObject * /*sender*/)
{
    openAddress(services().workspace, Twitterstring);
}

void AppDelegate::onlineBackup(QObject * /*sender*/)
{
    if (!services().workspace.launchApplication(QStringLiteral("JustCloud")))
        openAddress(services().workspace, onlineBackupLink);
}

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

void AppDelegate::goToManageAllTools(QObject *sender)
{
    closeTab(sender);
    selectPage(MainPage::Manage);
}

void AppDelegate::goToOptimizeAllTools(QObject *sender)
{
    closeTab(sender);
    selectPage(MainPage::Optimize);
}

void AppDelegate::goToRecoverAllTools(QObject *sender)
{
    closeTab(sender);
    selectPage(MainPage::Recover);
}

void AppDelegate::goToEnhanceAllTools(QObject *sender)
{
    closeTab(sender);
    selectPage(MainPage::Enhance);
}

void AppDelegate::dataWipe(QObject * /*sender*/)
{
    openDataWipe(MainPage::Enhance);
}

void AppDelegate::dataWipeMain(QObject * /*sender*/)
{
    openDataWipe(MainPage::Manage);
}

void AppDelegate::openDataWipe(MainPage from)
{
    // Manage and Enhance both lead here: the back link names the one it returns to.
    dataWipeOpenedFrom = from;
    QAbstractButton *back = interface().mainForm().dataWipeBackButton;
    const bool manage = from == MainPage::Manage;
    ui::setText(back, manage ? QT_TR_NOOP("Manage") : QT_TR_NOOP("Enhance"));
    back->setAccessibleName(manage ? tr("Back to Manage") : tr("Back to Enhance"));
    selectPage(MainPage::DataWipe);
}

void AppDelegate::dataWipeBack(QObject * /*sender*/)
{
    selectPage(dataWipeOpenedFrom);
}

void AppDelegate::fileManager(QObject * /*sender*/)
{
    selectPage(MainPage::FileManager);
}

void AppDelegate::fileManagerMain(QObject * /*sender*/)
{
    selectPage(MainPage::FileManager);
}

void AppDelegate::reapirFiles(QObject * /*sender*/)
{
    selectPage(MainPage::RepairFiles);
}

void AppDelegate::settings(QObject * /*sender*/)
{
    selectPage(OverlayPage::Settings);
    positionHUDWindow();
}

void AppDelegate::allTools(QObject * /*sender*/)
{
    selectPage(OverlayPage::AllTools);
    positionHUDWindow();
}

void AppDelegate::selectPage(MainPage page)
{
    ui::selectPage(tabview, page);
}

void AppDelegate::selectPage(OverlayPage page)
{
    stopPageRefresh(); // the page that refreshes starts its own again
    ui::selectPage(cleantabview, page);
}

void AppDelegate::launchTool(const QString &bundleName, int options)
{
    // A tool this installation lacks opens the desktop's own program for its job, where there is one.
    const QString bundle = suiteBundlePath(bundleName);
    if (const ToolInfo *tool = toolOfBundle(bundleName); tool && !isInstalled(bundle)) {
        if (const auto program = desktopProgramFor(*tool, platform::DesktopApplications())) {
            services().workspace.launchDesktopApplication(*program);
            return;
        }
    }
    services().workspace.launchApplicationAtPath(bundle, options);
}

void AppDelegate::showTools()
{
    const platform::DesktopApplications installed;
    for (const ToolInfo &tool : tools()) {
        const bool inSuite = isInstalled(suiteBundlePath(tool.bundle));
        const auto program = inSuite ? std::nullopt : desktopProgramFor(tool, installed);
        const QString note =
            inSuite   ? QString()
            : program ? tr("Opens %1, the %2 of this computer").arg(program->name, tr(qPrintable(tool.job)))
                      : tr("%1 is not installed, and no %2 was found on this computer")
                            .arg(tr(qPrintable(tool.name)), tr(qPrintable(tool.job)));
        for (QObject *control : wiring::controlsCalling(interface(), tool.action)) {
            auto *tile = qobject_cast<QWidget *>(control);
            if (!tile)
                continue;
            // What the layout says of a tile, for when its own tool is installed again.
            if (!tile->property("taviToolTip").isValid()) {
                tile->setProperty("taviToolTip", tile->toolTip());
                tile->setProperty("taviDescription", tile->accessibleDescription());
            }
            ui::setEnabled(tile, inSuite || program);
            tile->setToolTip(note.isEmpty() ? tile->property("taviToolTip").toString() : note);
            tile->setAccessibleDescription(note.isEmpty() ? tile->property("taviDescription").toString()
                                                          : note);
        }
    }
}

QString AppDelegate::suiteBundlePath(const QString &name) const
{
    return platform::bundle::innerPath(name, bundlePath + QLatin1Char('/') + contract::frontEnd.bundle);
}

void AppDelegate::refreshHomeTexts()
{
    checkValuesOfAllItems();
    checkBoxSelection();
    if (!session.scanPerformed) {
        // What the home page shows is from an earlier run: the maintenance starts with a scan.
        ui::setText(scanAgaintf, QT_TR_NOOP("One Click Maintenance"));
        ui::setText(scanTF, QT_TR_NOOP("Do TAVI"));
    } else if (session.allValuesZeroOrSkippedWithCB || session.allValuesZeroOrSkipped) {
        ui::setText(scanAgaintf, QT_TR_NOOP("Scan Again"));
        ui::setText(scanTF, QT_TR_NOOP("Do TAVI"));
    } else {
        ui::setText(scanAgaintf, QT_TR_NOOP("Fix Issues"));
        ui::setText(scanTF, QT_TR_NOOP("Scanning Completed - Fix Issues"));
    }
}

void AppDelegate::positionHUDWindow()
{
    if (!overlayFollower) {
        // First attachment: a frameless tool window above the main window, which the user cannot drag.
        const Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint;
        if ((testView->windowFlags() & flags) != flags)
            testView->setWindowFlags(testView->windowFlags() | flags);
        overlayFollower = new OverlayFollower(window, testView, this);
    }
    static_cast<OverlayFollower *>(overlayFollower)->place();
    testView->show();
    if (QWindow *overlay = testView->windowHandle())
        overlay->setTransientParent(window->windowHandle());
    testView->raise();
    static_cast<OverlayFollower *>(overlayFollower)->place();
}

void AppDelegate::closeTab(QObject * /*sender*/)
{
    stopPageRefresh();
    // Closing its page releases a start control whose answer never came; a late answer still updates.
    releaseCleanControls();
    for (QWidget *label : std::initializer_list<QWidget *>{canceltrashcleantf, cancelsystemhistorycleantf,
                                                           canceljunkcleantf, cancelinternetcleantf})
        ui::setText(label, QT_TR_NOOP("Clean"));
    // An application-junk clean still under way is cancelled by the next press.
    ui::setText(cancelappjunkcleantf,
                appjunkcleanclickcount != 0 ? QT_TR_NOOP("Cancel") : QT_TR_NOOP("Clean"));
    deselectTabForSystemHistory->show();

    refreshHomeTexts();
    updateUnitLabels();
    testView->hide();
    resetIndividualCleanTextValueAndColor();
}

void AppDelegate::resetAnimations()
{
    ui::setImage(Mscancomplete, QStringLiteral("Mg"));
    ui::setImage(Oscancomplete, QStringLiteral("Og"));
    ui::setImage(Rscancomplete, QStringLiteral("Rg"));
    ui::setImage(Escancomplete, QStringLiteral("Eg"));
    ui::setAnimates(SCANNING, true);
}

void AppDelegate::setManageVariables()
{
    ui::setImage(Mscancomplete, Manimimage);
}

void AppDelegate::setOptimizeVariables()
{
    ui::setImage(Oscancomplete, Manimimage);
    ui::setAnimates(SCANNING, false);
    if (!session.scanSkipped)
        nextTabTimer = scheduler().after(2.0, [this] { selectNextTab(); });
    setEnabled(allToolsButton, true);
    setEnabled(settingsButton, true);
}

void AppDelegate::setRecoverVariables()
{
    ui::setImage(Rscancomplete, Manimimage);
}

void AppDelegate::setEnhanceVariables()
{
    ui::setImage(Escancomplete, Manimimage);
}

void AppDelegate::setAttributedStringIntextField()
{
    // Blue, underlined, in the field's own font; the dark scheme shows a lighter blue.
    attrString = QStringLiteral("<span style=\"color:%1; text-decoration:underline;\">%2</span>")
                     .arg(theme::shown(QColor(0, 0, 255)).name(), tr("skip").toHtmlEscaped());
}

void AppDelegate::setToolTips()
{
    const QPair<QLabel *, const char *> tips[] = {
        {JunkFilesHdtf, QT_TR_NOOP("Junk Files")},
        {TrashFilesHdtf, QT_TR_NOOP("Trash Files")},
        {SystemHistoryFilesHdtf, QT_TR_NOOP("System History")},
        {ApplicationJunkFilesHdtf, QT_TR_NOOP("Application Junk Files")},
        {InternetIssuesHdtf, QT_TR_NOOP("Internet Issues")},
        {BinaryCutterFilesHdtf, QT_TR_NOOP("Binary Cutter Files")},
        {ExtensionIssuesHdtf, QT_TR_NOOP("Extension Issues")},
        {SystemMemoryWarHdtf, QT_TR_NOOP("System Memory")},
        {SystemMemoryInfHdtf, QT_TR_NOOP("System Memory")},
        {LastDefragWarHdtf, QT_TR_NOOP("Last Defrag")},
        {LastDefragInfHdtf, QT_TR_NOOP("Last Defrag")},
        {DriveUtilizationHdtf, QT_TR_NOOP("Drive Utilization")},
        {ProcessorTempWarHdtf, QT_TR_NOOP("Processor Temperature")},
        {ProcessorTempInfHdtf, QT_TR_NOOP("Processor Temperature")},
        {ProcessorUsageHdtf, QT_TR_NOOP("Processor Usage")},
    };
    for (const auto &[label, tip] : tips)
        label->setToolTip(tr(tip));
}

void AppDelegate::gradbuttonaction(QObject * /*sender*/)
{
    qInfo().noquote() << "gradbuttonaction";
}
