// SPDX-License-Identifier: GPL-3.0-or-later
#include "DetailsFixtures.h"

#include "details/DetailsModel.h"
#include "logic/Numbers.h"
#include "logic/ScanDetails.h"

#include "support/TempHome.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

using namespace detailstest;
namespace details = logic::details;

// Follows a scan or clean report from JSON to the rows shown in the window. parse turns the text
// into optional details with one item per category; read does the same for a file, but refuses one
// too old for the results store. Text helpers shorten paths, reword notes and format numbers, and
// DetailsModel uses the same wording in a tree of sections, items, locations and notes. The model
// needs its sections set as well as its details, and shows a placeholder row while it has no
// details. Expected numbers are spelled with English separators unless a test sets another default
// locale.
TEST(ScanDetails, ReadsItemsLocationsSkippedAndTheKeepList)
{
    const auto found = details::parse(scanFixture());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->kind, "scan");
    const details::Item junk = found->items.value("junk");
    EXPECT_EQ(junk.count, 214);
    EXPECT_EQ(junk.bytes, 17600000);
    ASSERT_EQ(junk.locations.size(), 2);
    EXPECT_EQ(junk.locations[0].path, "/home/ann/.cache/thumbnails");
    EXPECT_EQ(junk.locations[0].count, 200);
    ASSERT_EQ(junk.skipped.size(), 1);
    EXPECT_EQ(junk.skipped[0].reason, "permission denied");
    // The total is a figure of its own, not the length of the list: one entry is listed here but
    // three were skipped. The model's "and 2 more" row comes from that difference.
    EXPECT_EQ(junk.skippedCount, 3);
    // Beyond 32 bits, and keys left out read as nothing.
    EXPECT_EQ(found->items.value("cache").count, 9000000000LL);
    EXPECT_EQ(found->items.value("cache").locations[0].note, "in use: Firefox is running");
    EXPECT_EQ(found->items.value("cookies").bytes, 0);
    EXPECT_TRUE(found->items.value("cookies").locations.isEmpty());
    EXPECT_FALSE(found->items.contains("future")); // not an object: no item
    EXPECT_EQ(found->keptPaths, QStringList{"/home/ann/.cache/keep"});
    ASSERT_EQ(found->refused.size(), 1);
    EXPECT_EQ(found->refused[0].line, 3);
}

TEST(ScanDetails, MalformedFilesGiveNoDetails)
{
    // "[]" and "\"scan\"" are valid JSON but no object, and the last text lacks its closing brace;
    // each gives no value rather than empty details.
    for (const char *bad : {"", "{", "[]", "\"scan\"", "{\"junk\": {\"count\": 1}"})
        EXPECT_FALSE(details::parse(bad)) << bad;
    // Wrong types inside an object are read leniently.
    const auto odd = details::parse(R"({"junk": {"count": "many", "locations": {"path": "/x"},
                                                 "skipped": [3, {"reason": "no path"}]}})");
    // A count given as text reads as 0, an object in place of the locations array reads as no
    // locations, and skipped entries that are no object or lack a path are dropped.
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->items.value("junk").count, 0);
    EXPECT_TRUE(odd->items.value("junk").locations.isEmpty());
    EXPECT_TRUE(odd->items.value("junk").skipped.isEmpty());
}

TEST(ScanDetails, AFileOlderThanTheStoreOrMissingGivesNoDetails)
{
    TempHome home;
    const QString store = home.write(home.resultsStore(), "store");
    const QString file = home.write(home.dataDirectory() + "/scanDetails.json", scanFixture());
    EXPECT_FALSE(details::read(home.dataDirectory() + "/none.json", store));

    // File times are set relative to the store's own, so the outcome does not depend on how fast
    // the two files were written.
    const QDateTime storeTime = QFileInfo(store).lastModified();
    QFile f(file);
    // setFileTime needs an open file, and ReadWrite keeps the contents; opening with WriteOnly
    // alone would empty the file and make it unreadable as details.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(storeTime.addSecs(-60), QFileDevice::FileModificationTime));
    f.close();
    // A minute older than the store means the details belong to an earlier scan.
    EXPECT_FALSE(details::read(file, store));
    EXPECT_TRUE(details::read(file)); // no store to compare with

    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(storeTime.addSecs(1), QFileDevice::FileModificationTime));
    f.close();
    EXPECT_TRUE(details::read(file, store));
    // Written by the same scan just before the store.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Two seconds older still passes while sixty does not, so the allowed gap lies somewhere
    // between; demanding a strictly newer file would reject the details of the current scan.
    ASSERT_TRUE(f.setFileTime(storeTime.addSecs(-2), QFileDevice::FileModificationTime));
    f.close();
    EXPECT_TRUE(details::read(file, store));
}

