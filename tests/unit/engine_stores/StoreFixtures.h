// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/core/Environment.h"
#include "support/TempHome.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << '"' << b.toStdString() << '"';
}
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}

// Real SQLite databases and lock links, as the browsers leave them, for fixture homes.
namespace fixtures {

// Creates (or extends) the database at path by running sql (several statements).
void makeDatabase(const QString &path, const char *sql);
// The first column of the first row of query, run on the database at path.
qint64 queryInt(const QString &path, const char *query);
// The first column of every row, joined with ",", NULL as "null".
QString queryText(const QString &path, const char *query);
// Every table's rows (sqlite_sequence too), each row one line of typed values, sorted: what two
// databases hold can be compared table by table, whatever order the rows were written in.
QMap<QString, QStringList> tableRows(const QString &path);

// A PID that no process has: pid_max itself is never handed out.
qint64 deadPid();
QString hostName();
void symlink(const QString &target, const QString &link);
QByteArray readAll(const QString &path);

engine::Environment environment(const TempHome &home);

// The tables and columns of the browsers' databases that the engine reads and writes. The modern
// columns are those of recent Firefox releases (foreign_count, origin_id, recalc_frecency, moz_origins).
extern const char *const kFirefoxPlacesSchema;
extern const char *const kFirefoxPlacesModernColumns;
extern const char *const kFirefoxCookiesSchema;
extern const char *const kChromiumHistorySchema;
extern const char *const kChromiumCookiesSchema;
// The browsers' own schemas, page sizes and journal modes (bench/schemas/, shared with the benchmarks):
// "firefox-places.sql", "chromium-history.sql".
QByteArray browserSchema(const char *name);

} // namespace fixtures
