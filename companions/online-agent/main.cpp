// OnlineCommunication: owns its bus name and answers Terminate(); talking to the online account is added
// with the automation work.
#include "contract/Identifiers.h"
#include "platform/Application.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    platform::ApplicationIdentity identity(contract::onlineAgent.identifier);
    if (identity.claim() == platform::ApplicationIdentity::Claim::AlreadyRunning)
        return 0;
    return app.exec();
}