TEST(ScanDetails, TextsForPathsNotesAndTheFreedLine)
{
    struct Case
    {
        QString path, shown;
    };
    // The home directory is passed with a trailing slash and must match whole path parts:
    // /home/anna starts with the same letters as /home/ann but stays as it is.
    for (const Case &c : {Case{"/home/ann/.cache", "~/.cache"}, Case{"/home/ann", "~"},
                          Case{"/home/anna/.cache", "/home/anna/.cache"}, Case{"/var/tmp", "/var/tmp"}})
        EXPECT_EQ(details::shownPath(c.path, "/home/ann/"), c.shown) << c.path.toStdString();

    EXPECT_EQ(details::noteSentence("in use: Firefox is running"),
              "Firefox is running: its open profile is left alone");
    EXPECT_EQ(details::noteSentence("in use: Google Chrome is running"),
              "Google Chrome is running: its open profile is left alone");
    // A note in no known form passes through unchanged; compare "kept (keep-list)" below, which
    // has a sentence of its own.
    EXPECT_EQ(details::noteSentence("kept by the keep-list"), "kept by the keep-list");
    // The engine names the browser apart from its note, which may say more ("(process 4242)").
    EXPECT_EQ(details::noteSentence("in use: Chromium is running (process 4242)", "Chromium"),
              "Chromium is running: its open profile is left alone");
    EXPECT_EQ(details::noteSentence("kept (keep-list)"), "Kept: it is on your Never clean list");

    EXPECT_EQ(details::grouped(0), "0");
    EXPECT_EQ(details::grouped(999), "999");
    EXPECT_EQ(details::grouped(2412), "2,412");
    EXPECT_EQ(details::grouped(9000000000LL), "9,000,000,000");
    const auto done = details::parse(cleanFixture());
    ASSERT_TRUE(done);
    EXPECT_EQ(details::freedLine(details::freed(*done)), "Freed 163.80 MB, 2,412 items");
    // The pair is count, then bytes. One item takes the singular, and a size of zero is still
    // written out.
    EXPECT_EQ(details::freedLine({1, 0}), "Freed 0.00 KB, 1 item");
}

// Counts and sizes read one way everywhere: the locale's, whatever form the results store keeps them in.
TEST(Numbers, CountsAndSizesInTheLocalesOneFormat)
{
    const struct
    {
        const char *locale;
        const char *data;
        const char *shown;
    } cases[] = {
        {"en_US", "3242", "3,242"},
        {"en_US", "0", "0"},
        {"en_US", "-1200", "-1,200"},
        {"en_US", "12.50 MB", "12.50 MB"},
        {"en_US", "(1234.50 KB)", "(1,234.50 KB)"},
        {"de_DE", "3242", "3.242"},
        {"de_DE", "12.50 MB", "12,50 MB"},
        {"fr_FR", "1234567", "1\u202f234\u202f567"},
        // Not a count: padded, signed twice, too large, half bracketed, or words.
        {"en_US", "05", "05"},
        {"en_US", "99999999999999999999", "99999999999999999999"},
        {"en_US", "(12.50 MB", "(12.50 MB"},
        {"en_US", "Cleaned", "Cleaned"},
        {"en_US", "", ""},
    };
    // A default-constructed QLocale copies the current default, so this must come before the loop
    // starts changing it.
    const QLocale before;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.data);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        // Expected texts are read as UTF-8 because the French grouping character, U+202F, is not
        // in Latin-1.
        EXPECT_EQ(logic::shownData(QString::fromLatin1(c.data)), QString::fromUtf8(c.shown));
    }
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(details::grouped(2412), "2.412");
    // 1000 bytes make 1.00 KB, so units are decimal; the size and the count both follow the German
    // separators.
    EXPECT_EQ(details::freedLine({2412, 1000}), "Freed 1,00 KB, 2.412 items");
    QLocale::setDefault(QLocale(QLocale::English));
    EXPECT_EQ(details::filesText(1), "1 file");
    EXPECT_EQ(details::filesText(3242), "3,242 files");
    // The default locale belongs to the whole process, so leaving it changed would reach into
    // later tests that spell out separators.
    QLocale::setDefault(before);

    // A plural form follows the last digits of a count of any size.
    for (const auto &[count, plural] : std::initializer_list<std::pair<qint64, int>>{
             {0, 0}, {1, 1}, {2, 2}, {-1, 1}, {1000001, 1000001}, {5000000002LL, 1000002}})
        EXPECT_EQ(logic::pluralCount(count), plural) << count;
}

