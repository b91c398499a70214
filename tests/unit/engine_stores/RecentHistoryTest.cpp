// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's recent applications, documents, places and servers.
#include "StoreFixtures.h"

#include "engine/core/history/RecentHistory.h"
#include "engine/core/history/XmlEntries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace engine;

namespace {

// withDefaultNamespace() searches for the text of the second line including its line break, so
// changing the layout here would make that replacement match nothing and the namespace case would
// pass without testing it.
const QByteArray kXbelHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xbel version=\"1.0\"\n"
    "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
    "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
    ">\n";
const QByteArray kXbelFooter = "</xbel>";

// Puts href and title in as they are, so a caller must pass text already escaped for XML. The
// entry is a block of whole lines, from its indentation to its last line end; a list with the
// entry cut out is therefore equal to recentlyUsed() called without it.
QByteArray bookmark(const QByteArray &href, const QByteArray &mime, const QByteArray &title = {})
{
    QByteArray b = "  <bookmark href=\"" + href +
                   "\" added=\"2026-12-01T10:00:00.000000Z\" modified=\"2026-12-02T11:00:00.000000Z\" "
                   "visited=\"2026-12-02T11:00:00.000000Z\">\n";
    if (!title.isEmpty())
        b += "    <title>" + title + "</title>\n";
    b += "    <info>\n"
         "      <metadata owner=\"http://freedesktop.org\">\n"
         "        <mime:mime-type type=\"" +
         mime +
         "\"/>\n"
         "        <bookmark:applications>\n"
         "          <bookmark:application name=\"Files\" exec=\"&apos;nautilus %u&apos;\" "
         "modified=\"2026-12-02T11:00:00.000000Z\" count=\"3\"/>\n"
         "        </bookmark:applications>\n"
         "      </metadata>\n"
         "    </info>\n"
         "  </bookmark>\n";
    return b;
}

// recently-used.xbel: two documents, two places, two servers and one page that is none of these.
const QByteArray kDocA = bookmark("file:///home/u/report.odt", "application/vnd.oasis.opendocument.text");
const QByteArray kPlaceA = bookmark("file:///home/u/Pictures", "inode/directory");
// Has the folder type of a place but counts as a server, since the network scheme is decisive.
const QByteArray kServerA = bookmark("sftp://host.example/srv", "inode/directory");
// Upper-case scheme and a file type: still a server and not a document, so schemes must be
// compared without regard to case.
const QByteArray kServerB = bookmark("SMB://nas/share/notes.txt", "text/plain");
const QByteArray kOther = bookmark("https://example.org/page", "text/html");
// The title takes more bytes than characters: été is 3 characters but 5 bytes in UTF-8. Positions
// counted in characters would be two off for kPlaceB, which follows in the list.
const QByteArray kDocB = bookmark("file:///home/u/%C3%A9t%C3%A9.txt", "text/plain", "été &amp; hiver");
const QByteArray kPlaceB = bookmark("trash:///", "inode/directory");

QByteArray recentlyUsed(const QList<QByteArray> &entries)
{
    QByteArray xbel = kXbelHeader;
    for (const QByteArray &e : entries)
        xbel += e;
    return xbel + kXbelFooter;
}

// Built at program start in order of definition, so each constant here has to stay below those it
// uses. The order of entries matters too: tests name the survivors in the same order.
const QList<QByteArray> kAllRecent{kDocA, kPlaceA, kServerA, kServerB, kOther, kDocB, kPlaceB};

const QByteArray kServers3 = recentlyUsed(
    {bookmark("sftp://a.example/", "inode/directory", "a"), bookmark("ftp://b.example/", "inode/directory")});
const QByteArray kServers4 = recentlyUsed({bookmark("davs://c.example/dav", "inode/directory")});

// Cut at the places where application lines go, so head, middle and tail joined give the file
// expected after a clean: both contexts still there, but empty.
const QByteArray kApplicationStateHead =
    "<?xml version=\"1.0\"?>\n<application-state>\n  <context id=\"\">\n";
const QByteArray kApplicationStateMiddle = "  </context>\n  <context id=\"work\">\n";
const QByteArray kApplicationStateTail = "  </context>\n</application-state>\n";
const QByteArray kApplicationState =
    kApplicationStateHead +
    "    <application id=\"org.gnome.Nautilus.desktop\" score=\"12\" last-seen=\"1700000000\"/>\n"
    "    <application id=\"firefox-esr.desktop\" score=\"40\" last-seen=\"1700000100\"/>\n" +
    kApplicationStateMiddle +
    "    <application id=\"org.gnome.Terminal.desktop\" score=\"3\" last-seen=\"1700000200\"/>\n" +
    kApplicationStateTail;

// The activity database's own schema, with application, file and favourite rows.
const char *const kKdeDatabase = R"(
CREATE TABLE ResourceEvent (usedActivity TEXT, initiatingAgent TEXT, targettedResource TEXT, start INTEGER,
  end INTEGER);
CREATE TABLE ResourceScoreCache (usedActivity TEXT, initiatingAgent TEXT, targettedResource TEXT,
  scoreType INTEGER, cachedScore FLOAT, firstUpdate INTEGER, lastUpdate INTEGER,
  PRIMARY KEY(usedActivity, initiatingAgent, targettedResource));
CREATE TABLE ResourceLink (usedActivity TEXT, initiatingAgent TEXT, targettedResource TEXT,
  PRIMARY KEY(usedActivity, initiatingAgent, targettedResource));
INSERT INTO ResourceScoreCache VALUES
  (':global', 'org.kde.plasmashell', 'applications:org.kde.dolphin.desktop', 0, 2.5, 1, 2),
  (':global', 'org.kde.plasmashell', 'applications:firefox.desktop', 0, 1.0, 1, 2),
  (':global', 'org.kde.dolphin', 'file:///home/u/a.txt', 0, 1.0, 1, 2);
INSERT INTO ResourceEvent VALUES
  (':global', 'org.kde.plasmashell', 'applications:firefox.desktop', 1, 2),
  (':global', 'org.kde.plasmashell', 'applications:org.kde.konsole.desktop', 3, 4),
  (':global', 'org.kde.okular', 'file:///home/u/b.pdf', 5, 6);
INSERT INTO ResourceLink VALUES
  (':global', 'org.kde.plasma.favorites.applications', 'applications:org.kde.dolphin.desktop');
)";

