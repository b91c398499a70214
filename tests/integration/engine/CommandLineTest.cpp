// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's command line, run as a program on a fixture home.
#include "StoreFixtures.h"
#include "support/TempHome.h"

#include "platform/PropertyList.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the engine as a separate program on a throwaway home and judges it by its exit status, its
// output and the files it leaves. Each test lays out files, calls runEngine one or more times and
// compares the Outcome with what is on disk; successive runs in a test share that home, so a later
// one sees what an earlier one removed. An exit code of -1 means that the program crashed or did
// not finish, which matches no expected status. The tests expect 0 for success, 1 when something
// was skipped or refused, and 2 for wrong usage.
struct Outcome
{
    int exitCode = -1;
    QByteArray out, err;
};

Outcome runEngine(const TempHome &home, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment(); // HOME and XDG point at the fixture
    // These name the fixture's own folders, so that the run does not depend on what lies in the
    // machine's.
    env.insert("KALU_SWEEP_TMP", home.tmp());
    env.insert("KALU_SWEEP_VAR_TMP", home.varTmp());
    env.insert("KALU_SWEEP_VAR_CRASH", home.varCrash());
    env.insert("KALU_SWEEP_MOUNTS", QString());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TAVI_SUITE_DIR) +
                QStringLiteral(
                    "/Kalu TAVI.app/Contents/MacOS/Kalu Sweep Agent.app/Contents/MacOS/Kalu Sweep Agent"),
            args);
    Outcome r;
    // After a minute the untouched Outcome goes back with -1 and no output, and the QProcess
    // destructor ends the program.
    if (!p.waitForFinished(60000))
        return r;
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is turned into
    // -1.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace

