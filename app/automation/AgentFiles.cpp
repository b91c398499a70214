// SPDX-License-Identifier: GPL-3.0-or-later
#include "automation/AgentFiles.h"

#include "contract/DataFiles.h"
#include "platform/Bundle.h"
#include "platform/FileLock.h"
#include "platform/Files.h"

#include <QFile>

namespace agentfiles {

bool storeTransactionalValue(const QString &key, const QString &value)
{
    using namespace platform;
    // The online agent changes the same file; the lock keeps either from undoing the other's change.
    return plist::updateLocked(files::dataFile(contract::files::infoTransactional), [&](Dictionary &info) {
        info.set(key, value);
        return true;
    });
}

QString cloudLoginBase()
{
    QFile file(platform::bundle::innerPath(QStringLiteral("CloudLoginURL.dat")));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

} // namespace agentfiles
