// SPDX-License-Identifier: GPL-3.0-or-later
#include "Program.h"

#include "AppDelegate.h"
#include "window/ColorSchemeWatcher.h"
#include "ExitLog.h"
#include "window/Interface.h"
#include "widgets/MessageBoxAlert.h"
#include "window/Translations.h"

#include "contract/Identifiers.h"
#include "platform/Application.h"
#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>
#include <QtPlugin>

#include <cstdio>

// Icons of PNG files are decoded when first drawn (ImagesOnDemand.h).
Q_IMPORT_PLUGIN(ImagesOnDemandPlugin)

int runProgram(int argc, char **argv)
{
    exitlog::install();
    QApplication app(argc, argv);
    std::function<void()> endSuite; // set once the controller exists
    exitlog::endOnTerminationSignals([&endSuite] {
        if (endSuite)
            endSuite();
        QTimer::singleShot(300, [] { QCoreApplication::exit(0); });
    });
    QApplication::setApplicationName(contract::frontEnd.name);
    QApplication::setOrganizationName(QStringLiteral("Kalu Software"));
    QApplication::setDesktopFileName(QStringLiteral("com.kalusoftware.KaluTAVI"));
    // Closing the window leaves the program in the status bar.
    QApplication::setQuitOnLastWindowClosed(false);
    // The desktop's language, before any window or message is made.
    translations::install(QLocale());

    platform::ApplicationIdentity identity(contract::frontEnd.identifier);
    const platform::ApplicationIdentity::Claim claim = identity.claim();
    if (claim == platform::ApplicationIdentity::Claim::NoBus) {
        // Without the session bus the window reaches no engine: it would scan for ever and clean nothing.
        const char *const why = QT_TRANSLATE_NOOP(
            "Program",
            "Kalu TAVI talks to its cleaning engine over the session bus, and this session has none "
            "(DBUS_SESSION_BUS_ADDRESS is not set, or its bus cannot be reached). Start Kalu TAVI from "
            "your desktop session.");
        std::fprintf(stderr, "Kalu TAVI: no session bus. %s\n", why); // the log stays in English
        exitlog::setReason(QStringLiteral("no session bus"));
        QMessageBox box(
            QMessageBox::Critical, QCoreApplication::translate("Program", "Kalu TAVI Cannot Start"),
            QCoreApplication::translate("Program", "Kalu TAVI cannot start without a session bus."),
            QMessageBox::Ok);
        box.setInformativeText(QCoreApplication::translate("Program", why));
        box.exec();
        exitlog::ended(1);
        return 1;
    }
    if (claim == platform::ApplicationIdentity::Claim::AlreadyRunning) {
        // A second start brings the running window to the front.
        platform::ApplicationIdentity::activateRunning(identity.busName());
        exitlog::setReason(QStringLiteral("a second start: the running window was brought to the front"));
        exitlog::ended(0);
        return 0;
    }
    exitlog::started();

    platform::QtScheduler scheduler;
    platform::DBusNotificationCenter distributed;
    platform::InProcessNotificationCenter local(scheduler);
    platform::SessionWorkspace workspace;
    MessageBoxAlert alert;
    platform::UserDefaults defaults;
    // The windows start in the desktop's light or dark look and follow it when it changes.
    platform::AppearancePortal portal;
    portal.waitForFirstAnswer();
    ColorSchemeWatcher colorScheme(&portal);
    Interface interface(colorScheme.scheme());
    QObject::connect(&colorScheme, &ColorSchemeWatcher::changed, &app,
                     [&interface](theme::Scheme scheme) { interface.setScheme(scheme); });

    Services services{scheduler, distributed, local, workspace, alert, defaults,
                      // exit(), not quit(): quit() first closes the windows, and closing the main
                      // window puts up the "will be running" alert instead of quitting. A moment later, so
                      // that the requests ending the companions leave before the bus connection closes.
                      [] { QTimer::singleShot(300, [] { QCoreApplication::exit(0); }); },
                      [&interface] {
                          // A window of ours that has the keyboard (a notice, an alert) keeps it.
                          if (QApplication::activeWindow())
                              return;
                          if (QWidget *w = interface.mainWindow(); w && w->isVisible())
                              w->activateWindow();
                      }};
    AppDelegate delegate(services, interface);
    endSuite = [&delegate] { delegate.endStartedPrograms(); };
    identity.onActivate = [&delegate] { delegate.launchApplication(nullptr); };
    identity.onTerminate = [&identity, &delegate, terminate = services.terminate] {
        exitlog::setReason(QStringLiteral("asked to quit over the session bus (Terminate) by ") +
                           identity.terminateCaller());
        delegate.endStartedPrograms();
        terminate();
    };

    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &delegate,
                     [&delegate](Qt::ApplicationState s) {
                         if (s == Qt::ApplicationActive)
                             delegate.applicationDidBecomeActive();
                     });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate,
                     [&delegate] { delegate.applicationWillTerminate(); });

    delegate.awakeFromNib();
    // The launch sequence runs once the event loop is up, like a launch notification.
    scheduler.after(0, [&delegate] { delegate.applicationDidFinishLaunching(); });
    const int status = app.exec();
    exitlog::ended(status);
    return status;
}
