#include "Program.h"

#include "AppDelegate.h"
#include "Interface.h"
#include "MessageBoxAlert.h"

#include "platform/Application.h"
#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QTimer>

int runProgram(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kalu TAVI"));
    QApplication::setOrganizationName(QStringLiteral("Kalu Software"));
    QApplication::setDesktopFileName(QStringLiteral("com.kalusoftware.KaluTAVI"));
    // Closing the window leaves the program in the status bar.
    QApplication::setQuitOnLastWindowClosed(false);

    platform::ApplicationIdentity identity(QStringLiteral("Kalu-Software.KaluTAVI"));
    if (identity.claim() == platform::ApplicationIdentity::Claim::AlreadyRunning) {
        // A second start brings the running window to the front.
        platform::ApplicationIdentity::activateRunning(identity.busName());
        return 0;
    }

    platform::QtScheduler scheduler;
    platform::DBusNotificationCenter distributed;
    platform::InProcessNotificationCenter local(scheduler);
    platform::SessionWorkspace workspace;
    MessageBoxAlert alert;
    platform::UserDefaults defaults;
    Interface interface;

    Services services{scheduler,
                      distributed,
                      local,
                      workspace,
                      alert,
                      defaults,
                      [] { QCoreApplication::quit(); },
                      [&interface] {
                          if (QWidget *w = interface.mainWindow(); w && w->isVisible())
                              w->activateWindow();
                      }};
    AppDelegate delegate(services, interface);
    identity.onActivate = [&delegate] { delegate.launchApplication(nullptr); };

    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &delegate,
                     [&delegate](Qt::ApplicationState s) {
                         if (s == Qt::ApplicationActive)
                             delegate.applicationDidBecomeActive();
                     });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate,
                     [&delegate] { delegate.applicationWillTerminate(); });

    delegate.awakeFromNib();
    // The launch sequence runs once the event loop is up, like a launch notification.
    QTimer::singleShot(0, &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); });
    return app.exec();
}
