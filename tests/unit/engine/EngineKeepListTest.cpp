// SPDX-License-Identifier: GPL-3.0-or-later
// The keep-list: what it names is neither counted nor cleaned by any item; what it cannot read is reported.
#include "EngineFixture.h"
#include "StoreFixtures.h"

#include "engine/core/Report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using engine::Item;

namespace {

// A home with something kept, and its like beside it that is not.
struct KeptHome : EngineFixture
{
    KeptHome()
    {
        file(".cache/app/keep/k1");
        file(".cache/app/keep/deep/k2");
        file(".cache/app/kept-file.bin");
        file(".cache/app/drop");
        trashed("letter.txt");
        trashed("other.txt");
        trashed("album/one.jpg");
        firefox("abc.default-release", 3);
        firefox("xyz.default", 2);
        file(".cache/mozilla/firefox/abc.default-release/startupCache/s");
    }

    // name: the item, or a file of a trashed folder ("album/one.jpg").
    void trashed(const QString &name) const
    {
        const QString item = name.section('/', 0, 0);
        home.write(home.dataHome() + "/Trash/files/" + name, "x");
        home.write(home.dataHome() + "/Trash/info/" + item + ".trashinfo",
                   "[Trash Info]\nPath=/home/u/" + item.toUtf8() + "\n");
    }
    void firefox(const QString &name, int cookies) const
    {
        file(".mozilla/firefox/" + name + "/prefs.js");
        file(".cache/mozilla/firefox/" + name + "/cache2/entries/E1");
        const QString db = path(".mozilla/firefox/" + name + "/cookies.sqlite");
        fixtures::makeDatabase(db, fixtures::kFirefoxCookiesSchema);
        for (int i = 0; i < cookies; ++i)
            fixtures::makeDatabase(db, QStringLiteral("INSERT INTO moz_cookies (name, value, host) VALUES "
                                                      "('c%1', 'v', 'h%1');")
                                           .arg(i)
                                           .toUtf8()
                                           .constData());
    }
    QString keepListPath() const { return home.configHome() + "/Kalu Software/keep-list"; }
    void keep(const QByteArray &contents) const { home.write(keepListPath(), contents); }
    QString trash(const QString &rel) const { return home.dataHome() + "/Trash/" + rel; }
    bool there(const QString &absolute) const { return QFileInfo::exists(absolute); }
};

const QByteArray kList = "# kept by hand\n"
                         "~/.cache/app/keep\n"
                         "relative/path\n"
                         "~/.cache/app/kept-file.bin\n"
                         "~/.local/share/Trash/files/letter.txt\n"
                         "~/.local/share/Trash/files/album/one.jpg\n"
                         "~/.mozilla/firefox/abc.default-release\n"
                         "~/not/there\n";

} // namespace

TEST(EngineKeepList, KeptFoldersFilesAndProfilesAreNeitherCountedNorCleaned)
{
    KeptHome f;
    const engine::ScanResult unkept = f.scan();
    EXPECT_EQ(unkept.count(Item::Junk), 5);
    EXPECT_EQ(unkept.count(Item::Cookies), 5);

    f.keep(kList);
    const engine::ScanResult scan = f.scan();
    EXPECT_EQ(scan.count(Item::Junk), 1); // .cache/app/drop
    EXPECT_EQ(scan.count(Item::Trash), 1);
    EXPECT_EQ(scan.count(Item::Cache), 1); // xyz's
    EXPECT_EQ(scan.count(Item::Cookies), 2);
    for (Item item : engine::allItems())
        EXPECT_TRUE(scan.items.value(item).clean()) << engine::itemName(item).toStdString();

    // Listed, the missing one too; the line that is no absolute path is reported and ignored.
    const QStringList paths = {f.path(".cache/app/keep"),
                               f.path(".cache/app/kept-file.bin"),
                               f.trash("files/letter.txt"),
                               f.trash("files/album/one.jpg"),
                               f.path(".mozilla/firefox/abc.default-release"),
                               f.path("not/there")};
    EXPECT_EQ(scan.keepList.paths, paths);
    ASSERT_EQ(scan.keepList.refused.size(), 1);
    EXPECT_EQ(scan.keepList.refused.first().line, 3);
    const QByteArray table = engine::previewTable(scan, true);
    for (const QString &p : paths)
        EXPECT_TRUE(table.contains("kept: " + p.toUtf8() + '\n')) << table.toStdString();
    EXPECT_TRUE(table.contains("line 3 ignored")) << table.toStdString();
    EXPECT_FALSE(engine::previewTable(scan, false).contains("kept: "));
    const QJsonObject json = QJsonDocument::fromJson(engine::previewJson(scan, true)).object();
    EXPECT_EQ(json.value("kept").toArray().size(), paths.size());
    EXPECT_TRUE(json.value("notes").toArray().first().toString().contains("relative/path"));
    const QJsonObject details = json.value("details").toObject();
    EXPECT_EQ(
        details.value("keepList").toObject().value("refused").toArray().first().toObject().value("line"), 3);
    bool keptProfileListed = false;
    for (const QJsonValue &v : details.value("cookies").toObject().value("locations").toArray())
        keptProfileListed |= v.toObject().value("path").toString().endsWith("abc.default-release") &&
                             v.toObject().value("note").toString().startsWith("kept") &&
                             v.toObject().value("count").toInt() == 0;
    EXPECT_TRUE(keptProfileListed);

    engine::KeepListState honoured;
    const auto cleaned = f.engine().clean(engine::allItems(), {}, &honoured);
    EXPECT_EQ(honoured.paths, paths);
    EXPECT_EQ(cleaned.value(Item::Junk).count, 1);
    EXPECT_EQ(cleaned.value(Item::Trash).count, 1);
    EXPECT_EQ(cleaned.value(Item::Cookies).count, 2);
    for (Item item : engine::allItems())
        EXPECT_TRUE(cleaned.value(item).clean()) << engine::itemName(item).toStdString();
    EXPECT_TRUE(engine::cleanTable(engine::allItems(), cleaned, honoured, true)
                    .contains("kept: " + f.path(".cache/app/keep").toUtf8()));
    for (const char *kept : {".cache/app/keep/k1", ".cache/app/keep/deep/k2", ".cache/app/kept-file.bin",
                             ".cache/mozilla/firefox/abc.default-release/cache2/entries/E1",
                             ".cache/mozilla/firefox/abc.default-release/startupCache/s"})
        EXPECT_TRUE(f.exists(kept)) << kept;
    EXPECT_FALSE(f.exists(".cache/app/drop"));
    EXPECT_FALSE(f.exists(".cache/mozilla/firefox/xyz.default/cache2/entries/E1"));
    EXPECT_TRUE(f.there(f.trash("files/letter.txt")));
    EXPECT_TRUE(f.there(f.trash("info/letter.txt.trashinfo")));
    // The folder holding a kept file is kept whole, with what tells where it came from.
    EXPECT_TRUE(f.there(f.trash("files/album/one.jpg")));
    EXPECT_TRUE(f.there(f.trash("info/album.trashinfo")));
    EXPECT_FALSE(f.there(f.trash("files/other.txt")));
    EXPECT_FALSE(f.there(f.trash("info/other.txt.trashinfo")));
    EXPECT_EQ(fixtures::queryInt(f.path(".mozilla/firefox/abc.default-release/cookies.sqlite"),
                                 "SELECT count(*) FROM moz_cookies"),
              3);
    EXPECT_EQ(fixtures::queryInt(f.path(".mozilla/firefox/xyz.default/cookies.sqlite"),
                                 "SELECT count(*) FROM moz_cookies"),
              0);
}

