// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/browsers/SqliteDatabase.h"

#include "engine/core/browsers/Browsers.h"
#include "engine/core/browsers/Sites.h"

#include <sqlite3.h>

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace engine {

namespace {

// Long enough to ride out another program's short write, short enough not to stall a clean.
constexpr int kEditBusyTimeoutMs = 3000;
constexpr int kReadBusyTimeoutMs = 500;

struct Finalize
{
    void operator()(sqlite3_stmt *s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

// The files SQLite keeps beside a database and writes, truncates or deletes: the write-ahead log, its
// shared index and the rollback journal.
constexpr const char *kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

// Why a database file or one of its companions must not be opened (empty when it may): written in
// place, a link or a second hard link would carry the change to a file outside the profile.
QString fileObjection(const struct stat &st)
{
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("is a symbolic link");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("not a regular file");
    if (st.st_nlink > 1)
        return QStringLiteral("has other hard links");
    return {};
}

QString companionObjection(const QByteArray &database)
{
    for (const char *suffix : kCompanionSuffixes) {
        struct stat st;
        if (lstat((database + suffix).constData(), &st) != 0) {
            if (errno == ENOENT)
                continue;
            return QStringLiteral("its %1 file: %2")
                .arg(QLatin1String(suffix), QString::fromLocal8Bit(std::strerror(errno)));
        }
        if (const QString why = fileObjection(st); !why.isEmpty())
            return QStringLiteral("its %1 file %2").arg(QLatin1String(suffix), why);
    }
    return {};
}

// Values past the statement's own parameters are ignored, so one list can serve several statements.
bool bind(sqlite3_stmt *stmt, const QVariantList &values)
{
    int index = 1;
    const int parameters = sqlite3_bind_parameter_count(stmt);
    for (const QVariant &v : values) {
        if (index > parameters)
            break;
        int rc = SQLITE_OK;
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            rc = sqlite3_bind_int64(stmt, index, v.toLongLong());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = v.toByteArray();
            rc = sqlite3_bind_blob64(stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        default:
            if (v.isNull()) {
                rc = sqlite3_bind_null(stmt, index);
            } else {
                const QByteArray text = v.toString().toUtf8();
                rc = sqlite3_bind_text64(stmt, index, text.constData(), sqlite3_uint64(text.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
            }
        }
        if (rc != SQLITE_OK)
            return false;
        ++index;
    }
    return true;
}

} // namespace

void SqliteDatabase::Close::operator()(sqlite3 *db) const
{
    sqlite3_close_v2(db);
}

QString SqliteDatabase::lastError() const
{
    return db_ ? QString::fromUtf8(sqlite3_errmsg(db_.get())) : QStringLiteral("not open");
}

SqliteDatabase::Open SqliteDatabase::open(const QString &path, QString *reason, Access access)
{
    db_.reset();
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    if (lstat(native.constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return Open::Missing;
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return Open::Refused;
    }
    if (QString why = fileObjection(st); !why.isEmpty() || !(why = companionObjection(native)).isEmpty()) {
        *reason = why;
        return Open::Refused;
    }
    // A write-ahead log left by the program (crashed, or still running) is its own to replay: a counting
    // connection must not checkpoint it into the database as it closes.
    struct stat walSt;
    const bool hadWal = lstat((native + "-wal").constData(), &walSt) == 0;
    sqlite3 *raw = nullptr;
    // NOFOLLOW closes the window between the lstat and the open. Read-write even to count: a read-only
    // connection to a write-ahead-log database leaves its -wal and -shm files behind, where a read-write
    // one tidies them away as it closes.
    const int rc =
        sqlite3_open_v2(native.constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    db_.reset(raw);
    if (rc != SQLITE_OK) {
        *reason = lastError();
        db_.reset();
        return Open::Refused;
    }
    if (access == Access::Read && hadWal &&
        sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr) != SQLITE_OK) {
        *reason = lastError();
        db_.reset();
        return Open::Refused;
    }
    // The database is another program's: its triggers and the functions its schema names must not run
    // in the engine's statements (a trigger could delete what a clean keeps), nor may the schema be
    // corrupted through them.
    int triggers = 1, defensive = 0, trusted = 1;
    if (sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &triggers) != SQLITE_OK ||
        sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, &defensive) != SQLITE_OK ||
        sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &trusted) != SQLITE_OK ||
        triggers != 0 || defensive != 1 || trusted != 0) {
        *reason = QStringLiteral("could not be opened safely");
        db_.reset();
        return Open::Refused;
    }
    sqlite3_busy_timeout(db_.get(), access == Access::Read ? kReadBusyTimeoutMs : kEditBusyTimeoutMs);
    sqlite3_extended_result_codes(db_.get(), 1);
    // Foreign keys stay unenforced, as SQLite has them by default: enforced, the engine's deletes would
    // run the schema's own actions.
    qint64 foreignKeys = 1;
    if (!exec("PRAGMA trusted_schema = OFF", {}, reason) || !exec("PRAGMA foreign_keys = OFF", {}, reason) ||
        !queryInt("PRAGMA foreign_keys", &foreignKeys, reason) ||
        (access == Access::Read && !exec("PRAGMA query_only = ON", {}, reason))) {
        db_.reset();
        return Open::Refused;
    }
    if (foreignKeys != 0) {
        *reason = QStringLiteral("could not be opened safely");
        db_.reset();
        return Open::Refused;
    }
    // Reading the schema proves the file is a database we can read. It also opens the log: the files
    // beside the database are checked once more, now that a swap before the open would show.
    qint64 tables = 0;
    QString error;
    if (!queryInt("SELECT count(*) FROM sqlite_master", &tables, &error) ||
        !(error = companionObjection(native)).isEmpty()) {
        *reason = error;
        db_.reset();
        return Open::Refused;
    }
    return Open::Opened;
}

bool SqliteDatabase::run(const char *sql, const QVariantList &values,
                         const std::function<void(sqlite3_stmt *)> &row, QString *error)
{
    sqlite3_stmt *raw = nullptr;
    const bool prepared = db_ && sqlite3_prepare_v2(db_.get(), sql, -1, &raw, nullptr) == SQLITE_OK;
    Statement stmt(raw);
    int rc = prepared && bind(stmt.get(), values) ? SQLITE_ROW : SQLITE_ERROR;
    while (rc == SQLITE_ROW && (rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
        row(stmt.get());
    if (rc != SQLITE_DONE) {
        if (error)
            *error = lastError();
        return false;
    }
    return true;
}

bool SqliteDatabase::exec(const char *sql, const QVariantList &values, QString *error)
{
    return run(
        sql, values, [](sqlite3_stmt *) {}, error);
}

bool SqliteDatabase::queryInt(const char *sql, qint64 *result, QString *error, const QVariantList &values)
{
    bool first = true;
    *result = 0;
    return run(
        sql, values,
        [&](sqlite3_stmt *stmt) {
            if (first)
                *result = sqlite3_column_int64(stmt, 0);
            first = false;
        },
        error);
}

bool SqliteDatabase::queryRows(const char *sql, const std::function<void(const QVariantList &)> &row,
                               QString *error, const QVariantList &values)
{
    return run(
        sql, values,
        [&](sqlite3_stmt *stmt) {
            QVariantList columns;
            for (int i = 0, n = sqlite3_column_count(stmt); i < n; ++i) {
                switch (sqlite3_column_type(stmt, i)) {
                case SQLITE_INTEGER:
                    columns << qint64(sqlite3_column_int64(stmt, i));
                    break;
                case SQLITE_NULL:
                    columns << QVariant();
                    break;
                default:
                    columns << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                                                 sqlite3_column_bytes(stmt, i));
                }
            }
            row(columns);
        },
        error);
}

bool SqliteDatabase::defineKeptSites(const QSet<QString> &sites, QString *error)
{
    const auto keptSite = [](sqlite3_context *context, int, sqlite3_value **args) {
        const auto *kept = static_cast<const QSet<QString> *>(sqlite3_user_data(context));
        const unsigned char *text = sqlite3_value_text(args[0]);
        if (!text) {
            sqlite3_result_null(context);
            return;
        }
        const QString host =
            QString::fromUtf8(reinterpret_cast<const char *>(text), sqlite3_value_bytes(args[0]));
        const QByteArray site = keptSiteOf(host, *kept).toUtf8();
        if (site.isEmpty())
            sqlite3_result_null(context);
        else
            sqlite3_result_text(context, site.constData(), int(site.size()), SQLITE_TRANSIENT);
    };
    const int rc = sqlite3_create_function_v2(db_.get(), "kalu_kept_site", 1,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
                                              new QSet<QString>(sites), keptSite, nullptr, nullptr,
                                              [](void *p) { delete static_cast<QSet<QString> *>(p); });
    if (rc != SQLITE_OK) {
        *error = lastError();
        return false;
    }
    return true;
}

bool SqliteDatabase::hasTable(const char *table)
{
    qint64 n = 0;
    QString error;
    return queryInt("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1", &n, &error,
                    {QString::fromUtf8(table)}) &&
           n > 0;
}

bool SqliteDatabase::hasColumn(const char *table, const char *column)
{
    qint64 n = 0;
    QString error;
    return queryInt("SELECT count(*) FROM pragma_table_info(?1) WHERE name = ?2", &n, &error,
                    {QString::fromUtf8(table), QString::fromUtf8(column)}) &&
           n > 0;
}

bool SqliteDatabase::copiesWhole(const char *table)
{
    // A virtual table is not truncated, and a generated column does not go back in through SELECT *.
    qint64 whole = 0;
    QString error;
    return queryInt(
               "SELECT EXISTS (SELECT 1 FROM pragma_table_list(?1) WHERE schema = 'main' AND type = 'table') "
               "AND NOT EXISTS (SELECT 1 FROM pragma_table_xinfo(?1, 'main') WHERE hidden != 0)",
               &whole, &error, {QString::fromUtf8(table)}) &&
           whole == 1;
}

bool SqliteDatabase::deleteMost(const char *table, const char *condition, const QVariantList &values,
                                QString *error)
{
    const QByteArray name = QByteArray("main.") + table;
    if (!copiesWhole(table))
        return exec(("DELETE FROM " + name + " WHERE " + condition).constData(), values, error);
    // IS NOT TRUE keeps the rows for which the condition is false or NULL, as DELETE does.
    return exec(("CREATE TEMP TABLE kalu_kept AS SELECT * FROM " + name + " WHERE (" + condition +
                 ") IS NOT TRUE")
                    .constData(),
                values, error) &&
           exec(("DELETE FROM " + name).constData(), {}, error) &&
           exec(("INSERT INTO " + name + " SELECT * FROM temp.kalu_kept").constData(), {}, error) &&
           exec("DROP TABLE temp.kalu_kept", {}, error);
}

bool SqliteDatabase::transaction(const std::function<bool(QString *error)> &work, QString *error)
{
    if (!exec("BEGIN IMMEDIATE", {}, error))
        return false;
    if (work(error) && exec("COMMIT", {}, error))
        return true;
    exec("ROLLBACK");
    return false;
}

bool SqliteDatabase::vacuum(QString *error)
{
    if (!exec("VACUUM", {}, error))
        return false;
    // A write-ahead log would still hold the old pages until the next checkpoint.
    qint64 busy = 0;
    if (!queryInt("PRAGMA wal_checkpoint(TRUNCATE)", &busy, error))
        return false;
    return true;
}

bool openStore(SqliteDatabase &db, const QString &file, QStringList &skipped, SqliteDatabase::Access access)
{
    QString reason;
    switch (db.open(file, &reason, access)) {
    case SqliteDatabase::Open::Opened:
        return true;
    case SqliteDatabase::Open::Refused:
        skipped << file + QStringLiteral(": ") + reason;
        break;
    case SqliteDatabase::Open::Missing:
        break;
    }
    return false;
}

bool countAndClean(SqliteDatabase &db, const QString &file,
                   const std::function<bool(qint64 *, QString *)> &count,
                   const std::function<bool(QString *)> &clean, StoreCleanResult &result)
{
    qint64 n = 0;
    bool counted = false;
    QString error;
    // The vacuum after the edit rewrites the file without its free pages, so zeroing each page as it is
    // freed would only write the deleted rows' pages twice (once more into the journal).
    if (!db.exec("PRAGMA secure_delete = OFF", {}, &error)) {
        result.skipped << file + QStringLiteral(": ") + error;
        return false;
    }
    const bool done = db.transaction(
        [&](QString *e) {
            counted = count(&n, e);
            return counted && clean(e);
        },
        &error);
    if (!done) {
        (counted ? result.errors : result.skipped) << file + QStringLiteral(": ") + error;
        return false;
    }
    result.removed += n;
    if (!db.vacuum(&error))
        result.errors << file + QStringLiteral(": vacuum failed: ") + error;
    return true;
}

} // namespace engine
