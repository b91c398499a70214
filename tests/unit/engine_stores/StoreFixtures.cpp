// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

namespace fixtures {

// Builds SQLite databases for tests, reads them back in forms that are easy to compare, and
// supplies small file and host helpers. The schema strings at the end are scripts for
// makeDatabase, which runs them in one connection and closes it. The query functions each open
// their own read-only connection, so asking about a missing database never creates it. No state is
// shared between calls; what connects them is the file at path.
void makeDatabase(const QString &path, const char *sql)
{
    // SQLite creates a missing database file but not the folders above it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3 *db = nullptr;
    // A failed ASSERT leaves only this function; the calling test carries on unless it checks for
    // fatal failures.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    // error stays null on success, and a std::string must not be built from null. The copy is
    // needed because the message is freed next.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    // Checked last, so the message and connection are released even when the SQL fails.
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// Returns -1 and records a test failure if the database cannot be opened, the query is invalid or
// no row comes back. A NULL value reads as 0.
qint64 queryInt(const QString &path, const char *query)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it still has to be
        // closed. Closing null does nothing.
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return -1;
    }
    sqlite3_stmt *stmt = nullptr;
    qint64 value = -1;
    if (sqlite3_prepare_v2(db, query, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    else
        ADD_FAILURE() << query << ": " << sqlite3_errmsg(db);
    // Must come before the close, which refuses while a statement is still open. After a failed
    // prepare stmt is null, which finalize accepts.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

// Rows holding 1, NULL and 3 give "1,null,3", in the order the query returns them. The result is
// empty when there are no rows, and also when the database cannot be opened.
QString queryText(const QString &path, const char *query)
{
    sqlite3 *db = nullptr;
    QStringList values;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, query, -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                // The pointer belongs to SQLite and lasts only until the next step, so the text is
                // copied into a QString at once.
                const unsigned char *text = sqlite3_column_text(stmt, 0);
                values << (text ? QString::fromUtf8(reinterpret_cast<const char *>(text))
                                : QStringLiteral("null"));
            }
        } else {
            ADD_FAILURE() << query << ": " << sqlite3_errmsg(db);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return values.join(QLatin1Char(','));
}

// A row of 1, NULL and 'a' becomes "i:1|null|t:a". The prefixes keep the integer 1 and the text
// '1' apart, which plain text would make equal.
QMap<QString, QStringList> tableRows(const QString &path)
{
    QMap<QString, QStringList> tables;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return tables;
    }
    // Uses a second connection of its own. Splitting the joined list relies on no table name
    // containing a comma.
    const QStringList names =
        queryText(path, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name").split(',');
    for (const QString &name : names) {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray sql = "SELECT * FROM \"" + name.toUtf8() + '"';
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql.constData() << ": " << sqlite3_errmsg(db);
            // Nothing to finalize here, as a failed prepare leaves stmt null. The table gets no
            // entry in the result.
            continue;
        }
        // Creates the entry before any row is read, so an empty table appears with an empty list
        // and differs from a missing one.
        QStringList &rows = tables[name];
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                // The type first: reading a value as text converts it.
                const int type = sqlite3_column_type(stmt, i);
                const auto text = [&] {
                    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)));
                };
                switch (type) {
                case SQLITE_NULL:
                    row << QStringLiteral("null");
                    break;
                case SQLITE_INTEGER:
                    row << QStringLiteral("i:") + text();
                    break;
                case SQLITE_FLOAT:
                    // 17 significant digits tell any two different doubles apart; 0.1 becomes
                    // "r:0.10000000000000001".
                    row << QStringLiteral("r:") + QString::number(sqlite3_column_double(stmt, i), 'g', 17);
                    break;
                case SQLITE_BLOB:
                    // Hex keeps zero bytes and '|' from blurring the line: the bytes 01 ff become
                    // "b:01ff".
                    row << QStringLiteral("b:") +
                               QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, i)),
                                          sqlite3_column_bytes(stmt, i))
                                   .toHex();
                    break;
                default:
                    row << QStringLiteral("t:") + text();
                }
            }
            rows << row.join(QLatin1Char('|'));
        }
        sqlite3_finalize(stmt);
        // Sorted as text, so "i:10" comes before "i:2"; this serves comparison, not numeric order.
        rows.sort();
    }
    sqlite3_close(db);
    return tables;
}

