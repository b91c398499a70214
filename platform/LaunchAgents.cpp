// SPDX-License-Identifier: GPL-3.0-or-later
#include "LaunchAgents.h"

#include "DesktopEntry.h"
#include "Files.h"
#include "PropertyList.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform::launchagents {

const char *const kLaunchAgentKey = "X-KaluTAVI-LaunchAgent";

QString folder()
{
    return QFileInfo(files::applicationSupportFolder()).absolutePath() + QStringLiteral("/LaunchAgents");
}

QString plistPath(const QString &label)
{
    return folder() + QLatin1Char('/') + label + QStringLiteral(".plist");
}

namespace {
QString autostartFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart");
}
} // namespace

bool write(const QString &label, const QString &programPath)
{
    // The folder is made here: a fresh home has none, and without it
    // the agents would never be registered.
    QDir().mkpath(folder());
    Dictionary agent;
    agent.set(QStringLiteral("Label"), label);
    agent.set(QStringLiteral("ProgramArguments"), QVariantList{programPath});
    agent.set(QStringLiteral("RunAtLoad"), true);
    const bool ok = plist::writeAtomically(plistPath(label), agent);

    // What the agent file means at login: an autostart entry that starts the program.
    const QString autostart = autostartFolder();
    if (QDir().mkpath(autostart)) {
        DesktopEntry entry = DesktopEntry::autostart(label, programPath);
        entry.setValue(QStringLiteral("NoDisplay"), QStringLiteral("true"));
        // Marks the entry as the agent's, so it is not taken for one of the session's login items.
        entry.setValue(QString::fromLatin1(kLaunchAgentKey), label);
        entry.write(autostart + QLatin1Char('/') + label + QStringLiteral(".desktop"));
    }
    return ok;
}

QStringList remove(const QString &label)
{
    QStringList removed;
    const QString entry = autostartFolder() + QLatin1Char('/') + label + QStringLiteral(".desktop");
    for (const QString &file : {plistPath(label), entry}) {
        if (QFile::remove(file))
            removed << file;
    }
    QDir().rmdir(folder()); // only when empty
    return removed;
}

} // namespace platform::launchagents
