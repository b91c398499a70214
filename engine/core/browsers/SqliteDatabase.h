// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

struct StoreCleanResult;

// One connection to an existing database file of another program. Never creates a file, never opens one
// through a symbolic link, and never one that (or whose -wal, -shm or -journal file) is a link, not a
// regular file or has a second hard link. The database's own triggers and schema functions never run.
// Every statement takes its values as bound parameters.
class SqliteDatabase
{
public:
    enum class Open { Opened, Missing, Refused };
    // Counting runs query-only, so a scan never changes what a database holds, and waits less: a
    // running browser may hold its databases locked for as long as it runs.
    enum class Access { Read, Edit };

    // On Refused, *reason says why (a link, not a regular file, other hard links, not a database,
    // unreadable, locked).
    Open open(const QString &path, QString *reason, Access access = Access::Edit);
    bool isOpen() const { return db_ != nullptr; }

    // Runs one statement to completion. Values bind to ?1, ?2, ... (qint64, int, QString, QByteArray);
    // values beyond the statement's parameters are ignored.
    bool exec(const char *sql, const QVariantList &values = {}, QString *error = nullptr);
    // The first column of the first row as an integer (0 when there is no row); false on error.
    bool queryInt(const char *sql, qint64 *result, QString *error, const QVariantList &values = {});

    // Runs a query and hands each row to row(), its columns as values (NULL is a null QVariant).
    bool queryRows(const char *sql, const std::function<void(const QVariantList &)> &row, QString *error,
                   const QVariantList &values = {});

    // Defines kalu_kept_site(host) on this connection: the site of sites that keeps the cookies of host
    // (keptSiteOf), or NULL. The sites stay in the engine's memory; no statement holds their text. Only
    // the engine's own statements can call it, never the database's schema.
    bool defineKeptSites(const QSet<QString> &sites, QString *error);

    bool hasTable(const char *table);
    bool hasColumn(const char *table, const char *column);

    // DELETE FROM table WHERE condition, for the deletes that remove most rows of a table (table and
    // condition are the engine's own text, values bind as in exec). Deleted row by row, every index of
    // a large table is rewritten page by page, far beyond the page cache. So the rows to keep are set
    // aside, the table is emptied by an unqualified DELETE, which SQLite truncates together with its
    // indexes (no trigger runs and no foreign key is enforced on this connection), and the rows are put
    // back whole, their INTEGER PRIMARY KEY ids with them. (A table without one may see its rowids
    // renumbered, as the vacuum after every clean renumbers them anyway.)
    bool deleteMost(const char *table, const char *condition, const QVariantList &values, QString *error);

    // BEGIN IMMEDIATE ... COMMIT around work(); rolled back when work() or the commit fails.
    bool transaction(const std::function<bool(QString *error)> &work, QString *error);
    // Rewrites the file without the freed pages (and empties a write-ahead log), so deleted rows do
    // not linger on disk.
    bool vacuum(QString *error);

private:
    // Prepares sql, binds values and steps through it, handing each row to row().
    bool run(const char *sql, const QVariantList &values, const std::function<void(sqlite3_stmt *)> &row,
             QString *error);
    bool copiesWhole(const char *table);
    struct Close
    {
        void operator()(sqlite3 *db) const;
    };
    QString lastError() const;
    std::unique_ptr<sqlite3, Close> db_;
};

// Opens a store; false when it is missing (nothing to do) or refused ("file: reason" added to skipped).
bool openStore(SqliteDatabase &db, const QString &file, QStringList &skipped,
               SqliteDatabase::Access access = SqliteDatabase::Access::Edit);

// Counts and cleans in one transaction, then vacuums; result.removed grows by what was counted. A store
// that cannot be counted is skipped; a failed edit is rolled back and reported as an error. True when the
// edit was committed.
bool countAndClean(SqliteDatabase &db, const QString &file,
                   const std::function<bool(qint64 *, QString *)> &count,
                   const std::function<bool(QString *)> &clean, StoreCleanResult &result);

} // namespace engine
