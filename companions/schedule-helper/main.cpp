// Kalu TAVI Schedule Helper: owns its bus name, answers Terminate(), and leaves the flag file for the
// window whenever the saved maintenance schedule comes due.
#include "ScheduleWatcher.h"

#include "contract/Identifiers.h"
#include "platform/Application.h"
#include "platform/Files.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    platform::ApplicationIdentity identity(contract::scheduleHelper.identifier);
    if (identity.claim() == platform::ApplicationIdentity::Claim::AlreadyRunning)
        return 0;
    platform::QtScheduler scheduler;
    ScheduleWatcher watcher(scheduler, platform::files::dataDirectory());
    watcher.start();
    return app.exec();
}
