// SPDX-License-Identifier: GPL-3.0-or-later
#include "KeepList.h"

#include "contract/DataFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace platform::keeplist {

namespace {

// Reads, judges and edits the text file that lists the paths and sites a user keeps. load checks
// what stands at the path, opens it, checks again and hands the bytes to parse, which sorts the
// lines into paths, sites and refused ones; unusable turns a problem at either stage into one
// phrase. The functions that add or remove an entry only transform bytes, using the same line
// parser to recognise entries, and leave storing the result to the caller. Sites are compared as
// plain text, so those passed in must already have the form siteFromText gives.
const QByteArray kByteOrderMark("\xEF\xBB\xBF");

// The outcome of one line. At most one of path, site and reason is set; a blank line or a comment
// sets none of them.
struct Line
{
    QByteArray raw;
    QString path;   // set when the line names a path
    QString site;   // set when the line keeps a site
    QString reason; // set when the line is refused
};

bool isIPv4(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        bool ok = false;
        // toInt accepts a sign, so "+1" would pass as a number; the test of the first character
        // below rejects it.
        const int value = part.toInt(&ok);
        // A leading zero reads as octal in addresses ("010" is 8): not the address a browser stores.
        if (!ok || part.isEmpty() || part.size() > 3 || value < 0 || value > 255 || !part.at(0).isDigit() ||
            (part.size() > 1 && part.startsWith(QLatin1Char('0'))))
            return false;
    }
    return true;
}

// Expects text already in ASCII form and lower case: an upper-case letter fails here.
bool isLabel(QStringView label)
{
    if (label.isEmpty() || label.size() > 63 || label.startsWith(u'-') || label.endsWith(u'-'))
        return false;
    return std::all_of(label.begin(), label.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-';
    });
}

Line parseLine(const QByteArray &raw, const QString &home)
{
    Line line{raw, {}, {}, {}};
    QByteArray text = raw.trimmed(); // also the "\r" of a CRLF line end
    if (text.startsWith(kByteOrderMark))
        text = text.mid(kByteOrderMark.size()).trimmed();
    if (text.isEmpty() || text.startsWith('#'))
        return line;
    // The prefix matches in any case, so "Site: Example.com" keeps example.com. Tested before the
    // path rules, which would refuse the line as not absolute.
    if (text.size() >= sitePrefix.size() &&
        qstrnicmp(text.constData(), sitePrefix.data(), sitePrefix.size()) == 0) {
        line.site = siteFromText(QString::fromUtf8(text.mid(sitePrefix.size())), &line.reason);
        return line;
    }
    QString path = QFile::decodeName(text);
    if (QFile::encodeName(path) != text) {
        // A path is kept by its bytes; one whose bytes do not survive as text could name another file.
        line.reason = QStringLiteral("not a valid file name in this system's encoding");
        return line;
    }
    // Only the user's own "~" is expanded: with the home /home/u, "~/a" becomes /home/u/a.
    // "~bob/a" stays as it is and is refused below as not absolute.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/"))) {
        if (home.isEmpty()) {
            line.reason = QStringLiteral("\"~\" needs a home folder");
            return line;
        }
        path = home + path.mid(1);
    }
    if (!path.startsWith(QLatin1Char('/'))) {
        line.reason = QStringLiteral("not an absolute path");
        return line;
    }
    line.path = QDir::cleanPath(path);
    return line;
}

// Splits so that "a\nb" and "a\nb\n" both give two lines, and empty contents give none. A blank
// line before the end is kept, since only one empty last piece is dropped.
QList<QByteArray> lines(const QByteArray &contents)
{
    QList<QByteArray> all = contents.split('\n');
    if (!all.isEmpty() && all.last().isEmpty())
        all.removeLast(); // the newline that ends the last line
    return all;
}

// Ends every line with a newline, so a file whose last line had none gains one, and a line
// appended by the callers cannot run into the one before it.
QByteArray joined(const QList<QByteArray> &all)
{
    QByteArray out;
    for (const QByteArray &line : all)
        out += line + '\n';
    return out;
}