const QByteArray kSidebarBookmarks = "file:///home/u/Projects Projects\nsftp://host.example/srv\n";

// One home holding a sample of each store. Members are initialized in the order written, so home
// must stay first: env and the paths are built from it, and the constructor body then fills those
// paths.
struct RecentHome
{
    TempHome home;
    Environment env = fixtures::environment(home);
    QString xbel = home.dataHome() + "/recently-used.xbel";
    QString servers3 = home.configHome() + "/gtk-3.0/servers";
    QString servers4 = home.configHome() + "/gtk-4.0/servers";
    QString appState = home.dataHome() + "/gnome-shell/application_state";
    QString kdeDb = home.dataHome() + "/kactivitymanagerd/resources/database";
    QString recentDocs = home.dataHome() + "/RecentDocuments";
    QString outsideDoc = home.root() + "/outside/keep.txt";
    QString sidebar = home.configHome() + "/gtk-3.0/bookmarks";

    RecentHome()
    {
        home.write(xbel, recentlyUsed(kAllRecent));
        // A tighter mode than a new file usually gets, such as 0644 under a umask of 022, so the
        // later permission check can tell a kept mode from a default one.
        chmod(QFile::encodeName(xbel).constData(), 0600);
        home.write(servers3, kServers3);
        home.write(servers4, kServers4);
        home.write(appState, kApplicationState);
        // Three distinct applications spread over two tables: dolphin only among the scores,
        // konsole only among the events, firefox in both and so counted once. The favourite in
        // ResourceLink is no recent entry.
        fixtures::makeDatabase(kdeDb, kKdeDatabase);
        home.write(recentDocs + "/report.odt.desktop",
                   "[Desktop Entry]\nType=Link\nURL[$e]=file:///home/u/report.odt\n");
        home.write(recentDocs + "/b.desktop", "[Desktop Entry]\nType=Link\nURL[$e]=file:///home/u/b\n");
        home.write(outsideDoc, "the user's file");
        // The link itself is counted and removed as an entry; the file it leads to must survive.
        // The next two are decoys: a file without the .desktop ending, and a folder with it.
        fixtures::symlink(outsideDoc, recentDocs + "/linked.desktop");
        home.write(recentDocs + "/notes.txt", "not a link file");
        home.mkdir(recentDocs + "/folder.desktop");
        home.write(sidebar, kSidebarBookmarks);
    }
};

