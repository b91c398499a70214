// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// An installed desktop application, as its desktop entry describes it.
struct DesktopApplication
{
    QString id;               // the desktop-file id: "org.gnome.baobab.desktop"
    QString file;             // the entry that gives it
    QString name;             // Name=
    QString program;          // the Exec line's program, found on PATH or as given
    QStringList arguments;    // the rest of the Exec line, quoting undone and field codes removed
    QString workingDirectory; // Path=, or empty
};

// The desktop's installed applications, found where desktop entries are looked up: the
// "applications" folders of $XDG_DATA_HOME and then of each $XDG_DATA_DIRS, the first entry of an id
// winning. Only applications that can start here count: Type=Application, not Hidden, shown on this
// desktop (OnlyShowIn, NotShowIn against $XDG_CURRENT_DESKTOP), not run in a terminal, with a TryExec and an
// Exec program that exist. The folders are listed once, when it is made; each entry is read once.
class DesktopApplications
{
public:
    DesktopApplications();
    ~DesktopApplications();

    // The folders looked in, most important first.
    static QStringList folders();
    // The application of a desktop-file id ("org.gnome.baobab.desktop"), when it is installed and can start.
    std::optional<DesktopApplication> find(const QString &id) const;
    // The first of the ids that is installed; else the first application, in the order of their ids, whose
    // Categories hold every category of one of the sets (and that the desktop shows in its menus).
    std::optional<DesktopApplication> findFirst(const QStringList &ids,
                                                const QList<QStringList> &categorySets = {}) const;

private:
    struct Entry;
    // The entry as an application that can start on this desktop, or none.
    static std::optional<Entry> readEntry(const QString &id, const QString &file);
    const Entry *entry(const QString &id) const;
    QMap<QString, QString> files_; // id -> the entry that gives it
    mutable QMap<QString, std::optional<Entry>> read_;
};

} // namespace platform