QString kindOf(mode_t mode)
{
    return QLatin1String(S_ISDIR(mode)                    ? "a folder"
                         : S_ISFIFO(mode)                 ? "a FIFO"
                         : S_ISSOCK(mode)                 ? "a socket"
                         : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                                                          : "no regular file");
}

// Why st is not a keep-list to read; empty when it is.
QString objection(const struct stat &st, uid_t uid)
{
    // The kind comes first because the size says something about the contents only for a regular
    // file.
    if (!S_ISREG(st.st_mode))
        return kindOf(st.st_mode) + QStringLiteral(", not a regular file");
    if (st.st_size > kMaxSize)
        return QStringLiteral("larger than %1 MB").arg(kMaxSize / (1024 * 1024));
    if (st.st_uid != uid)
        return QStringLiteral("owned by another user (uid %1)").arg(st.st_uid);
    return {};
}

// Never returns an empty text: load takes an empty link to mean that the path is no link, so a
// failed readlink gives "?" instead. readlink adds no terminating zero, hence the length taken
// from n.
QString linkTarget(const QByteArray &path)
{
    char target[PATH_MAX];
    const ssize_t n = readlink(path.constData(), target, sizeof target - 1);
    return n > 0 ? QFile::decodeName(QByteArray(target, qsizetype(n))) : QStringLiteral("?");
}

QString errorText(int error)
{
    return QStringLiteral("cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
}

// What stands at the path, as a predicate: "is a FIFO, ..." or, through a link,
// "is a symbolic link to X, which is a FIFO, ...". state is what the file is ("a FIFO, ...") or, with
// isVerb, what it does ("cannot be read (...)").
QString predicate(const QString &link, const QString &state, bool isVerb = false)
{
    const QString own = isVerb ? state : QStringLiteral("is ") + state;
    return link.isEmpty() ? own : QStringLiteral("is a symbolic link to %1, which %2").arg(link, own);
}

// A folder on the way to path that is a link naming nothing: the list the user keeps there is not found.
QString danglingFolder(const QByteArray &path)
{
    // Climbs from the file towards the root and lets the first level that exists decide. For
    // /h/cfg/app/list, where cfg is a link to nothing, lstat fails on /h/cfg/app but succeeds on
    // /h/cfg, the link itself, and the stat that follows it fails. Without this, such a list would
    // look like one that was never made.
    for (QByteArray at = path; at.lastIndexOf('/') > 0;) {
        at = at.left(at.lastIndexOf('/'));
        struct stat st;
        if (lstat(at.constData(), &st) != 0)
            continue;
        if (S_ISLNK(st.st_mode) && stat(at.constData(), &st) != 0)
            return QStringLiteral("lies in %1, a symbolic link to %2, which is missing")
                .arg(QFile::decodeName(at), linkTarget(at));
        return {};
    }
    return {};
}

} // namespace

QString siteFromText(const QString &text, QString *reason)
{
    const auto refuse = [&](const char *why) {
        if (reason)
            *reason = QString::fromLatin1(why);
        return QString();
    };
    QString site = text.trimmed();
    if (site.contains(QLatin1Char('*')))
        return refuse("a wildcard; a site keeps its subdomains without one");
    // Tested before the general colon rule so that "::1" gets the reason about IPv6;
    // "example.com:80", with one colon, goes on to the next test.
    if (site.startsWith(QLatin1Char('[')) || site.count(QLatin1Char(':')) > 1)
        return refuse("an IPv6 address; only domain names and IPv4 addresses can be kept");
    if (site.contains(QLatin1Char('/')) || site.contains(QLatin1Char(':')) || site.contains(QLatin1Char('@')))
        return refuse("not a domain name (write the domain alone, as in site:example.com)");
    if (site.startsWith(QLatin1Char('.')))
        site.remove(0, 1);
    if (site.endsWith(QLatin1Char('.')))
        site.chop(1);
    if (site.isEmpty())
        return refuse("no domain after site:");
    // Before the name rules, because the check of the last label would refuse a plain address such
    // as 192.0.2.1.
    if (isIPv4(site))
        return site;
    // The name as the browsers store it: in ASCII (IDNA), folded to lower case.
    const QString ascii = QString::fromLatin1(QUrl::toAce(site)).toLower();
    if (ascii.isEmpty() || ascii.size() > 253)
        return refuse("not a domain name");
    const QStringList labels = ascii.split(QLatin1Char('.'));
    for (const QString &label : labels)
        if (!isLabel(label))
            return refuse("not a domain name (a label holds a character other than letters, digits and "
                          "hyphens, or starts or ends with a hyphen)");
    const QString &last = labels.last();
    if (std::all_of(last.begin(), last.end(), [](QChar c) { return c.isDigit(); }))
        return refuse("not a domain name (it ends in a number) nor an IPv4 address");
    return ascii;
}

