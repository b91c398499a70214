// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// A freedesktop .desktop file, read and written line by line so that comments, groups and values
// (commas, quotes, locale keys) survive untouched.
class DesktopEntry
{
public:
    static std::optional<DesktopEntry> read(const QString &path);
    // An autostart entry that starts programPath at login. Its TryExec names the program too, so the
    // session skips the entry once the program is gone (a removed package, a deleted build tree).
    static DesktopEntry autostart(const QString &name, const QString &programPath);
    QString value(const QString &key, const QString &group = QStringLiteral("Desktop Entry")) const;
    void setValue(const QString &key, const QString &value,
                  const QString &group = QStringLiteral("Desktop Entry"));
    QString toText() const;
    bool write(const QString &path) const;

    // The program of an Exec= value: its first word with desktop-entry quoting undone.
    static QString programOfExec(const QString &exec);
    // All words of an Exec= value, field codes dropped.
    static QStringList splitExec(const QString &exec);
    // Quotes one argument for an Exec= value.
    static QString quoteExecArgument(const QString &argument);
    // The escapes of a string value (TryExec=, Name=, ...): backslash, newline, tab, return, and a blank
    // at either end.
    static QString escapeString(const QString &value);
    static QString unescapeString(const QString &value);

private:
    QStringList lines_;
};

} // namespace platform
