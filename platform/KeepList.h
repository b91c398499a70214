// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// The keep-list: paths the user keeps out of every clean, one a line in
// $XDG_CONFIG_HOME/Kalu Software/keep-list. A line holds an absolute path or one starting with "~/" (the
// home), or "site:" and a domain whose cookies (its own and its subdomains') stay in every browser; blank
// lines and lines starting with "#" are comments; a UTF-8 byte-order mark and CRLF line ends are accepted.
// The engine reads it at every scan and clean; the window's Settings edit it. Both find the file, read it and
// judge it here, so they agree on which file it is and whether it can be used.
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
    QStringList sites; // the domains of "site:" lines as siteFromText gives them, each once, in order
    QList<Refused> refused;
};

// The prefix of a line that keeps a site's cookies.
inline constexpr QLatin1String sitePrefix{"site:"};

// The domain that the text after "site:" names, as the keep-list keeps it: in its ASCII form (a name
// written in another script is converted, "bücher.de" is "xn--bcher-kva.de"), in lower case, without a
// leading or trailing dot. An IPv4 address is taken as it is (it has no subdomains). Empty, with *reason,
// when the text names no domain: a wildcard (a site keeps its subdomains anyway), an IPv6 address, an
// address with a scheme or a path, a label that is not letters, digits and inner hyphens, a name too long.
QString siteFromText(const QString &text, QString *reason = nullptr);

// Parses the file's bytes; home replaces a leading "~". A line whose bytes do not survive the round trip
// through text (a name that is not valid in the system's encoding) is refused rather than read as another
// path.
List parse(const QByteArray &contents, const QString &home);

// The file's bytes with path added (when not there yet) or removed, every other line (comments, refused
// lines) kept as it was. path is absolute; it is written with "~/" when it lies in the home.
QByteArray withPath(const QByteArray &contents, const QString &path, const QString &home);
QByteArray withoutPath(const QByteArray &contents, const QString &path, const QString &home);
// The same for a "site:" line; site is as siteFromText gives it.
QByteArray withSite(const QByteArray &contents, const QString &site);
QByteArray withoutSite(const QByteArray &contents, const QString &site);

// The file of the user whose home and XDG_CONFIG_HOME value these are: $XDG_CONFIG_HOME/Kalu Software/
// keep-list when the value is an absolute path, else ~/.config/Kalu Software/keep-list; empty without
// either.
QString filePath(const QString &home, const QByteArray &xdgConfigHome);
// The same for this process: $HOME and $XDG_CONFIG_HOME.
QString filePath();

// A list of paths typed by hand, or kept by a tool; a file far larger is not one.
constexpr qint64 kMaxSize = 16LL * 1024 * 1024;

// The keep-list as it is now.
struct File
{
    QString path;
    bool exists = false; // something stands at the path (or a link there names nothing)
    QString refusal;     // why the file cannot be read as the keep-list ("is a FIFO, ..."); empty when it can
    QByteArray contents; // its bytes, when it was read
    List list;           // what they say

    // Why no clean may remove anything while the list is as it is: the file cannot be read, or a line
    // cannot be understood, so what the user keeps is not known. Said of the file ("is a FIFO, not a
    // regular file", "has a line that cannot be understood (line 3, ...)"); empty when the list can be used.
    QString unusable() const;
};

// Reads the keep-list at path without blocking and without following a link to anything but a regular
// file of at most kMaxSize bytes owned by uid (dotfile managers link it); a link on the way to it is
// followed, since reading changes nothing. A file that does not exist keeps nothing and is usable.
File load(const QString &path, const QString &home, uid_t uid);

// Where a change to the keep-list at path is written: the file that a link there names, so that the list
// stays where the user keeps it.
QString writePath(const QString &path);

} // namespace platform::keeplist