void expectNoSkips(const StoreCleanResult &r)
{
    EXPECT_TRUE(r.skipped.isEmpty()) << r.skipped.join('\n').toStdString();
    EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join('\n').toStdString();
}

} // namespace

TEST(RecentHistory, CountsEveryKind)
{
    RecentHome h;
    const RecentCounts counts = countRecents(h.env);
    EXPECT_EQ(counts.apps, 3 + 3);    // GNOME Shell's three; KDE's dolphin, firefox, konsole
    // These are entries, not distinct documents: report.odt is in recently-used.xbel and in
    // RecentDocuments and counts twice.
    EXPECT_EQ(counts.docs, 2 + 3);    // two bookmarks; three links, one of them a symbolic link
    EXPECT_EQ(counts.places, 2);      // folders, local or not
    EXPECT_EQ(counts.servers, 2 + 3); // network bookmarks, then the connect-to-server lists
    EXPECT_EQ(counts.total(), 18);
    EXPECT_TRUE(counts.skipped.isEmpty()) << counts.skipped.join('\n').toStdString();
}

TEST(RecentHistory, EmptyHomeCountsNothing)
{
    TempHome home;
    const Environment env = fixtures::environment(home);
    const RecentCounts counts = countRecents(env);
    EXPECT_EQ(counts.total(), 0);
    EXPECT_TRUE(counts.skipped.isEmpty());
    // The four cleaners share one signature, so they fit one loop. A file that does not exist must
    // count as nothing to do, without a skip message.
    for (const auto clean : {cleanRecentApps, cleanRecentDocs, cleanRecentPlaces, cleanRecentServers}) {
        const StoreCleanResult r = clean(env);
        EXPECT_EQ(r.removed, 0);
        expectNoSkips(r);
    }
}

struct CleanCase
{
    const char *name;
    StoreCleanResult (*clean)(const Environment &);
    qint64 RecentCounts::*item;
};

void PrintTo(const CleanCase &c, std::ostream *os)
{
    *os << c.name;
}

class RecentClean : public ::testing::TestWithParam<CleanCase>
{
};

// Ties the two halves together: a cleaner must remove as many entries as countRecents() announced
// and leave the other counters as they were. For servers that is 5 removed, with 6 applications, 5
// documents and 2 places still counted.
TEST_P(RecentClean, RemovesExactlyWhatWasCountedAndNothingElse)
{
    const CleanCase &c = GetParam();
    RecentHome h;
    const RecentCounts before = countRecents(h.env);
    const StoreCleanResult r = c.clean(h.env);
    expectNoSkips(r);
    EXPECT_EQ(r.removed, before.*c.item);
    const RecentCounts after = countRecents(h.env);
    for (qint64 RecentCounts::*item :
         {&RecentCounts::apps, &RecentCounts::docs, &RecentCounts::places, &RecentCounts::servers})
        EXPECT_EQ(after.*item, item == c.item ? 0 : before.*item);
    EXPECT_EQ(fixtures::readAll(h.sidebar), kSidebarBookmarks) << "the sidebar bookmarks are the user's own";
}

INSTANTIATE_TEST_SUITE_P(Items, RecentClean,
                         ::testing::Values(CleanCase{"Apps", cleanRecentApps, &RecentCounts::apps},
                                           CleanCase{"Docs", cleanRecentDocs, &RecentCounts::docs},
                                           CleanCase{"Places", cleanRecentPlaces, &RecentCounts::places},
                                           CleanCase{"Servers", cleanRecentServers, &RecentCounts::servers}),
                         [](const auto &info) { return std::string(info.param.name); });

