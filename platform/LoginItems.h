// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace platform {

// The session's login items: the XDG autostart entries in $XDG_CONFIG_HOME/autostart. An entry resolves
// to the program of its Exec= line; a hidden or disabled entry still resolves (it is still listed).
// The entries that stand for launch agents are not login items.
class LoginItems
{
public:
    struct Item
    {
        QString file;         // the .desktop file
        QString resolvedPath; // program of its Exec= line
    };
    // Opens the list; no value when the autostart folder cannot be made.
    static std::optional<LoginItems> open();
    QString folder() const { return folder_; }
    // Items that resolve, in file-name order.
    QList<Item> snapshot() const;
    // Adds an entry named entryName + ".desktop" that starts programPath at login (replacing one of that
    // name).
    bool insertLast(const QString &entryName, const QString &programPath, const QString &displayName = {});
    bool remove(const Item &item);

private:
    explicit LoginItems(QString folder) : folder_(std::move(folder)) {}
    QString folder_;
};

// True when path is bundlePath itself or lies inside it.
bool pathIsInsideBundle(const QString &path, const QString &bundlePath);

} // namespace platform
