// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "window/Pages.h"

#include <QCoreApplication>
#include <QString>

#include <functional>
#include <memory>

class QAbstractButton;
class QLabel;
class QStackedWidget;
class QWidget;
struct Session;

// The pages of the main window and of the overlay window, the overlay's place on the main window, the
// scanning page's area marks and the home page's status texts and header tips.
class NavigationFeature
{
    Q_DECLARE_TR_FUNCTIONS(AppDelegate)

public:
    struct Controls
    {
        QWidget *window;              // the main window
        QStackedWidget *pages;        // its pages
        QWidget *overlay;             // the overlay window
        QStackedWidget *overlayPages; // its pages
        QAbstractButton *dataWipeBack;
        // The scanning page: each area's mark, and the scanning animation.
        QLabel *manageMark, *optimizeMark, *recoverMark, *enhanceMark, *scanning;
        QAbstractButton *allTools, *settings; // the header's, usable once the scan is under way
        // The home page: its action and status line.
        QAbstractButton *homeAction;
        QLabel *homeStatus;
        // The home page's headers, each with its tool tip.
        QLabel *junk, *trash, *history, *appJunk, *internet, *binary, *extension, *memoryWarning, *memoryInfo,
            *defragWarning, *defragInfo, *drive, *temperatureWarning, *temperatureInfo, *processorUsage;
    };
    // What the other areas do as the overlay changes: before another overlay page is shown, and as the
    // overlay closes, before and after it is hidden.
    struct Reports
    {
        std::function<void()> overlayPageChanging;
        std::function<void()> overlayClosing;
        std::function<void()> overlayClosed;
    };
    NavigationFeature(Controls controls, Session &session, Reports reports);
    NavigationFeature(const NavigationFeature &) = delete;
    NavigationFeature &operator=(const NavigationFeature &) = delete;
    ~NavigationFeature();

    void selectPage(MainPage page);
    void selectPage(OverlayPage page);
    // An overlay page, with the overlay shown on the main window.
    void openOverlayPage(OverlayPage page);
    // Shows the overlay window on the main window's lower-left corner, where it follows the main window.
    void showOverlay();
    void closeOverlay();
    // Closes the overlay and shows a page of the main window.
    void leaveOverlayFor(MainPage page);
    // Data Wipe, opened from Manage or Enhance: its back link returns there.
    void openDataWipe(MainPage from);
    void backFromDataWipe();

    // The scanning page's marks: grey at the start of a scan, then each area's tick.
    void setMarkImage(const QString &name) { markImage_ = name; }
    void resetMarks();
    void markManage();
    void markOptimize(); // also ends the animation and makes the header's controls usable
    void markRecover();
    void markEnhance();

    // The home page's action and status line: a new run starts with a scan when the page shows no scan of
    // this run (`scanPerformed`), and the session's selection says whether there is anything to fix.
    void showHomeTexts(bool scanPerformed);
    // The skip marks' text (the session's attrString): blue, underlined, as the colour scheme shows it.
    void makeSkipLink();
    void setHeaderToolTips();

private:
    class OverlayFollower;

    Controls c_;
    Session &session_;
    Reports reports_;
    QString markImage_; // the areas' tick
    MainPage dataWipeOpenedFrom_ = MainPage::Enhance;
    std::unique_ptr<OverlayFollower> overlayFollower_; // keeps the overlay window on the main window's origin
};