TEST(CommandLine, PreviewJsonHasEveryStoreKeyAndWritesNothing)
{
    TempHome home;
    home.write(".cache/a/one", "1");
    home.write(".cache/a/two", QByteArray(5000, 'x'));
    home.write(".local/share/Trash/files/t", "x");
    // An empty store is put in place beforehand: its size must still be 0 after the preview, which
    // would show even a store rewritten in place.
    home.write(home.resultsStore(), {});

    const Outcome r = runEngine(home, {"--preview", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    const QStringList keys = {"Junk Files",
                              "Junk Files Count",
                              "Internet Issues Count",
                              "System History Count",
                              "Trash Files Count",
                              "Application Junks Count",
                              "Caches Count",
                              "Cookies Count",
                              "InternetHistory Count",
                              "DownloadsHistory Count",
                              "RecApps Count",
                              "RecDocs Count",
                              "RecPlaces Count",
                              "RecServerList Count",
                              "Browser junks"};
    // Equal sizes together with each key being present mean that the output has exactly these 15
    // keys and no other.
    EXPECT_EQ(o.keys().size(), keys.size());
    for (const QString &k : keys)
        EXPECT_TRUE(o.contains(k)) << k.toStdString();
    // The counts are JSON strings. A number here would make toString() return an empty string and
    // fail the check.
    EXPECT_EQ(o.value("Junk Files Count").toString(), "2");
    EXPECT_EQ(o.value("Trash Files Count").toString(), "1");
    EXPECT_TRUE(o.value("Browser junks").isArray());
    EXPECT_EQ(QFileInfo(home.resultsStore()).size(), 0);
    EXPECT_TRUE(QFileInfo::exists(home.absolute(".cache/a/one")));

    const Outcome table = runEngine(home, {"--preview", "--verbose"});
    EXPECT_EQ(table.exitCode, 0);
    EXPECT_TRUE(table.out.contains("Junk Files Count"));
    // The verbose table also names the folder behind a count, here the cache folder with the two
    // files written above.
    EXPECT_TRUE(table.out.contains(QFile::encodeName(home.cacheHome()) + "  2 files"));
}

TEST(CommandLine, CleanReportsRemovedAndSkippedWithItsExitStatus)
{
    TempHome home;
    home.write(".cache/a/one", "1");
    home.write(".config/Code/logs/main.log", "x");
    // Two items in one run, each with a single file to find, so each gets its own line of output
    // in the singular.
    const Outcome clean = runEngine(home, {"--clean", "junk", "appjunk"});
    EXPECT_EQ(clean.exitCode, 0) << clean.err.toStdString();
    EXPECT_TRUE(clean.out.contains("junk: removed 1 file")) << clean.out.toStdString();
    EXPECT_TRUE(clean.out.contains("appjunk: removed 1 file"));
    EXPECT_FALSE(QFileInfo::exists(home.absolute(".cache/a/one")));

    // A running browser's cache is left alone: reported, and the exit status says so.
    home.write(".config/chromium/Default/Preferences", "{}");
    home.write(".cache/chromium/Default/Cache/Cache_Data/data_0", "x");
    char host[256] = {};
    // The last byte is left out and stays zero, so the name is terminated even if gethostname has
    // to cut it short.
    gethostname(host, sizeof host - 1);
    // Chromium's lock is a symbolic link whose target reads host-pid and need not exist as a file.
    // This process's own id is used because it is certain to be alive during the run, so the
    // browser counts as running.
    const QByteArray lock = QByteArray(host) + "-" + QByteArray::number(getpid());
    ASSERT_EQ(symlink(lock.constData(),
                      QFile::encodeName(home.absolute(".config/chromium/SingletonLock")).constData()),
              0);
    const Outcome skipped = runEngine(home, {"--clean", "cache"});
    EXPECT_EQ(skipped.exitCode, 1);
    EXPECT_TRUE(skipped.out.contains("skipped: ")) << skipped.out.toStdString();
    EXPECT_TRUE(skipped.out.contains("in use")) << skipped.out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(home.absolute(".cache/chromium/Default/Cache/Cache_Data/data_0")));
}

TEST(CommandLine, UsageErrorsExitTwo)
{
    TempHome home;
    // Covers an unknown option, a missing or unknown item, two modes at once, an option or word
    // without a mode, an age that is missing, not a number or negative, and options that do not go
    // with --cookie-sites.
    const QList<QStringList> wrong = {{"--bogus"},
                                      {"--clean"},
                                      {"--clean", "everything"},
                                      {"--preview", "--clean", "junk"},
                                      {"--json"},
                                      {"junk"},
                                      {"--preview", "--older-than"},
                                      {"--preview", "--older-than", "seven"},
                                      {"--clean", "trash", "--older-than", "-1"},
                                      {"--cookie-sites", "--preview"},
                                      {"--cookie-sites", "--older-than", "3"},
                                      {"--cookie-sites", "--background"}};
    for (const QStringList &args : wrong) {
        const Outcome r = runEngine(home, args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        // For a mistake the usage text goes to standard error, whereas the --help asked for below
        // goes to standard output.
        EXPECT_TRUE(r.err.contains("Usage:")) << args.join(' ').toStdString();
    }
    const Outcome help = runEngine(home, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("--clean ITEM"));
    const Outcome version = runEngine(home, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith("Kalu Sweep Agent "));
}

// Whatever the engine refuses to read or rewrite is named on the output and makes the exit status 1; a
// FIFO in a list's place never blocks the run.
TEST(CommandLine, EveryRefusedFileIsReportedWithExitStatusOne)
{
    const QByteArray xbel = "<?xml version=\"1.0\"?>\n<xbel version=\"1.0\">\n"
                            "  <bookmark href=\"file:///home/u/a.txt\"/>\n</xbel>\n";
    // The list's text is passed to make as an argument because only a lambda without captures
    // converts to a plain function pointer. The reason is looked for as part of the output, so it
    // holds the file's name but not its folder.
    struct Case
    {
        const char *name;
        void (*make)(const TempHome &home, const QByteArray &xbel);
        QStringList args;
        QByteArray reason;
    };
    const Case cases[] = {
        {"FIFO list, preview",
         [](const TempHome &home, const QByteArray &) {
             // The folder has to exist first, as mkfifo does not create it. Opening a FIFO to read
             // normally waits for a writer, and none ever comes here, so an engine that simply
             // opened it would hang until runEngine gives up and returns -1.
             QDir().mkpath(home.dataHome());
             mkfifo(QFile::encodeName(home.dataHome() + "/recently-used.xbel").constData(), 0600);
         },
         {"--preview", "--verbose"},
         "recently-used.xbel: is a FIFO, not a regular file"},
        {"FIFO list, clean",
         [](const TempHome &home, const QByteArray &) {
             // The same obstacle for the clean, which must refuse the file just as the preview
             // does.
             QDir().mkpath(home.dataHome());
             mkfifo(QFile::encodeName(home.dataHome() + "/recently-used.xbel").constData(), 0600);
         },
         {"--clean", "recentdocs"},
         "recently-used.xbel: is a FIFO, not a regular file"},
        {"hard-linked list, clean",
         [](const TempHome &home, const QByteArray &list) {
             // A second name for the same file raises its link count to 2, the number the expected
             // message gives. Rewriting such a list in place would change the other name's content
             // too.
             const QString path = home.write(home.dataHome() + "/recently-used.xbel", list);
             link(QFile::encodeName(path).constData(),
                  QFile::encodeName(home.root() + "/other.xbel").constData());
         },
         {"--clean", "recentdocs"},
         "recently-used.xbel: has 2 hard links"},
        {"linked bookmarks, history clean",
         [](const TempHome &home, const QByteArray &) {
             home.write(".config/chromium/Default/Preferences", "{}");
             // Reading /dev/zero never reaches an end, so a clean that followed this link to read
             // the bookmarks would not finish.
             symlink("/dev/zero",
                     QFile::encodeName(home.configHome() + "/chromium/Default/Bookmarks").constData());
         },
         {"--clean", "history"},
         "Bookmarks: is a symbolic link to /dev/zero"},
    };
    // Each case has a new home, so that a file planted for one cannot cause the refusal expected
    // of another.
    for (const Case &c : cases) {
        TempHome home;
        c.make(home, xbel);
        const Outcome r = runEngine(home, c.args);
        EXPECT_EQ(r.exitCode, 1) << c.name << "\n" << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(c.reason)) << c.name << "\n" << r.out.toStdString();
    }
}

// The command line honours the keep-list of the home it is given, shows it under --verbose, and writes
// no details file.
TEST(CommandLine, KeptPathsAreShownUnderVerboseAndLeftByTheClean)
{
    TempHome home;
    home.write(".cache/a/kept/one", "1");
    home.write(".cache/a/gone", "2");
    // The entry is written with ~ for the home, while the output checked below shows the absolute
    // path. The first line is a comment and must not count as an entry.
    home.write(".config/Kalu Software/keep-list", "# mine\n~/.cache/a/kept\n");
    const QString kept = home.absolute(".cache/a/kept");

    const Outcome preview = runEngine(home, {"--preview", "--verbose"});
    EXPECT_EQ(preview.exitCode, 0) << preview.err.toStdString();
    EXPECT_TRUE(preview.out.contains("kept: " + kept.toUtf8() + '\n')) << preview.out.toStdString();
    // Two files lie in the cache and one of them is under the kept folder, so the preview counts
    // 1.
    EXPECT_TRUE(preview.out.contains("Junk Files Count         1\n")) << preview.out.toStdString();
    EXPECT_FALSE(runEngine(home, {"--preview"}).out.contains("kept: "));

    const Outcome clean = runEngine(home, {"--clean", "junk", "--json", "--verbose"});
    EXPECT_EQ(clean.exitCode, 0) << clean.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(clean.out).object();
    // The clean's JSON gives the number removed as a number, unlike the preview, whose counts are
    // strings. Only the file outside the kept folder is removed.
    EXPECT_EQ(o.value("junk").toObject().value("removed").toInt(), 1);
    EXPECT_EQ(o.value("kept").toArray().first().toString(), kept);
    EXPECT_TRUE(QFileInfo::exists(kept + "/one"));
    EXPECT_FALSE(QFileInfo::exists(home.absolute(".cache/a/gone")));
    EXPECT_FALSE(QFileInfo::exists(home.dataDirectory() + "/cleanDetails.json"));
    EXPECT_FALSE(QFileInfo::exists(home.dataDirectory() + "/scanDetails.json"));
}

// A keep-list that cannot be used stops every clean before anything is removed, and says so on standard
// error without being asked; the preview says the same.
TEST(CommandLine, KeepListThatCannotBeUsedIsSaidAndNothingIsCleaned)
{
    TempHome home;
    home.write(".cache/a/kept/one", "1");
    home.write(".cache/a/gone", "2");
    // The first line is a good entry that covers only kept/one, and the second is not usable. If
    // the good line alone were applied, the file gone would be removed; that it is still there at
    // the end shows that the whole clean stops.
    const QString list = home.write(".config/Kalu Software/keep-list", "~/.cache/a/kept\nnot absolute\n");
    const QByteArray said =
        "Kalu Sweep Agent: " + list.toUtf8() +
        ": has a line that cannot be understood (line 2, not an absolute path: not absolute); "
        "nothing is cleaned until it is fixed\n";

    const Outcome preview = runEngine(home, {"--preview"});
    EXPECT_EQ(preview.exitCode, 1);
    EXPECT_EQ(preview.err, said);
    // The preview still prints its table despite the exit status of 1, and the good line still
    // counts: one file of the two is listed.
    EXPECT_TRUE(preview.out.contains("Junk Files Count         1\n")) << preview.out.toStdString();

    const Outcome clean = runEngine(home, {"--clean", "all"});
    EXPECT_EQ(clean.exitCode, 1);
    EXPECT_EQ(clean.err, said);
    // The clean reports the item as skipped with nothing removed, rather than leaving it out of
    // the output.
    EXPECT_TRUE(clean.out.startsWith("junk: removed 0 files (0.00 KB), skipped 1\n"))
        << clean.out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(home.absolute(".cache/a/gone")));
    EXPECT_TRUE(QFileInfo::exists(home.absolute(".cache/a/kept/one")));
}

