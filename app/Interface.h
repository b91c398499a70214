#pragma once

#include <QList>

class QMainWindow;
class QMenu;
class QWidget;

// The window layout: creates every window and page from its .ui file. The controller finds its outlets
// among these roots by objectName.
class Interface
{
public:
    Interface();
    ~Interface();
    Interface(const Interface &) = delete;
    Interface &operator=(const Interface &) = delete;

    QMainWindow *mainWindow() const { return mainWindow_; }
    QWidget *overlayWindow() const { return overlayWindow_; }
    QMenu *statusMenu() const { return statusMenu_; }
    const QList<QWidget *> &popUps() const { return popUps_; }
    // Every top-level object that holds outlets.
    QList<QWidget *> roots() const;

private:
    QMainWindow *mainWindow_ = nullptr;
    QWidget *overlayWindow_ = nullptr;
    QMenu *statusMenu_ = nullptr;
    QList<QWidget *> popUps_;
};