// Reads from the source tree fixed at build time, so that tree must be present when the tests run.
// A file that cannot be opened records a failure.
QByteArray browserSchema(const char *name)
{
    QFile f(QStringLiteral(TAVI_SOURCE_DIR "/bench/schemas/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    return f.readAll();
}

qint64 deadPid()
{
    QFile f(QStringLiteral("/proc/sys/kernel/pid_max"));
    // Without /proc, falls back to 4 × 1024 × 1024, the highest pid_max that 64-bit Linux accepts.
    if (!f.open(QIODevice::ReadOnly))
        return 4194304;
    return f.readAll().trimmed().toLongLong();
}

QString hostName()
{
    char buffer[256] = {};
    // The zeroed buffer and the length one short of it leave a terminator even if the name is cut
    // off.
    gethostname(buffer, sizeof buffer - 1);
    return QString::fromLocal8Bit(buffer);
}

// The target is stored as given and need not exist, which is how tests make dangling links. An
// existing file at link makes it fail.
void symlink(const QString &target, const QString &link)
{
    QDir().mkpath(QFileInfo(link).absolutePath());
    // The leading :: selects the POSIX call; the bare name would mean this function.
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

engine::Environment environment(const TempHome &home)
{
    return engine::Environment::forHome(home.home(), home.tmp(), home.varTmp(), home.varCrash());
}

// WAL mode is stored in the database file, so later connections use it too. A place inserted with
// only a url gets visit_count 0, typed 0, frecency -1 and a NULL last_visit_date.
const char *const kFirefoxPlacesSchema = R"(
PRAGMA journal_mode = WAL;
CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, visit_count INTEGER DEFAULT 0,
  typed INTEGER DEFAULT 0, frecency INTEGER DEFAULT -1, last_visit_date INTEGER);
CREATE TABLE moz_historyvisits (id INTEGER PRIMARY KEY, from_visit INTEGER, place_id INTEGER,
  visit_date INTEGER, visit_type INTEGER);
CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL);
CREATE TABLE moz_anno_attributes (id INTEGER PRIMARY KEY, name VARCHAR(32) UNIQUE NOT NULL);
CREATE TABLE moz_annos (id INTEGER PRIMARY KEY, place_id INTEGER NOT NULL, anno_attribute_id INTEGER,
  content LONGVARCHAR);
CREATE TABLE moz_inputhistory (place_id INTEGER NOT NULL, input LONGVARCHAR NOT NULL, use_count INTEGER,
  PRIMARY KEY (place_id, input));
)";

// Run after kFirefoxPlacesSchema, since it alters moz_places. Rows already there get 0 in the NOT
// NULL columns and NULL in origin_id.
const char *const kFirefoxPlacesModernColumns = R"(
ALTER TABLE moz_places ADD COLUMN foreign_count INTEGER DEFAULT 0 NOT NULL;
ALTER TABLE moz_places ADD COLUMN origin_id INTEGER;
ALTER TABLE moz_places ADD COLUMN recalc_frecency INTEGER NOT NULL DEFAULT 0;
CREATE TABLE moz_origins (id INTEGER PRIMARY KEY, prefix TEXT NOT NULL, host TEXT NOT NULL);
)";

const char *const kFirefoxCookiesSchema = R"(
CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, name TEXT, value TEXT, host TEXT);
)";

// AUTOINCREMENT makes SQLite add a sqlite_sequence table, which tableRows lists as well. No
// foreign keys are declared, so deleting a url leaves its visits, segments and other dependent
// rows behind until they are deleted too.
const char *const kChromiumHistorySchema = R"(
CREATE TABLE urls (id INTEGER PRIMARY KEY AUTOINCREMENT, url LONGVARCHAR, title LONGVARCHAR,
  visit_count INTEGER DEFAULT 0 NOT NULL, typed_count INTEGER DEFAULT 0 NOT NULL,
  last_visit_time INTEGER NOT NULL, hidden INTEGER DEFAULT 0 NOT NULL);
CREATE TABLE visits (id INTEGER PRIMARY KEY, url INTEGER NOT NULL, visit_time INTEGER NOT NULL);
CREATE TABLE visit_source (id INTEGER PRIMARY KEY, source INTEGER NOT NULL);
CREATE TABLE keyword_search_terms (keyword_id INTEGER NOT NULL, url_id INTEGER NOT NULL, term LONGVARCHAR);
CREATE TABLE segments (id INTEGER PRIMARY KEY, name VARCHAR, url_id INTEGER NON NULL);
CREATE TABLE segment_usage (id INTEGER PRIMARY KEY, segment_id INTEGER NOT NULL, time_slot INTEGER);
CREATE TABLE content_annotations (visit_id INTEGER PRIMARY KEY, visibility_score NUMERIC);
CREATE TABLE context_annotations (visit_id INTEGER PRIMARY KEY, context_annotation_flags INTEGER NOT NULL);
CREATE TABLE clusters_and_visits (cluster_id INTEGER NOT NULL, visit_id INTEGER NOT NULL,
  PRIMARY KEY (cluster_id, visit_id)) WITHOUT ROWID;
CREATE TABLE cluster_visit_duplicates (visit_id INTEGER NOT NULL, duplicate_visit_id INTEGER NOT NULL,
  PRIMARY KEY (visit_id, duplicate_visit_id)) WITHOUT ROWID;
CREATE TABLE visited_links (id INTEGER PRIMARY KEY AUTOINCREMENT, link_url_id INTEGER NOT NULL,
  top_level_url LONGVARCHAR NOT NULL, frame_url LONGVARCHAR NOT NULL, visit_count INTEGER DEFAULT 0 NOT NULL);
CREATE TABLE downloads (id INTEGER PRIMARY KEY, guid VARCHAR NOT NULL, target_path LONGVARCHAR NOT NULL);
CREATE TABLE downloads_url_chains (id INTEGER NOT NULL, chain_index INTEGER NOT NULL, url LONGVARCHAR NOT NULL,
  PRIMARY KEY (id, chain_index));
)";

// Without a key, identical rows can be inserted twice; every insert must supply all three columns.
const char *const kChromiumCookiesSchema = R"(
CREATE TABLE cookies (creation_utc INTEGER NOT NULL, host_key TEXT NOT NULL, name TEXT NOT NULL);
)";

} // namespace fixtures