namespace {

// An invalid parent stands for the top level. A cell with no value reads as "", so this helper
// cannot tell it from an empty text.
QString cell(const QAbstractItemModel &m, const QModelIndex &parent, int row, int column = 0)
{
    return m.index(row, column, parent).data().toString();
}

} // namespace

TEST(DetailsModel, ATreeOfLocationsNotesAndSkippedEntries)
{
    DetailsModel model;
    // Attached before any data is set, so it checks the model's signals and indexes through every
    // later change; Fatal aborts the run at the first inconsistency.
    const QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A section without a title gets no row of its own: the locations of its item appear at the
    // top level.
    model.setSections({{QString(), {"junk"}}});
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(cell(model, {}, 0), "No details for this scan");

    model.setDetails(details::parse(scanFixture()), "/home/ann");
    // Two locations plus one row that gathers the skipped entries.
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(cell(model, {}, 0), "~/.cache/thumbnails");
    EXPECT_EQ(cell(model, {}, 0, DetailsModel::CountColumn), "200");
    EXPECT_EQ(cell(model, {}, 0, DetailsModel::SizeColumn), "17.00 MB");
    EXPECT_EQ(model.index(0, 0).data(Qt::ToolTipRole).toString(), "/home/ann/.cache/thumbnails");
    EXPECT_EQ(cell(model, {}, 1), "/var/tmp/x");
    const QModelIndex skipped = model.index(2, 0);
    EXPECT_EQ(skipped.data().toString(), "Skipped (3)");
    ASSERT_EQ(model.rowCount(skipped), 2);
    EXPECT_EQ(cell(model, skipped, 0), "~/.cache/locked (permission denied)");
    // Three skipped less the one that is listed leaves two to mention.
    EXPECT_EQ(cell(model, skipped, 1), "and 2 more");
    // Going down to a child and back up has to give the same index, or views would lose track of
    // the tree.
    EXPECT_EQ(model.parent(model.index(0, 0, skipped)), skipped);

    // Details can be taken away again, which brings back the placeholder instead of leaving old
    // rows behind.
    model.setDetails(std::nullopt, "/home/ann");
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(cell(model, {}, 0), "No details for this scan");
}

TEST(DetailsModel, ItemsOfASectionAreRowsWithTheirTotals)
{
    DetailsModel model;
    const QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // With a title the section becomes a row, its items sit one level below, and their locations
    // one level below that.
    model.setSections({{QStringLiteral("Internet Issues"), {"cache", "cookies"}}});
    model.setCountHeader("Items");
    model.setDetails(details::parse(scanFixture()), "/home/ann");
    EXPECT_EQ(model.headerData(DetailsModel::CountColumn, Qt::Horizontal, Qt::DisplayRole), "Items");
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex section = model.index(0, 0);
    EXPECT_EQ(section.data().toString(), "Internet Issues");
    // The section adds up its items: 9,000,000,000 cache files and 3 cookies.
    EXPECT_EQ(cell(model, {}, 0, DetailsModel::CountColumn), "9,000,000,003");
    ASSERT_EQ(model.rowCount(section), 2);
    const QModelIndex cache = model.index(0, 0, section);
    EXPECT_EQ(cache.data().toString(), "Cache");
    ASSERT_EQ(model.rowCount(cache), 2);
    const QModelIndex firefox = model.index(0, 0, cache);
    EXPECT_EQ(firefox.data().toString(), "~/.cache/mozilla/firefox/x.default-release");
    // The location's note hangs below it as a child row, marked by KindRole so that it can be told
    // from a location.
    ASSERT_EQ(model.rowCount(firefox), 1);
    EXPECT_EQ(cell(model, firefox, 0), "Firefox is running: its open profile is left alone");
    EXPECT_EQ(model.index(0, 0, firefox).data(DetailsModel::KindRole).toInt(), DetailsModel::Note);
    const QModelIndex cookies = model.index(1, 0, section);
    EXPECT_EQ(cookies.data().toString(), "Cookies");
    // The cookies item lists no locations, so a single filler row takes their place.
    EXPECT_EQ(cell(model, cookies, 0), "Nothing found");

    // Sizes: the cache's files have one; cookies are rows of a database, which have none rather than zero,
    // and so has a section that mixes them.
    EXPECT_EQ(cell(model, section, 0, DetailsModel::SizeColumn), "5.00 GB");
    EXPECT_EQ(cell(model, section, 1, DetailsModel::CountColumn), "3");
    EXPECT_EQ(cell(model, section, 1, DetailsModel::SizeColumn), "");
    EXPECT_EQ(cell(model, {}, 0, DetailsModel::SizeColumn), "");
}

