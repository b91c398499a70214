// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/Interface.h"

#include "widgets/Widgets.h"
#include "window/AccessibleControls.h"
#include "window/DeletingControls.h"
#include "window/OverlayKeyboard.h"
#include "window/Pages.h"

#include "ui_MainWindow.h"
#include "ui_OverlayWindow.h"
#include "ui_PopUpAutoScheduleCompleted.h"
#include "ui_PopUpAutoScheduleStarted.h"
#include "ui_PopUpOnlineCompleted.h"
#include "ui_PopUpOnlineStarted.h"
#include "ui_SettingsPage.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QStyle>

#include <memory>

// Resources of a static library are registered explicitly.
static void initResources()
{
    Q_INIT_RESOURCE(images);
}

namespace {

// A pop-up window: a small borderless window above the others that never takes the keyboard focus.
template <typename Form> QWidget *createPopUp(std::unique_ptr<Form> &form)
{
    auto *window = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                            Qt::WindowDoesNotAcceptFocus);
    form = std::make_unique<Form>();
    form->setupUi(window);
    ui::setFormImages(window);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setFocusPolicy(Qt::NoFocus);
    for (auto *child : window->findChildren<QWidget *>())
        child->setFocusPolicy(Qt::NoFocus);
    return window;
}

// Fixed width; the height follows the wrapped texts in the style shown.
void fitPopUp(QWidget *popUp)
{
    constexpr int width = 400;
    popUp->setFixedSize(width, popUp->layout()->totalHeightForWidth(width));
}

// One-colour icons are drawn for a light ground; on a dark one they take the scheme's glyph colour.
QIcon tinted(const QIcon &icon, const QColor &colour)
{
    QIcon out;
    for (const QSize &size : icon.availableSizes()) {
        QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), colour);
        painter.end();
        out.addPixmap(QPixmap::fromImage(image));
    }
    return out;
}

void showGlyphs(QWidget *root, theme::Scheme scheme)
{
    static const QStringList glyphRoles{QStringLiteral("nav"), QStringLiteral("header"),
                                        QStringLiteral("icon"), QStringLiteral("link")};
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (!glyphRoles.contains(button->property("role").toString()))
            continue;
        QVariant original = button->property("taviGlyph");
        if (!original.isValid()) {
            if (button->icon().isNull())
                continue;
            original = QVariant::fromValue(button->icon());
            button->setProperty("taviGlyph", original);
        }
        const QIcon icon = original.value<QIcon>();
        button->setIcon(scheme == theme::Scheme::Dark
                            ? tinted(icon, theme::colour(QStringLiteral("glyph"), scheme))
                            : icon);
    }
}

// Keeps the overlay the size of the main window, so that it covers it exactly wherever it is shown.
class OverlaySizer : public QObject
{
public:
    OverlaySizer(QWidget *main, QWidget *overlay) : QObject(main), main_(main), overlay_(overlay) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == main_ && event->type() == QEvent::Resize && overlay_)
            overlay_->resize(main_->size());
        return false;
    }

private:
    QWidget *main_;
    QPointer<QWidget> overlay_;
};

} // namespace

