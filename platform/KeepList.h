// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The keep-list: paths the user keeps out of every clean, one a line in
// $XDG_CONFIG_HOME/Kalu Software/keep-list. A line holds an absolute path or one starting with "~/" (the
// home); blank lines and lines starting with "#" are comments. The engine reads it at every scan and clean;
// the window's Settings edit it.
namespace platform::keeplist {

struct Refused
{
    int line = 0; // 1-based
    QString text; // the line as written
    QString reason;
};

struct List
{
    QStringList paths; // absolute, cleaned ("/a/b/../c" is "/a/c"), each once, in the file's order
    QList<Refused> refused;
};

// Parses the file's bytes; home replaces a leading "~". A line whose bytes do not survive the round trip
// through text (a name that is not valid in the system's encoding) is refused rather than read as another
// path.
List parse(const QByteArray &contents, const QString &home);

// The file's bytes with path added (when not there yet) or removed, every other line (comments, refused
// lines) kept as it was. path is absolute; it is written with "~/" when it lies in the home.
QByteArray withPath(const QByteArray &contents, const QString &path, const QString &home);
QByteArray withoutPath(const QByteArray &contents, const QString &path, const QString &home);

// The file of this user: $XDG_CONFIG_HOME/Kalu Software/keep-list.
QString filePath();

} // namespace platform::keeplist