List parse(const QByteArray &contents, const QString &home)
{
    List list;
    QSet<QString> seen;
    QSet<QString> sites;
    int number = 0;
    for (const QByteArray &raw : lines(contents)) {
        // Blank lines and comments count too, so the number matches what an editor shows.
        ++number;
        const Line line = parseLine(raw, home);
        if (!line.reason.isEmpty()) {
            QByteArray text = raw.trimmed();
            if (text.startsWith(kByteOrderMark))
                text = text.mid(kByteOrderMark.size());
            list.refused.append({number, QString::fromUtf8(text), line.reason});
        } else if (!line.site.isEmpty()) {
            if (!sites.contains(line.site)) {
                sites.insert(line.site);
                list.sites.append(line.site);
            }
        } else if (!line.path.isEmpty() && !seen.contains(line.path)) {
            seen.insert(line.path);
            list.paths.append(line.path);
        }
    }
    return list;
}

QByteArray withPath(const QByteArray &contents, const QString &path, const QString &home)
{
    // Cleaned the same way as parsed lines, so "/a/b/../c" is found when the file already says
    // "/a/c".
    const QString clean = QDir::cleanPath(path);
    if (parse(contents, home).paths.contains(clean))
        return contents;
    QList<QByteArray> all = lines(contents);
    // The added slash keeps /home/user2 from counting as inside /home/user. The home folder itself
    // does not match and is written in full.
    const bool inHome = !home.isEmpty() && clean.startsWith(home + QLatin1Char('/'));
    // With the home /home/u, /home/u/Docs loses its first 7 characters and is written as "~/Docs".
    all.append(QFile::encodeName(inHome ? QStringLiteral("~") + clean.mid(home.size()) : clean));
    return joined(all);
}

QByteArray withoutPath(const QByteArray &contents, const QString &path, const QString &home)
{
    const QString clean = QDir::cleanPath(path);
    QList<QByteArray> kept;
    // Compares what a line means, not how it is written, so "~/a" and "/home/u/a" both go, as do
    // repeats. Comments, site lines and refused lines have an empty path, which an absolute path
    // does not equal.
    for (const QByteArray &raw : lines(contents))
        if (parseLine(raw, home).path != clean)
            kept.append(raw);
    return joined(kept);
}

QByteArray withSite(const QByteArray &contents, const QString &site)
{
    // The empty home makes "~" lines count as refused in this parse, which does not matter because
    // only the sites are looked at.
    if (parse(contents, QString()).sites.contains(site))
        return contents;
    QList<QByteArray> all = lines(contents);
    all.append(QByteArray(sitePrefix.data(), sitePrefix.size()) + site.toUtf8());
    return joined(all);
}

QByteArray withoutSite(const QByteArray &contents, const QString &site)
{
    // Comments and path lines have an empty site, so an empty argument would match and delete them
    // all.
    if (site.isEmpty())
        return contents;
    QList<QByteArray> kept;
    for (const QByteArray &raw : lines(contents))
        if (parseLine(raw, QString()).site != site)
            kept.append(raw);
    return joined(kept);
}

QString filePath(const QString &home, const QByteArray &xdgConfigHome)
{
    QString config;
    // A relative XDG_CONFIG_HOME is treated as unset, as the XDG base directory specification
    // asks, and the home folder is used instead.
    if (xdgConfigHome.startsWith('/'))
        config = QDir::cleanPath(QFile::decodeName(xdgConfigHome));
    else if (home.startsWith(QLatin1Char('/')))
        config = QDir::cleanPath(home) + QStringLiteral("/.config");
    if (config.isEmpty())
        return {};
    return config + QLatin1Char('/') + contract::config::makerFolder + QLatin1Char('/') +
           contract::config::keepList;
}