TEST(CommandLine, OlderThanEmptiesOnlyTheTrashOfLongAgo)
{
    TempHome home;
    // With a limit of 7 days, the items of 10 and 30 days ago are old enough and those of 0 and 3
    // are not.
    for (const int days : {0, 3, 10, 30}) {
        const QString name = QStringLiteral("%1 days.txt").arg(days);
        home.write(".local/share/Trash/files/" + name, "x");
        // The trash layout pairs each file with an info file of the same name plus .trashinfo. The
        // deletion date is local time without an offset, and that is what Qt's ISO format gives
        // for currentDateTime().
        home.write(".local/share/Trash/info/" + name + ".trashinfo",
                   "[Trash Info]\nPath=/x\nDeletionDate=" +
                       QDateTime::currentDateTime().addDays(-days).toString(Qt::ISODate).toUtf8() + "\n");
    }
    // Has no info file and so no deletion date: under an age limit it must be kept, as its age is
    // unknown.
    home.write(".local/share/Trash/files/undated.txt", "x");

    const Outcome preview = runEngine(home, {"--preview", "--json", "--older-than", "7"});
    ASSERT_EQ(preview.exitCode, 0) << preview.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(preview.out).object().value("Trash Files Count").toString(), "2");

    const Outcome clean = runEngine(home, {"--clean", "trash", "--older-than", "7", "--verbose"});
    EXPECT_EQ(clean.exitCode, 0) << clean.err.toStdString();
    // The three kept are the two recent items and the undated one, which the next two lines of
    // output explain separately.
    EXPECT_TRUE(clean.out.contains("trash: removed 2 items, kept 3")) << clean.out.toStdString();
    EXPECT_TRUE(clean.out.contains("kept: 2 items trashed less than 7 days ago")) << clean.out.toStdString();
    EXPECT_TRUE(clean.out.contains("kept: 1 item without a deletion date")) << clean.out.toStdString();
    // Sorted by name, so that the comparison does not depend on the order in which the folder
    // lists its files.
    EXPECT_EQ(QDir(home.absolute(".local/share/Trash/files")).entryList(QDir::Files, QDir::Name),
              QStringList({"0 days.txt", "3 days.txt", "undated.txt"}));

    // A limit of 0 days keeps nothing back: the three items left by the run before go, the undated
    // one among them.
    const Outcome all = runEngine(home, {"--clean", "trash", "--older-than", "0", "--background"});
    EXPECT_EQ(all.exitCode, 0) << all.err.toStdString();
    EXPECT_TRUE(all.out.contains("trash: removed 3 items")) << all.out.toStdString();
}