Interface::Interface(std::optional<theme::Scheme> scheme)
{
    initResources();
    accessibility::install();

    mainWindow_ = new QMainWindow;
    main_ = std::make_unique<Ui::MainWindow>();
    Ui::MainWindow &main = *main_;
    main.setupUi(mainWindow_);
    ui::setFormImages(mainWindow_);
    // The results list scrolls with the scroll bar outlet.
    main.sv->setVerticalScrollBar(main.scroller);
    main.sv->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // The navigation rail follows the page shown, whoever selects it. Its buttons only navigate: the
    // current area is a style property, not a checked state that a press (or a screen reader's toggle)
    // could change without changing the page.
    const QList<QAbstractButton *> rail{main.navHomeButton, main.navManageButton, main.navOptimizeButton,
                                        main.navRecoverButton, main.navEnhanceButton};
    const auto followPage = [rail, shown = std::make_shared<int>(-1)](int index) {
        // Each page's place on the rail, and the areas a tool page is opened from: it shows under the one it
        // was opened from, and under its own when opened from anywhere else.
        const auto areaOf = [](MainPage page) -> std::pair<int, QList<int>> {
            switch (page) {
            case MainPage::Scanning:
                return {-1, {}};
            case MainPage::Home:
                return {0, {}};
            case MainPage::Manage:
                return {1, {}};
            case MainPage::Optimize:
                return {2, {}};
            case MainPage::Recover:
                return {3, {}};
            case MainPage::Enhance:
                return {4, {}};
            case MainPage::DataWipe:
                return {4, {1, 4}};
            case MainPage::FileManager:
                return {1, {1, 4}};
            case MainPage::RepairFiles:
                return {3, {3}};
            }
            return {-1, {}};
        };
        const auto [area, reachedFrom] = areaOf(MainPage(index));
        const int selected = reachedFrom.contains(*shown) ? *shown : area;
        *shown = selected;
        for (int i = 0; i < rail.size(); ++i) {
            QAbstractButton *button = rail[i];
            const bool current = i == selected;
            if (button->property("current").toBool() == current)
                continue;
            button->setProperty("current", current);
            button->setAccessibleDescription(
                current ? QCoreApplication::translate("Interface", "Current page") : QString());
            button->style()->unpolish(button);
            button->style()->polish(button);
        }
    };
    QObject::connect(main.tabview, &QStackedWidget::currentChanged, mainWindow_, followPage);
    followPage(main.tabview->currentIndex());
    // A page shown takes the keyboard focus itself, never one of its controls: a Return or a Space meant for
    // something else (a notice that came up) must not press whatever control is there.
    const auto focusPage = [stack = main.tabview](int index) {
        if (QWidget *page = stack->widget(index))
            page->setFocus(Qt::OtherFocusReason);
    };
    QObject::connect(main.tabview, &QStackedWidget::currentChanged, mainWindow_, focusPage);
    focusPage(main.tabview->currentIndex());

    // Ctrl+1 ... Ctrl+5 select the rail's pages; the rail buttons' tool tips name them.
    for (int i = 0; i < rail.size(); ++i) {
        QAbstractButton *button = rail[i];
        const QString name = button->accessibleName();
        auto *action = new QAction(name, mainWindow_);
        action->setObjectName(QStringLiteral("actionGoTo") + name);
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)));
        action->setShortcutContext(Qt::WindowShortcut);
        mainWindow_->addAction(action);
        button->setToolTip(
            QStringLiteral("%1 (%2)").arg(name, action->shortcut().toString(QKeySequence::NativeText)));
        pageActions_ << action;
    }

    // The tick marks of the home rows keep their place while hidden, so a row does not shift (and push
    // its Clean button out of the card) when its category is cleaned.
    for (QWidget *tick :
         {static_cast<QWidget *>(main.junkFilesImage), static_cast<QWidget *>(main.internetIssuesImage),
          static_cast<QWidget *>(main.systemHistoryImage), static_cast<QWidget *>(main.trashFilesImage),
          static_cast<QWidget *>(main.applicationJunkImage),
          static_cast<QWidget *>(main.binaryCutterFilesImage),
          static_cast<QWidget *>(main.extensionIssuesImage)}) {
        QSizePolicy policy = tick->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        tick->setSizePolicy(policy);
    }

    auto *mainMenu = mainMenu_ = new QMenu(main.mainMenuButton);
    mainMenu->setObjectName(QStringLiteral("mainMenu"));
    mainMenu->addAction(main.actionScanNow);
    mainMenu->addSeparator();
    mainMenu->addActions({main.actionHelp, main.actionFAQ, main.actionSupport});
    mainMenu->addSeparator();
    mainMenu->addActions({main.actionAccount, main.actionOnlineBackup});
    mainMenu->addSeparator();
    mainMenu->addActions({main.actionFacebook, main.actionGooglePlus, main.actionTwitter});
    mainMenu->addSeparator();
    mainMenu->addAction(main.actionQuit);
    main.mainMenuButton->setMenu(mainMenu);
    mainMenu->setAccessibleName(main.mainMenuButton->accessibleName()); // the open menu, as its button says
    // An item chosen by an assistive tool closes the menu, as a click does.
    QObject::connect(mainMenu, &QMenu::triggered, mainMenu, &QMenu::close);
    mainWindow_->addActions({main.actionHelp, main.actionQuit});

    statusMenu_ = new QMenu(mainWindow_);
    statusMenu_->setObjectName(QStringLiteral("statusMenuForMainMenu"));
    statusMenu_->addActions({main.actionOpen, main.actionScanNow});
    statusMenu_->addSeparator();
    statusMenu_->addAction(main.actionQuit);

    // The overlay: a frameless window that belongs to the main window and stays above it.
    overlayWindow_ = new QWidget(mainWindow_, Qt::Tool | Qt::FramelessWindowHint);
    accessibility::markAsDialog(overlayWindow_);
    overlay_ = std::make_unique<Ui::OverlayWindow>();
    Ui::OverlayWindow &overlay = *overlay_;
    overlay.setupUi(overlayWindow_);
    ui::setFormImages(overlayWindow_);
    overlayWindow_->resize(mainWindow_->size());
    mainWindow_->installEventFilter(new OverlaySizer(mainWindow_, overlayWindow_));

    auto *settingsPage = new QWidget;
    settings_ = std::make_unique<Ui::SettingsPage>();
    settings_->setupUi(settingsPage);
    ui::setFormImages(settingsPage);
    QWidget *placeholder = overlay.settingsPlaceholder;
    overlay.cleantabview->insertWidget(int(OverlayPage::Settings), settingsPage);
    overlay.cleantabview->removeWidget(placeholder);
    delete placeholder;
    overlay.settingsPlaceholder = nullptr;
    ui::selectPage(overlay.cleantabview, OverlayPage::DoTavi);

    const auto showTitle = [window = overlayWindow_, title = overlay.overlayTitle,
                            stack = overlay.cleantabview](int index) {
        if (QWidget *page = stack->widget(index)) {
            title->setText(page->windowTitle());
            window->setAccessibleName(page->windowTitle()); // what a screen reader says as it opens
        }
    };
    QObject::connect(overlay.cleantabview, &QStackedWidget::currentChanged, overlayWindow_, showTitle);
    showTitle(overlay.cleantabview->currentIndex());
    overlayKeyboard_ = new OverlayKeyboard(mainWindow_, main.tabview, overlayWindow_, overlay.cleantabview,
                                           overlay.overlayCloseButton);

    // The settings tabs are tabs to assistive tools: the one whose page shows is selected.
    const QList<QAbstractButton *> settingsTabs{settings_->generalTabButton, settings_->oneClickTabButton,
                                                settings_->autoTabButton, settings_->neverCleanTabButton};
    const auto markTab = [settingsTabs](int index) {
        for (int i = 0; i < settingsTabs.size(); ++i)
            accessibility::setCurrentTab(settingsTabs[i], i == index);
    };
    QObject::connect(settings_->settingsTabView, &QStackedWidget::currentChanged, settingsPage, markTab);
    markTab(settings_->settingsTabView->currentIndex());

    auto *guard = new DeletingControlGuard(mainWindow_);
    guard->guardMarked(mainWindow_);
    guard->guardMarked(overlayWindow_);

    popUps_ = {createPopUp(onlineStarted_), createPopUp(onlineCompleted_), createPopUp(autoStarted_),
               createPopUp(autoCompleted_)};

    setScheme(scheme.value_or(theme::schemeOfPalette(QGuiApplication::palette())));
    // The scanning animation is loaded once and runs while a scan does; after the scheme is set, so that
    // it is read once, in the scheme's variant.
    ui::setImage(main.SCANNING, QStringLiteral("Scanning.gif"));
    ui::setAnimates(main.SCANNING, false);
}