// Each clean works on the output of the one before, so the seven entries drop to five, three and
// one. The web page is in no category and stays to the end.
TEST(RecentHistory, XbelRewriteKeepsEveryOtherEntryByteForByte)
{
    RecentHome h;
    cleanRecentDocs(h.env);
    EXPECT_EQ(fixtures::readAll(h.xbel), recentlyUsed({kPlaceA, kServerA, kServerB, kOther, kPlaceB}));
    cleanRecentPlaces(h.env);
    EXPECT_EQ(fixtures::readAll(h.xbel), recentlyUsed({kServerA, kServerB, kOther}));
    cleanRecentServers(h.env);
    EXPECT_EQ(fixtures::readAll(h.xbel), recentlyUsed({kOther}));
    EXPECT_EQ(fixtures::readAll(h.servers3), recentlyUsed({}));
    EXPECT_EQ(fixtures::readAll(h.servers4), recentlyUsed({}));
    // Atomic rewrite: the file keeps its permissions and no temporary file is left behind.
    struct stat st;
    ASSERT_EQ(stat(QFile::encodeName(h.xbel).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // Hidden files are included so that a temporary file with a leading dot would show up; folders
    // are not listed.
    EXPECT_EQ(QDir(h.home.dataHome()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"recently-used.xbel"});
}

TEST(RecentHistory, EntrySharingALineIsCutAlone)
{
    RecentHome h;
    // Both entries share their line with the root element and a comment, so removing whole lines
    // would destroy the document. Only the elements' own bytes may go.
    h.home.write(h.servers3,
                 "<xbel version=\"1.0\"><bookmark href=\"sftp://a/\"/><bookmark href=\"ftp://b/\">"
                 "<title>b</title></bookmark><!-- kept --></xbel>\n");
    const StoreCleanResult r = cleanRecentServers(h.env);
    expectNoSkips(r);
    EXPECT_EQ(fixtures::readAll(h.servers3), "<xbel version=\"1.0\"><!-- kept --></xbel>\n");
}

TEST(RecentHistory, ApplicationsCleanKeepsContextsFavouritesAndFiles)
{
    RecentHome h;
    expectNoSkips(cleanRecentApps(h.env));
    EXPECT_EQ(fixtures::readAll(h.appState),
              kApplicationStateHead + kApplicationStateMiddle + kApplicationStateTail);
    EXPECT_EQ(fixtures::queryText(h.kdeDb, "SELECT targettedResource FROM ResourceScoreCache"),
              "file:///home/u/a.txt");
    EXPECT_EQ(fixtures::queryText(h.kdeDb, "SELECT targettedResource FROM ResourceEvent"),
              "file:///home/u/b.pdf");
    // Dolphin is gone from the scores, but its favourite has the same resource text, so the delete
    // must be limited to the score and event tables.
    EXPECT_EQ(fixtures::queryInt(h.kdeDb, "SELECT count(*) FROM ResourceLink"), 1);
}

TEST(RecentHistory, RecentDocumentLinksGoTheirTargetsStay)
{
    RecentHome h;
    expectNoSkips(cleanRecentDocs(h.env));
    // QDir::System makes broken links visible too, so a leftover linked.desktop would be seen even
    // if its target had vanished.
    EXPECT_EQ(QDir(h.recentDocs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              QStringList({"folder.desktop", "notes.txt"}));
    EXPECT_EQ(fixtures::readAll(h.outsideDoc), "the user's file");
}

TEST(RecentHistory, UnusableFilesAreSkippedAndLeftAlone)
{
    RecentHome h;
    // A link in place of the list, a malformed list, a list that is not UTF-8, a linked folder.
    const QString target = h.home.write(h.home.root() + "/outside/recent.xbel", recentlyUsed(kAllRecent));
    QFile::remove(h.xbel);
    fixtures::symlink(target, h.xbel);
    const QByteArray malformed = recentlyUsed({kServerA}).replace("</bookmark>", "</bookmar>");
    h.home.write(h.servers3, malformed);
    const QByteArray latin1 = recentlyUsed({bookmark("ftp://x/caf\xe9", "inode/directory")});
    h.home.write(h.servers4, latin1);
    QDir(h.recentDocs).removeRecursively();
    h.home.mkdir(h.home.root() + "/outside/docs");
    h.home.write(h.home.root() + "/outside/docs/a.desktop", "x");
    fixtures::symlink(h.home.root() + "/outside/docs", h.recentDocs);

    const RecentCounts counts = countRecents(h.env);
    EXPECT_EQ(counts.docs, 0);
    EXPECT_EQ(counts.places, 0);
    EXPECT_EQ(counts.servers, 0);
    EXPECT_EQ(counts.apps, 6);
    // One message per unusable path, four in all: recently-used.xbel, both server lists and the
    // document folder. The first feeds three counters but is reported once.
    EXPECT_EQ(counts.skipped.size(), 4) << counts.skipped.join('\n').toStdString();
    EXPECT_TRUE(counts.skipped.contains(h.xbel + ": is a symbolic link to " + target));

    const StoreCleanResult docs = cleanRecentDocs(h.env);
    const StoreCleanResult servers = cleanRecentServers(h.env);
    EXPECT_EQ(docs.removed + servers.removed, 0);
    EXPECT_EQ(docs.skipped.size(), 2) << docs.skipped.join('\n').toStdString();
    EXPECT_EQ(servers.skipped.size(), 3) << servers.skipped.join('\n').toStdString();
    EXPECT_EQ(fixtures::readAll(target), recentlyUsed(kAllRecent));
    EXPECT_EQ(fixtures::readAll(h.servers3), malformed);
    EXPECT_EQ(fixtures::readAll(h.servers4), latin1);
    EXPECT_TRUE(QFile::exists(h.home.root() + "/outside/docs/a.desktop"));
}

// ---- the text edit itself ----

struct CutCase
{
    const char *name;
    QByteArray before;
    // Zero-based positions among the elements that load() matched, in document order. In
    // NamespacedLookalikeStays, 0 is href b, because x:bookmark is not matched.
    QList<int> remove;
    QByteArray after;
};

void PrintTo(const CutCase &c, std::ostream *os)
{
    *os << c.name;
}

class XbelCut : public ::testing::TestWithParam<CutCase>
{
};

TEST_P(XbelCut, RemovesOnlyTheEntriesAndTheirOwnLines)
{
    const CutCase &c = GetParam();
    TempHome home;
    const QString path = home.write("list.xbel", c.before);
    xml::Document doc;
    QString reason;
    ASSERT_EQ(xml::load(path, "xbel", "bookmark", &doc, &reason), xml::Load::Ok) << reason.toStdString();
    QString error;
    ASSERT_TRUE(xml::writeWithout(doc, c.remove, &error)) << error.toStdString();
    EXPECT_EQ(fixtures::readAll(path), c.after);
}

// An entry alone on its lines takes its indentation and line end with it, whether that is a bare
// newline or a Windows pair. On a shared line only the element goes: in SharedLine both are
// removed and the space between them is all that is left inside xbel.
INSTANTIATE_TEST_SUITE_P(
    Layouts, XbelCut,
    ::testing::Values(
        CutCase{"IndentedLines",
                "<xbel>\n  <bookmark href=\"a\"/>\n  <bookmark href=\"b\">\n  </bookmark>\n</xbel>\n",
                {0},
                "<xbel>\n  <bookmark href=\"b\">\n  </bookmark>\n</xbel>\n"},
        CutCase{"WindowsLineEnds",
                "<xbel>\r\n\t<bookmark href=\"a\"/>\r\n\t<bookmark href=\"b\"/>\r\n</xbel>\r\n",
                {1},
                "<xbel>\r\n\t<bookmark href=\"a\"/>\r\n</xbel>\r\n"},
        CutCase{"SharedLine",
                "<xbel><bookmark href=\"a\"/> <bookmark href=\"b\"/></xbel>",
                {0, 1},
                "<xbel> </xbel>"},
        CutCase{"NamespacedLookalikeStays",
                "<xbel xmlns:x=\"urn:x\">\n  <x:bookmark href=\"a\"/>\n  <bookmark href=\"b\"/>\n</xbel>\n",
                {0},
                "<xbel xmlns:x=\"urn:x\">\n  <x:bookmark href=\"a\"/>\n</xbel>\n"}));

TEST(XbelCut, RefusesWhenTheFileChangedSinceItWasRead)
{
    TempHome home;
    const QString path = home.write("list.xbel", "<xbel>\n  <bookmark href=\"a\"/>\n</xbel>\n");
    xml::Document doc;
    QString reason;
    ASSERT_EQ(xml::load(path, "xbel", "bookmark", &doc, &reason), xml::Load::Ok);
    // Starts with the same entry at the same position, so the old positions would still fit; the
    // refusal has to come from noticing the change. Writing the earlier content back minus one
    // entry would lose the new one.
    const QByteArray newer = "<xbel>\n  <bookmark href=\"a\"/>\n  <bookmark href=\"new\"/>\n</xbel>\n";
    home.write(path, newer);
    QString error;
    EXPECT_FALSE(xml::writeWithout(doc, {0}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(fixtures::readAll(path), newer);
}

// ---- lists as other programs write them ----

namespace {

// The list's elements in a default namespace declared on the root, as some writers do.
QByteArray withDefaultNamespace(const QByteArray &xbel)
{
    // The default namespace covers elements without a prefix, xbel and bookmark alike. So bookmark
    // must be matched in this namespace as well as in none, while an element with a prefix such as
    // x:bookmark is still left out.
    QByteArray out = xbel;
    return out.replace(
        "<xbel version=\"1.0\"\n",
        "<xbel version=\"1.0\" xmlns=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n");
}

} // namespace

TEST(RecentHistory, DefaultNamespaceAndByteOrderMarkAreReadAndKept)
{
    // The same function lays out the input and the expected result, so the extra bytes must
    // survive the rewrite. The byte-order mark shifts all that follows by three bytes, which the
    // cut has to allow for.
    const std::pair<const char *, QByteArray (*)(const QList<QByteArray> &)> layouts[] = {
        {"default namespace",
         [](const QList<QByteArray> &e) { return withDefaultNamespace(recentlyUsed(e)); }},
        {"byte-order mark", [](const QList<QByteArray> &e) { return "\xEF\xBB\xBF" + recentlyUsed(e); }},
    };
    for (const auto &[name, layout] : layouts) {
        RecentHome h;
        h.home.write(h.xbel, layout(kAllRecent));
        const RecentCounts counts = countRecents(h.env);
        EXPECT_EQ(counts.docs, 2 + 3) << name;
        EXPECT_EQ(counts.places, 2) << name;
        EXPECT_TRUE(counts.skipped.isEmpty()) << name << counts.skipped.join('\n').toStdString();
        const StoreCleanResult r = cleanRecentDocs(h.env);
        expectNoSkips(r);
        EXPECT_EQ(r.removed, 2 + 3) << name;
        EXPECT_EQ(fixtures::readAll(h.xbel), layout({kPlaceA, kServerA, kServerB, kOther, kPlaceB})) << name;
    }
}

TEST(RecentHistory, RewriteKeepsTheListsOwnerAndMode)
{
    RecentHome h;
    const QByteArray native = QFile::encodeName(h.xbel);
    chmod(native.constData(), 0640);
    // As root (an administrator's sudo) a user's list must stay the user's.
    if (geteuid() == 0) {
        // Only root may give a file away, hence the guard. Owner and group get different numbers,
        // so mixing up the two would be noticed.
        ASSERT_EQ(chown(native.constData(), 4321, 4322), 0);
    }
    struct stat before, after;
    ASSERT_EQ(stat(native.constData(), &before), 0);
    expectNoSkips(cleanRecentDocs(h.env));
    ASSERT_EQ(stat(native.constData(), &after), 0);
    // A new inode proves that the list was replaced by a new file and not edited in place, so
    // owner and mode had to be carried over explicitly.
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
}

// A list with a second hard link, or a FIFO in a list's place, is counted or skipped but never rewritten
// or waited on.
TEST(RecentHistory, HardLinkedOrFifoListsAreSkipped)
{
    RecentHome h;
    const QString other = h.home.root() + "/outside/also-recent.xbel";
    QDir().mkpath(QFileInfo(other).absolutePath());
    // Both names now lead to the same file. Replacing one by a new file would part them and leave
    // the removed entries readable under the other.
    ASSERT_EQ(link(QFile::encodeName(h.xbel).constData(), QFile::encodeName(other).constData()), 0);
    QFile::remove(h.servers3);
    // mkfifo() fails if the name is taken, so the old list is removed first. Opening a FIFO for
    // reading waits for a writer, and there is none: code that opened it without checking would
    // hang here.
    ASSERT_EQ(mkfifo(QFile::encodeName(h.servers3).constData(), 0600), 0);

    const RecentCounts counts = countRecents(h.env);
    EXPECT_EQ(counts.docs, 2 + 3) << "a hard-linked list can be read";
    EXPECT_EQ(counts.skipped, QStringList{h.servers3 + ": is a FIFO, not a regular file"});

    const StoreCleanResult docs = cleanRecentDocs(h.env);
    // The two documents in the hard-linked xbel stay although they were counted, so 5 counted
    // become 3 removed.
    EXPECT_EQ(docs.removed, 3) << "the RecentDocuments links only";
    ASSERT_EQ(docs.skipped.size(), 1);
    EXPECT_TRUE(docs.skipped[0].startsWith(h.xbel + ": has 2 hard links")) << docs.skipped[0].toStdString();
    EXPECT_EQ(fixtures::readAll(other), recentlyUsed(kAllRecent));
    EXPECT_EQ(fixtures::readAll(h.xbel), recentlyUsed(kAllRecent));

    const StoreCleanResult servers = cleanRecentServers(h.env);
    EXPECT_TRUE(servers.skipped.contains(h.servers3 + ": is a FIFO, not a regular file"));
}