TEST(CommandLine, CookieSitesListsTheSitesWithTheirCookiesAndChangesNothing)
{
    TempHome home;
    home.write(".mozilla/firefox/p.default/prefs.js", "x");
    const QString db = home.absolute(".mozilla/firefox/p.default/cookies.sqlite");
    // Two calls on the same path: the first creates the table and the second fills it.
    fixtures::makeDatabase(db, fixtures::kFirefoxCookiesSchema);
    fixtures::makeDatabase(db, "INSERT INTO moz_cookies (name, host) VALUES ('a', '.example.com'),"
                               "('b', 'www.example.com'), ('c', 'mail.example.com'), ('d', '.github.com'),"
                               "('e', 'github.com');");
    home.write(home.configHome() + "/Kalu Software/keep-list", "site:github.com\n");
    // Taken after the last write of the setup, so that comparing the bytes after the run shows any
    // change the engine made to the database.
    const QByteArray before = fixtures::readAll(db);

    const Outcome r = runEngine(home, {"--cookie-sites", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    const QJsonArray sites = o.value("sites").toArray();
    ASSERT_EQ(sites.size(), 2) << r.out.toStdString();
    // The whole object is compared, so a missing, extra or differently typed field fails, not only
    // a wrong count.
    EXPECT_EQ(
        sites[0].toObject(),
        (QJsonObject{
            {"site", "example.com"}, {"cookies", 3}, {"kept", 0}, {"browsers", QJsonArray{"Firefox"}}}));
    EXPECT_EQ(sites[1]["site"].toString(), "github.com");
    // Here kept is the number of cookies the keep-list protects: its one entry for github.com
    // covers both of that site's cookies.
    EXPECT_EQ(sites[1]["kept"].toInt(), 2);
    EXPECT_EQ(o.value("keptSites").toArray(), QJsonArray{"github.com"});
    EXPECT_EQ(fixtures::readAll(db), before);

    const Outcome table = runEngine(home, {"--cookie-sites"});
    // The count is right-aligned in eight columns, so the leading spaces are part of the match.
    // The line break straight after the browser also checks that a site with nothing kept gets no
    // note about it.
    EXPECT_TRUE(table.out.contains("       3  example.com  (Firefox)\n")) << table.out.toStdString();
    EXPECT_TRUE(table.out.contains("       2  github.com  (Firefox), kept 2\n")) << table.out.toStdString();
}
