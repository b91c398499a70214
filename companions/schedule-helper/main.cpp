// Kalu TAVI Schedule Helper: owns its bus name and answers Terminate(); the schedule watching is added
// with the automation work.
#include "platform/Application.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    platform::ApplicationIdentity identity(QStringLiteral("Kalu-Software.KaluTAVIScheduleHelper"));
    if (identity.claim() == platform::ApplicationIdentity::Claim::AlreadyRunning)
        return 0;
    return app.exec();
}