// A keep-list the engine may not read as a file of its own keeps nothing, and says so.
TEST(EngineKeepList, KeepListThatIsNoRegularFileIsRefusedAndReported)
{
    const struct
    {
        const char *name;
        std::function<void(const KeptHome &)> make;
    } cases[] = {
        {"link",
         [](const KeptHome &f) {
             const QString target = f.home.write("elsewhere/list", "~/.cache/app/keep\n");
             QDir().mkpath(QFileInfo(f.keepListPath()).absolutePath());
             ASSERT_TRUE(QFile::link(target, f.keepListPath()));
         }},
        {"fifo",
         [](const KeptHome &f) {
             QDir().mkpath(QFileInfo(f.keepListPath()).absolutePath());
             ASSERT_EQ(mkfifo(QFile::encodeName(f.keepListPath()).constData(), 0600), 0);
         }},
        {"huge", [](const KeptHome &f) { f.keep("~/.cache/app/keep\n" + QByteArray(2 * 1024 * 1024, '#')); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        KeptHome f;
        c.make(f);
        const engine::ScanResult scan = f.scan();
        EXPECT_TRUE(scan.keepList.paths.isEmpty());
        EXPECT_FALSE(scan.keepList.refusal.isEmpty());
        EXPECT_EQ(scan.count(Item::Junk), 5);
        ASSERT_EQ(scan.keepList.notes().size(), 1);
        EXPECT_TRUE(scan.keepList.notes().first().startsWith(f.keepListPath() + ": "));
        EXPECT_TRUE(engine::previewTable(scan, true).contains("nothing is kept"));
    }
}

// The desktop's history lists are files too: a kept one is neither read for a count nor rewritten.
TEST(EngineKeepList, KeptHistoryFileIsNeitherCountedNorRewritten)
{
    KeptHome f;
    const QByteArray xbel =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">\n"
        "  <bookmark href=\"file:///home/u/report.odt\" added=\"2024-01-01T00:00:00Z\"/>\n</xbel>\n";
    const QString recent = f.home.write(f.home.dataHome() + "/recently-used.xbel", xbel);
    f.home.write(f.home.configHome() + "/gtk-3.0/servers", xbel);
    f.keep("~/.local/share/recently-used.xbel\n");

    const engine::ScanResult scan = f.scan();
    EXPECT_EQ(scan.count(Item::RecentDocs), 0);
    EXPECT_EQ(scan.count(Item::RecentServers), 1); // the servers list is not kept

    const auto cleaned = f.engine().clean({Item::RecentDocs, Item::RecentServers});
    EXPECT_EQ(cleaned.value(Item::RecentDocs).count, 0);
    EXPECT_EQ(cleaned.value(Item::RecentServers).count, 1);
    QFile file(recent);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), xbel);
}
