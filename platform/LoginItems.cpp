// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoginItems.h"

#include "DesktopEntry.h"
#include "LaunchAgents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

// Lists, adds and deletes .desktop files in the autostart folder, which open creates before it
// hands out an object. snapshot reads the directory afresh on each call, and its Items carry the
// file path that remove deletes. pathIsInsideBundle stands apart from the list: it compares two
// paths as text.
std::optional<LoginItems> LoginItems::open()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        return std::nullopt;
    const QString folder = config + QStringLiteral("/autostart");
    if (!QDir().mkpath(folder))
        return std::nullopt;
    return LoginItems(folder);
}

QList<LoginItems::Item> LoginItems::snapshot() const
{
    QList<Item> items;
    const QStringList names = QDir(folder_).entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const QString file = folder_ + QLatin1Char('/') + name;
        const auto entry = DesktopEntry::read(file);
        if (!entry || !entry->value(QString::fromLatin1(launchagents::kLaunchAgentKey)).isEmpty())
            continue; // launch agents are not login items
        const QString program = DesktopEntry::programOfExec(entry->value(QStringLiteral("Exec")));
        if (program.isEmpty())
            continue; // does not resolve
        items << Item{file, QDir::cleanPath(program)};
    }
    return items;
}

bool LoginItems::insertLast(const QString &entryName, const QString &programPath, const QString &displayName)
{
    // An empty displayName falls back to entryName. The file is named after entryName either way,
    // so a second insert under that name writes to the same path.
    const auto entry = DesktopEntry::autostart(displayName.isEmpty() ? entryName : displayName, programPath);
    return entry.write(folder_ + QLatin1Char('/') + entryName + QStringLiteral(".desktop"));
}

bool LoginItems::remove(const Item &item)
{
    return QFile::remove(item.file);
}

bool pathIsInsideBundle(const QString &path, const QString &bundlePath)
{
    QString bundle = QDir::cleanPath(bundlePath);
    const QString candidate = QDir::cleanPath(path);
    if (bundle.isEmpty())
        return false;
    // The added slash keeps siblings out: for /opt/App, /opt/App/bin/x is inside and /opt/App2/x
    // is not. Links are not resolved.
    return candidate == bundle || candidate.startsWith(bundle + QLatin1Char('/'));
}

} // namespace platform
