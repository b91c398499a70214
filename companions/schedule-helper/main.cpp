// SPDX-License-Identifier: GPL-3.0-or-later
// Kalu TAVI Schedule Helper: owns its bus name, answers Terminate(), and asks the window for a run whenever
// the saved maintenance schedule comes due, starting the window when it is not running. It lives as long as
// the session's bus.
#include "ClockWatch.h"
#include "ScheduleHelper.h"

#include "contract/Identifiers.h"
#include "platform/Application.h"
#include "platform/Bundle.h"
#include "platform/Files.h"
#include "platform/ProcessMemory.h"
#include "platform/Workspace.h"

#include <QCoreApplication>
#include <QDir>

int main(int argc, char **argv)
{
    // Its only other thread is Qt's bus thread, which allocates little: one arena for both.
    platform::memory::limitArenas(1);
    QCoreApplication app(argc, argv);
    platform::ApplicationIdentity identity(contract::scheduleHelper.identifier);
    if (const auto status = identity.startInSession())
        return *status;

    // <suite>/Kalu TAVI.app/Contents/MacOS/Kalu TAVI Schedule Helper.app: the window's bundle is three up.
    QDir windowBundle(platform::bundle::mainBundlePath());
    windowBundle.cd(QStringLiteral("../../.."));
    const QString dataDirectory = platform::files::dataDirectory();

    platform::QtScheduler scheduler;
    platform::SystemClock clock;
    platform::SessionWorkspace workspace;
    ScheduleHelper helper(scheduler, clock, workspace, {dataDirectory, windowBundle.absolutePath()});

    ClockWatch clockWatch;
    QObject::connect(&clockWatch, &ClockWatch::changed, [&helper] { helper.check(); });

    helper.start();
    return app.exec();
}
