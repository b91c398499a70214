// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/history/RecentHistory.h"

#include "engine/core/UniqueFd.h"
#include "engine/core/browsers/SqliteDatabase.h"
#include "engine/core/history/XmlEntries.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace engine {

namespace {

// Counts and removes recently used entries held in XBEL and other XML lists, an SQLite database
// and a folder of .desktop entries. A count and its clean share their selection: classify sorts
// bookmarks, one prefix condition picks database rows, and one folder walk hands out the
// documents. A change to one side's selection must therefore reach the other, or the reported
// numbers stop matching what is removed. Every store is checked against env.keeps before it is
// opened and is read afresh on each call. Trouble with one store is noted in skipped or errors,
// and the remaining stores are still handled.
const QString kXbelRoot = QStringLiteral("xbel");
const QString kBookmark = QStringLiteral("bookmark");
// Bound as ?1 in the queries below, with its length, 13, as ?2, so the text and the length
// compared cannot drift apart.
const QString kKdeApplicationPrefix = QStringLiteral("applications:");
// A few tries when another program rewrites a file while we do.
constexpr int kRewriteAttempts = 3;

// A bookmark gets exactly one kind. Other is the kind that no count adds up and no clean asks for,
// so those bookmarks stay in the file.
enum class Kind { Other, Doc, Place, Server };

Kind classify(const xml::Entry &e)
{
    static const QStringList network{QStringLiteral("sftp"), QStringLiteral("smb"),  QStringLiteral("ftp"),
                                     QStringLiteral("dav"),  QStringLiteral("davs"), QStringLiteral("afp"),
                                     QStringLiteral("nfs"),  QStringLiteral("ssh")};
    const qsizetype colon = e.href.indexOf(QLatin1Char(':'));
    const QString scheme = colon > 0 ? e.href.left(colon).toLower() : QString();
    if (network.contains(scheme))
        return Kind::Server;
    if (e.mimeType == QLatin1String("inode/directory"))
        return Kind::Place;
    if (scheme == QLatin1String("file"))
        return Kind::Doc;
    return Kind::Other;
}

struct XmlList
{
    QString path;
    QString root;
    QString entry;
    bool kept = false; // on the keep-list: neither counted nor rewritten
};

XmlList recentlyUsed(const Environment &env)
{
    const QString path = env.dataHome + QStringLiteral("/recently-used.xbel");
    return {path, kXbelRoot, kBookmark, env.keeps(path)};
}

QList<XmlList> serverLists(const Environment &env)
{
    QList<XmlList> lists;
    for (const char *version : {"gtk-3.0", "gtk-4.0"}) {
        const QString path =
            env.configHome + QLatin1Char('/') + QLatin1String(version) + QStringLiteral("/servers");
        lists.append({path, kXbelRoot, kBookmark, env.keeps(path)});
    }
    return lists;
}

XmlList applicationState(const Environment &env)
{
    const QString path = env.dataHome + QStringLiteral("/gnome-shell/application_state");
    return {path, QStringLiteral("application-state"), QStringLiteral("application"), env.keeps(path)};
}

QString kdeActivityDatabase(const Environment &env)
{
    return env.dataHome + QStringLiteral("/kactivitymanagerd/resources/database");
}

QString kdeRecentDocuments(const Environment &env)
{
    return env.dataHome + QStringLiteral("/RecentDocuments");
}

using EntryFilter = std::function<bool(const xml::Entry &)>;

// True only when doc was filled. Kept, missing and refused lists all give false, but just the
// refused one leaves a line in skipped, so callers cannot tell the other two apart and need not.
bool loadList(const XmlList &list, xml::Document *doc, QStringList &skipped, xml::Use use = xml::Use::Count)
{
    if (list.kept)
        return false;
    QString reason;
    switch (xml::load(list.path, list.root, list.entry, doc, &reason, use)) {
    case xml::Load::Ok:
        return true;
    case xml::Load::Refused:
        skipped << list.path + QStringLiteral(": ") + reason;
        break;
    case xml::Load::Missing:
        break;
    }
    return false;
}

// Reads with Use::Count, so a list with a second hard link is still counted although cleanList
// would skip it.
qint64 countList(const XmlList &list, const EntryFilter &wanted, QStringList &skipped)
{
    xml::Document doc;
    if (!loadList(list, &doc, skipped))
        return 0;
    return std::count_if(doc.entries.cbegin(), doc.entries.cend(), wanted);
}

void cleanList(const XmlList &list, const EntryFilter &wanted, StoreCleanResult &result)
{
    // Each attempt loads and selects again, because the doomed indices are valid only for the
    // document they were taken from. After a failed write the file may hold other entries, and old
    // indices could cut the wrong ones.
    for (int attempt = 1; attempt <= kRewriteAttempts; ++attempt) {
        xml::Document doc;
        QStringList skipped;
        if (!loadList(list, &doc, skipped, xml::Use::Rewrite)) {
            result.skipped << skipped;
            return;
        }
        QList<int> doomed;
        for (int i = 0; i < doc.entries.size(); ++i) {
            if (wanted(doc.entries.at(i)))
                doomed << i;
        }
        // With nothing to remove the file is not rewritten at all, so its inode and modification
        // time stay as they are.
        if (doomed.isEmpty())
            return;
        QString error;
        if (xml::writeWithout(doc, doomed, &error)) {
            // Added only after the write succeeded, so failed attempts never inflate the total.
            result.removed += doomed.size();
            return;
        }
        // Errors of earlier attempts are dropped, since a later one may still succeed. Only the
        // third failure is reported.
        if (attempt == kRewriteAttempts)
            result.errors << list.path + QStringLiteral(": ") + error;
    }
}

EntryFilter ofKind(Kind kind)
{
    return [kind](const xml::Entry &e) { return classify(e) == kind; };
}

bool everyEntry(const xml::Entry &)
{
    return true;
}

// ---- KDE: the activity database and the legacy RecentDocuments links ----

const char *const kKdeScoreTables[] = {"ResourceScoreCache", "ResourceEvent"};

// Applications used, counted once each over the tables that record use (links are the user's
// favourites and stay).
bool countKdeApplications(SqliteDatabase &db, qint64 *n, QString *error)
{
    // Builds one SELECT for each table present. When both are, UNION merges equal names:
    // "applications:a.desktop" found in both tables is one row and counts as 1.
    QByteArray sql = "SELECT count(*) FROM (";
    bool any = false;
    for (const char *table : kKdeScoreTables) {
        if (!db.hasTable(table))
            continue;
        if (any)
            sql += " UNION ";
        // Table names cannot be bound as parameters, so they are joined into the text and must
        // come from the fixed list above. substr compares the first 13 characters exactly, without
        // the wildcards and case folding of LIKE.
        sql += QByteArray("SELECT targettedResource FROM ") + table +
               " WHERE substr(targettedResource, 1, ?2) = ?1";
        any = true;
    }
    // Without either table the query would have an empty FROM. Failing here makes countAndClean
    // skip the store before any edit.
    if (!any) {
        *error = QStringLiteral("not an activity database");
        return false;
    }
    sql += ")";
    return db.queryInt(sql.constData(), n, error,
                       {kKdeApplicationPrefix, qint64(kKdeApplicationPrefix.size())});
}

// Runs inside the transaction of countAndClean: returning false after the first table was emptied
// of applications brings those rows back. The condition must stay the same as in
// countKdeApplications, whose result is what gets reported as removed.
bool cleanKdeApplications(SqliteDatabase &db, QString *error)
{
    for (const char *table : kKdeScoreTables) {
        if (!db.hasTable(table))
            continue;
        const QByteArray sql =
            QByteArray("DELETE FROM ") + table + " WHERE substr(targettedResource, 1, ?2) = ?1";
        if (!db.exec(sql.constData(), {kKdeApplicationPrefix, qint64(kKdeApplicationPrefix.size())}, error))
            return false;
    }
    return true;
}

struct DirCloser
{
    void operator()(DIR *d) const { closedir(d); }
};

// Visits the *.desktop entries (files or links, never followed) of the RecentDocuments folder.
// visit(dirfd, name) returns false to stop.
void forEachRecentDocument(const Environment &env, QStringList &skipped,
                           const std::function<bool(int, const char *)> &visit)
{
    const QString folder = kdeRecentDocuments(env);
    if (env.keeps(folder))
        return;
    // O_NOFOLLOW makes the open fail when the folder itself is a symbolic link, so a clean cannot
    // be led into another directory. The descriptor then anchors every later lookup, even if the
    // path is renamed meanwhile.
    UniqueFd owned(
        open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const int fd = owned.get();
    if (fd < 0) {
        if (errno != ENOENT)
            skipped << folder + QStringLiteral(": ") +
                           (errno == ELOOP || errno == ENOTDIR
                                ? QStringLiteral("not a real folder")
                                : QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    std::unique_ptr<DIR, DirCloser> dir(fdopendir(fd));
    if (!dir)
        return;
    // On success fdopendir has taken over the descriptor, and closedir will close it. Without the
    // release it would be closed twice; before this point a failure still leaves it to owned. fd
    // stays usable as long as dir lives.
    owned.release(); // closed with the listing
    while (const dirent *entry = readdir(dir.get())) {
        const qsizetype len = qsizetype(std::strlen(entry->d_name));
        // The name needs something before the suffix: ".desktop" has 8 characters and is passed
        // over, "a.desktop" has 9 and is taken.
        if (len <= 8 || std::strcmp(entry->d_name + len - 8, ".desktop") != 0)
            continue;
        struct stat st;
        // Looks at the link itself, so a link whose target is gone is still visited. An entry that
        // vanished since it was listed is passed over silently.
        if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
            continue;
        if (env.keeps(folder + QLatin1Char('/') + QFile::decodeName(entry->d_name)))
            continue;
        if (!visit(fd, entry->d_name))
            return;
    }
}

} // namespace

RecentCounts countRecents(const Environment &env)
{
    RecentCounts counts;
    // Adds n to the item's total and to its source together, which keeps the sources of an item
    // adding up to its count. Three documents in one file become one source with count 3, while
    // places in that file get a source of their own.
    auto from = [&](Item item, const QString &path, qint64 n) {
        if (n <= 0)
            return;
        (item == Item::RecentApps     ? counts.apps
         : item == Item::RecentDocs   ? counts.docs
         : item == Item::RecentPlaces ? counts.places
                                      : counts.servers) += n;
        for (RecentSource &s : counts.sources) {
            if (s.item == item && s.path == path) {
                s.count += n;
                return;
            }
        }
        counts.sources << RecentSource{item, path, n};
    };
    xml::Document recent;
    const XmlList bookmarks = recentlyUsed(env);
    // One load serves three items here. The cleans each load the same file again for their own
    // kind, because every rewrite makes an earlier parse stale.
    if (loadList(bookmarks, &recent, counts.skipped)) {
        for (const xml::Entry &e : recent.entries) {
            switch (classify(e)) {
            case Kind::Doc:
                from(Item::RecentDocs, bookmarks.path, 1);
                break;
            case Kind::Place:
                from(Item::RecentPlaces, bookmarks.path, 1);
                break;
            case Kind::Server:
                from(Item::RecentServers, bookmarks.path, 1);
                break;
            case Kind::Other:
                break;
            }
        }
    }
    for (const XmlList &list : serverLists(env))
        from(Item::RecentServers, list.path, countList(list, everyEntry, counts.skipped));
    const XmlList apps = applicationState(env);
    from(Item::RecentApps, apps.path, countList(apps, everyEntry, counts.skipped));
    SqliteDatabase db;
    if (!env.keeps(kdeActivityDatabase(env)) &&
        openStore(db, kdeActivityDatabase(env), counts.skipped, SqliteDatabase::Access::Read)) {
        qint64 n = 0;
        QString error;
        if (countKdeApplications(db, &n, &error))
            from(Item::RecentApps, kdeActivityDatabase(env), n);
        else
            counts.skipped << kdeActivityDatabase(env) + QStringLiteral(": ") + error;
    }
    const QString kdeDocuments = kdeRecentDocuments(env);
    forEachRecentDocument(env, counts.skipped, [&](int, const char *) {
        from(Item::RecentDocs, kdeDocuments, 1);
        return true;
    });
    return counts;
}

StoreCleanResult cleanRecentApps(const Environment &env)
{
    StoreCleanResult result;
    cleanList(applicationState(env), everyEntry, result);
    SqliteDatabase db;
    // The keep-list is asked first, so a kept database is not even opened. Opening uses the
    // default Edit access, unlike the Read access of the count.
    if (!env.keeps(kdeActivityDatabase(env)) && openStore(db, kdeActivityDatabase(env), result.skipped))
        countAndClean(
            db, kdeActivityDatabase(env),
            [&](qint64 *n, QString *e) { return countKdeApplications(db, n, e); },
            [&](QString *e) { return cleanKdeApplications(db, e); }, result);
    return result;
}

StoreCleanResult cleanRecentDocs(const Environment &env)
{
    StoreCleanResult result;
    cleanList(recentlyUsed(env), ofKind(Kind::Doc), result);
    const QString folder = kdeRecentDocuments(env);
    // The name is removed relative to the open folder, not by path. An entry that is already gone
    // is neither counted nor an error, and any other failure is recorded while the walk goes on to
    // the next name.
    forEachRecentDocument(env, result.skipped, [&](int dirfd, const char *name) {
        // unlinkat removes a link itself, never what it points to.
        if (unlinkat(dirfd, name, 0) == 0)
            ++result.removed;
        else if (errno != ENOENT)
            result.errors << folder + QLatin1Char('/') + QFile::decodeName(name) + QStringLiteral(": ") +
                                 QString::fromLocal8Bit(std::strerror(errno));
        return true;
    });
    return result;
}

StoreCleanResult cleanRecentPlaces(const Environment &env)
{
    StoreCleanResult result;
    cleanList(recentlyUsed(env), ofKind(Kind::Place), result);
    return result;
}

StoreCleanResult cleanRecentServers(const Environment &env)
{
    StoreCleanResult result;
    // Servers lists lose all their entries, whereas the shared bookmark file below loses only
    // those classified as servers.
    for (const XmlList &list : serverLists(env))
        cleanList(list, everyEntry, result);
    cleanList(recentlyUsed(env), ofKind(Kind::Server), result);
    return result;
}

} // namespace engine
