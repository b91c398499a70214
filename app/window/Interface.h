// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/Theme.h"

#include <QList>

#include <memory>
#include <optional>

class QAction;
class QMainWindow;
class QMenu;
class OverlayKeyboard;
class QWidget;
namespace Ui {
class MainWindow;
class OverlayWindow;
class SettingsPage;
class PopUpOnlineStarted;
class PopUpOnlineCompleted;
class PopUpAutoScheduleStarted;
class PopUpAutoScheduleCompleted;
} // namespace Ui

// The window layout: creates every window and page from its .ui file and keeps the uic forms, from which
// the controller binds its outlets and connects its controls.
class Interface
{
public:
    // The windows start in the scheme given, or in the one the application's palette has.
    explicit Interface(std::optional<theme::Scheme> scheme = std::nullopt);
    ~Interface();
    Interface(const Interface &) = delete;
    Interface &operator=(const Interface &) = delete;

    QMainWindow *mainWindow() const { return mainWindow_; }
    QWidget *overlayWindow() const { return overlayWindow_; }
    QMenu *statusMenu() const { return statusMenu_; }
    QWidget *onlineStartedPopUp() const { return popUps_.at(0); }
    QWidget *onlineCompletedPopUp() const { return popUps_.at(1); }
    QWidget *autoStartedPopUp() const { return popUps_.at(2); }
    QWidget *autoCompletedPopUp() const { return popUps_.at(3); }
    const QList<QWidget *> &popUps() const { return popUps_; }
    // The main window's page shortcuts, Ctrl+1 ... Ctrl+5: Home, Manage, Optimize, Recover, Enhance.
    const QList<QAction *> &pageActions() const { return pageActions_; }
    // Every top-level object that holds outlets.
    QList<QWidget *> roots() const;

    // Shows every window, menu and pop-up in the colour scheme.
    void setScheme(theme::Scheme scheme);

    // The forms; the settings page is a page of the overlay's cleantabview.
    const Ui::MainWindow &mainForm() const { return *main_; }
    const Ui::OverlayWindow &overlayForm() const { return *overlay_; }
    const Ui::SettingsPage &settingsForm() const { return *settings_; }
    const Ui::PopUpOnlineStarted &onlineStartedForm() const { return *onlineStarted_; }
    const Ui::PopUpOnlineCompleted &onlineCompletedForm() const { return *onlineCompleted_; }
    const Ui::PopUpAutoScheduleStarted &autoStartedForm() const { return *autoStarted_; }
    const Ui::PopUpAutoScheduleCompleted &autoCompletedForm() const { return *autoCompleted_; }

private:
    std::unique_ptr<Ui::MainWindow> main_;
    std::unique_ptr<Ui::OverlayWindow> overlay_;
    std::unique_ptr<Ui::SettingsPage> settings_;
    std::unique_ptr<Ui::PopUpOnlineStarted> onlineStarted_;
    std::unique_ptr<Ui::PopUpOnlineCompleted> onlineCompleted_;
    std::unique_ptr<Ui::PopUpAutoScheduleStarted> autoStarted_;
    std::unique_ptr<Ui::PopUpAutoScheduleCompleted> autoCompleted_;
    QMainWindow *mainWindow_ = nullptr;
    QWidget *overlayWindow_ = nullptr;
    QMenu *statusMenu_ = nullptr;
    QMenu *mainMenu_ = nullptr;
    OverlayKeyboard *overlayKeyboard_ = nullptr;
    QList<QWidget *> popUps_;
    QList<QAction *> pageActions_;
};