QString filePath()
{
    return filePath(QDir::homePath(), qgetenv("XDG_CONFIG_HOME"));
}

QString File::unusable() const
{
    // A refused file was never parsed, so its list is empty and must not be taken for one that
    // keeps nothing.
    if (!refusal.isEmpty())
        return refusal;
    if (list.refused.isEmpty())
        return {};
    const Refused &first = list.refused.first();
    const int more = int(list.refused.size()) - 1;
    // The texts go in with a single arg call, so a "%4" inside the user's own line is not replaced
    // in turn. With three refused lines the message describes the first and ends in "; 2 more such
    // lines".
    return QStringLiteral("has a line that cannot be understood (line %1, %2: %3%4)")
        .arg(first.line)
        .arg(first.reason, first.text,
             more > 0 ? QStringLiteral("; %1 more such line%2").arg(more).arg(more == 1 ? "" : "s")
                      : QString());
}

File load(const QString &path, const QString &home, uid_t uid)
{
    File file;
    file.path = path;
    if (path.isEmpty())
        return file;
    const QByteArray bytes = QFile::encodeName(path);
    struct stat st;
    // lstat first, so that a link is seen as a link even when it names nothing.
    if (lstat(bytes.constData(), &st) != 0) {
        // Any error other than a missing file or folder, such as denied access, leaves open
        // whether a list is there. It counts as existing and refused, so the user's entries are
        // not silently ignored.
        if (errno != ENOENT && errno != ENOTDIR) {
            file.exists = true;
            file.refusal = predicate({}, errorText(errno), true);
        } else if (const QString why = danglingFolder(bytes); !why.isEmpty()) {
            file.exists = true;
            file.refusal = why;
        }
        return file;
    }
    file.exists = true;
    const QString link = S_ISLNK(st.st_mode) ? linkTarget(bytes) : QString();
    // Replaces st with that of the file the link names, so the kind, size and owner judged below
    // are the target's and not the link's.
    if (!link.isEmpty() && stat(bytes.constData(), &st) != 0) {
        file.refusal = errno == ENOENT ? predicate(link, QStringLiteral("missing"))
                                       : predicate(link, errorText(errno), true);
        return file;
    }
    if (const QString why = objection(st, uid); !why.isEmpty()) {
        file.refusal = predicate(link, why);
        return file;
    }
    // Opened without blocking (a FIFO swapped in meanwhile) and judged again on what was opened.
    const int fd = open(bytes.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        file.refusal = predicate(link, errorText(errno), true);
        return file;
    }
    QByteArray contents;
    QString why;
    // Goes with why: true when the text brings its own verb ("cannot be read"), false when
    // predicate must put "is" before it.
    bool isVerb = false;
    if (fstat(fd, &st) != 0) {
        why = errorText(errno);
        isVerb = true;
    } else {
        why = objection(st, uid);
    }
    char buffer[65536];
    // Runs until the end of the file or a problem. An interrupted read leaves why empty and is
    // tried again; another error fills it, and the continue then ends the loop.
    while (why.isEmpty()) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno != EINTR) {
                why = errorText(errno);
                isVerb = true;
            }
            continue;
        }
        // Tested before appending, since the file can grow after fstat; contents therefore never
        // exceeds kMaxSize.
        if (contents.size() + n > kMaxSize)
            why = QStringLiteral("larger than %1 MB").arg(kMaxSize / (1024 * 1024));
        else
            contents.append(buffer, qsizetype(n));
    }
    close(fd);
    if (!why.isEmpty()) {
        file.refusal = predicate(link, why, isVerb);
        return file;
    }
    file.list = parse(contents, home);
    // Set only after a complete read. On a refusal contents stays empty, so an edit built on it
    // would lose every line the user has; check refusal before changing the list.
    file.contents = contents;
    return file;
}

QString writePath(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    // Empty when the link names nothing; the link's own path is returned then. Only a link in the
    // last component is resolved here, as a link among the parent folders leaves isSymLink false.
    const QString target = info.canonicalFilePath();
    return target.isEmpty() ? path : target;
}

} // namespace platform::keeplist
