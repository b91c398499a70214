// SPDX-License-Identifier: GPL-3.0-or-later
#include "KeepList.h"

#include "contract/DataFiles.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace platform::keeplist {

namespace {

struct Line
{
    QByteArray raw;
    QString path;   // set when the line names a path
    QString reason; // set when the line is refused
};

Line parseLine(const QByteArray &raw, const QString &home)
{
    Line line{raw, {}, {}};
    const QByteArray text = raw.trimmed();
    if (text.isEmpty() || text.startsWith('#'))
        return line;
    QString path = QFile::decodeName(text);
    if (QFile::encodeName(path) != text) {
        // A path is kept by its bytes; one whose bytes do not survive as text could name another file.
        line.reason = QStringLiteral("not a valid file name in this system's encoding");
        return line;
    }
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

QList<QByteArray> lines(const QByteArray &contents)
{
    QList<QByteArray> all = contents.split('\n');
    if (!all.isEmpty() && all.last().isEmpty())
        all.removeLast(); // the newline that ends the last line
    return all;
}

QByteArray joined(const QList<QByteArray> &all)
{
    QByteArray out;
    for (const QByteArray &line : all)
        out += line + '\n';
    return out;
}

} // namespace

List parse(const QByteArray &contents, const QString &home)
{
    List list;
    int number = 0;
    for (const QByteArray &raw : lines(contents)) {
        ++number;
        const Line line = parseLine(raw, home);
        if (!line.reason.isEmpty())
            list.refused.append({number, QString::fromUtf8(raw.trimmed()), line.reason});
        else if (!line.path.isEmpty() && !list.paths.contains(line.path))
            list.paths.append(line.path);
    }
    return list;
}

QByteArray withPath(const QByteArray &contents, const QString &path, const QString &home)
{
    const QString clean = QDir::cleanPath(path);
    if (parse(contents, home).paths.contains(clean))
        return contents;
    QList<QByteArray> all = lines(contents);
    const bool inHome = !home.isEmpty() && clean.startsWith(home + QLatin1Char('/'));
    all.append(QFile::encodeName(inHome ? QStringLiteral("~") + clean.mid(home.size()) : clean));
    return joined(all);
}

QByteArray withoutPath(const QByteArray &contents, const QString &path, const QString &home)
{
    const QString clean = QDir::cleanPath(path);
    QList<QByteArray> kept;
    for (const QByteArray &raw : lines(contents))
        if (parseLine(raw, home).path != clean)
            kept.append(raw);
    return joined(kept);
}

QString filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') +
           contract::config::makerFolder + QLatin1Char('/') + contract::config::keepList;
}

} // namespace platform::keeplist
