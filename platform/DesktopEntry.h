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

private:
    QStringList lines_;
};

} // namespace platform