void Interface::setScheme(theme::Scheme scheme)
{
    theme::setCurrent(scheme);
    const QString sheet = theme::styleSheet(scheme);
    const QPalette palette = theme::palette(scheme);
    QList<QWidget *> windows = roots();
    windows << mainMenu_;
    // A style sheet reaches the windows a window owns (the overlay, the menus); set on them as well, each
    // of their widgets would match every rule twice.
    const auto ownedByAnother = [&windows](const QWidget *window) {
        for (const QObject *owner = window->parent(); owner; owner = owner->parent())
            if (windows.contains(owner))
                return true;
        return false;
    };
    for (QWidget *window : windows) {
        // Menus and pop-ups are windows of their own: they take no palette from the main window.
        window->setPalette(palette);
        if (!ownedByAnother(window))
            window->setStyleSheet(sheet);
        showGlyphs(window, scheme);
        for (QWidget *w : window->findChildren<QWidget *>()) {
            ui::showTextColor(w);
            w->update();
        }
        for (QLabel *view : window->findChildren<QLabel *>())
            if (ui::hasDarkVariant(ui::imageName(view)))
                ui::showImage(view);
    }
    for (QWidget *popUp : popUps_)
        fitPopUp(popUp);
}

Interface::~Interface()
{
    qDeleteAll(popUps_);
    delete overlayKeyboard_; // before the windows it watches
    delete mainWindow_;      // owns the overlay and the status menu
}

QList<QWidget *> Interface::roots() const
{
    QList<QWidget *> roots{mainWindow_, overlayWindow_, statusMenu_};
    roots += popUps_;
    return roots;
}