TEST(DetailsModel, TheTrashHasASizeAndHistoryEntriesNone)
{
    DetailsModel model;
    const QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setSections({{QStringLiteral("Trash Files"), {"trash"}}, {QStringLiteral("History"), {"history"}}});
    model.setDetails(details::parse(R"({"kind": "scan",
        "trash": {"count": 13, "bytes": 658000, "locations": [{"path": "/home/ann/.local/share/Trash",
                  "count": 13, "bytes": 658000}]},
        "history": {"count": 40, "bytes": 0, "locations": [{"path": "/home/ann/.mozilla/p/places.sqlite",
                    "count": 40, "bytes": 0}]}})"),
                     "/home/ann");
    // 658,000 bytes are 658.00 KB, and a section with one item shows the same size as that item.
    EXPECT_EQ(cell(model, {}, 0, DetailsModel::SizeColumn), "658.00 KB");
    EXPECT_EQ(cell(model, model.index(0, 0), 0, DetailsModel::SizeColumn), "658.00 KB");
    EXPECT_EQ(cell(model, {}, 1, DetailsModel::CountColumn), "40");
    // The history's bytes are given as 0, yet the cell stays empty instead of reading "0.00 KB",
    // for the section and for the item.
    EXPECT_EQ(cell(model, {}, 1, DetailsModel::SizeColumn), "");
    EXPECT_EQ(cell(model, model.index(1, 0), 0, DetailsModel::SizeColumn), "");
}

TEST(ScanDetails, ReadsWhatARunKeptAndTheScanItFollowed)
{
    const auto found = details::parse(R"({"kind": "clean", "scanStarted": "1767603600.250000000",
      "olderThanDays": 7, "automatic": true,
      "cookies": {"kept": [{"reason": "site", "count": 5, "site": "github.com"},
                           {"reason": "site", "count": 2, "site": "example.com"},
                           {"reason": "site", "count": 0, "site": "none.org"}, {"count": 4}]},
      "history": {"kept": [{"reason": "site", "count": 1, "site": "example.com"},
                           {"reason": "newerThanScan", "count": 6}]},
      "trash": {"kept": [{"reason": "trashedRecently", "count": 2, "days": 7},
                         {"reason": "noDeletionDate", "count": 1, "days": 7}]}})");
    ASSERT_TRUE(found);
    // Kept as text: a double could not hold all nineteen digits, so a number would not give the
    // same value back.
    EXPECT_EQ(found->scanStarted, "1767603600.250000000");
    EXPECT_EQ(found->olderThanDays, 7);
    EXPECT_TRUE(found->automatic);
    const details::Item cookies = found->items.value("cookies");
    ASSERT_EQ(cookies.kept.size(), 2) << "an entry of nothing, or of no reason, is no entry";
    EXPECT_EQ(cookies.kept[0].site, "github.com");
    EXPECT_EQ(cookies.kept[0].count, 5);

    // The summary works across items: example.com was kept twice in cookies and once in history,
    // giving 3. Trash entries are split by reason instead, into recent and undated ones.
    const details::KeptSummary kept = details::keptSummary(*found);
    EXPECT_EQ(kept.recentTrash, 2);
    EXPECT_EQ(kept.undatedTrash, 1);
    EXPECT_EQ(kept.days, 7);
    EXPECT_EQ(kept.sites, (QList<QPair<QString, qint64>>{{"github.com", 5}, {"example.com", 3}}));

    const auto plain = details::parse(R"({"kind": "scan"})");
    EXPECT_TRUE(plain->scanStarted.isEmpty());
    EXPECT_EQ(plain->olderThanDays, 0);
    // Absent keys fall back to empty or zero, and a report that kept nothing yields an empty
    // summary.
    EXPECT_TRUE(details::keptSummary(*plain).isEmpty());
}
