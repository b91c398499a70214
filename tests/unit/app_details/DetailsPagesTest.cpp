// SPDX-License-Identifier: GPL-3.0-or-later
#include "DetailsFixtures.h"

#include "unit/app_clean/CleanTestSupport.h"

#include "details/DetailsView.h"
#include "window/Interface.h"
#include "details/DetailsFeature.h"
#include "details/DetailsModel.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QMainWindow>
#include <QScopeGuard>
#include <QToolButton>
#include <QTreeView>

using namespace cleantest;
using namespace detailstest;

namespace {

// Checks how the result pages, the home page and the pop-ups show the details files that the
// engine leaves in the data directory. A test writes scanDetails.json or cleanDetails.json with a
// chosen modification time, presents scan results or completes a clean, then reads the labels and
// list models. The file times matter as much as the contents, because they decide whether the
// details belong to the results on show. Scan details are therefore written before the
// presentation, and clean details before the completion notice that makes the window read them.
// The last test calls the sentence builder directly, with no window.
class DetailsPages : public CleanFixture
{
protected:
    QString dataFile(const char *name) const { return f.home.dataDirectory() + "/" + name; }
    // Writes a details file dated seconds from now (the store is written just before the presentation).
    void writeDetails(const char *name, const QByteArray &contents, int seconds)
    {
        // The time can be set only on an open file, and ReadWrite opens it without emptying what
        // was just written. A failed ASSERT here ends this helper alone, not the test that called
        // it.
        const QString file = f.home.write(dataFile(name), contents);
        QFile handle(file);
        ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
        ASSERT_TRUE(handle.setFileTime(QDateTime::currentDateTime().addSecs(seconds),
                                       QFileDevice::FileModificationTime));
    }
    static QString row(DetailsView *view, int r, const QModelIndex &parent = {})
    {
        // The default parent is the invalid index, which stands for the top level; passing a
        // group's index reads the rows beneath it.
        return view->model()->index(r, 0, parent).data().toString();
    }
    platform::Dictionary found()
    {
        // The junk figures match scanFixture, where 17600000 bytes are 17.60 MB and the count is
        // 214. The trash count has no counterpart in that fixture.
        return results({{"Junk Files", "17.60 MB"},
                        {"Junk Files Count", "214"},
                        {"Trash Files Count", "412"},
                        {"Application Junks Count", "6"}});
    }
};

} // namespace

TEST_F(DetailsPages, ThePresentationFillsEveryListFromTheScanDetails)
{
    // Ten seconds ahead makes the file newer than the store that present() writes, so its details
    // count as this scan's.
    writeDetails("scanDetails.json", scanFixture(f.home.home()), 10);
    present(found());

    // The fixture holds the full path under the home; the list shortens the home to a tilde.
    EXPECT_EQ(row(app().junkDetailsView, 0), "~/.cache/thumbnails");
    EXPECT_EQ(app().junkDetailsView->model()->index(0, DetailsModel::CountColumn).data().toString(), "200");
    EXPECT_EQ(text(app().junkUnitLabel), "214 files");
    EXPECT_EQ(text(app().JunkFilestf), "17.60 MB"); // the field itself stays as it was
    EXPECT_EQ(text(app().internetUnitLabel), "items");
    EXPECT_EQ(text(app().historyUnitLabel), "entries");

    DetailsView *internet = app().internetDetailsView;
    // The groups are there whether or not the file has a section for them: the fixture has only
    // cache and cookies, yet four rows show.
    ASSERT_EQ(internet->model()->rowCount(), 4);
    EXPECT_EQ(row(internet, 0), "Cache");
    // The inner index is the Cache group and the outer one its first location, so the row read
    // next is on the third level, where the location's note is put into words.
    const QModelIndex firefox = internet->model()->index(0, 0, internet->model()->index(0, 0));
    EXPECT_EQ(row(internet, 0, firefox), "Firefox is running: its open profile is left alone");
    // The results claim 412 trash files, but the list follows the details file, which has no trash
    // section.
    EXPECT_EQ(row(app().trashDetailsView, 0), "Nothing found");

    DetailsView *oneClick = app().doTaviDetailsView;
    ASSERT_EQ(oneClick->model()->rowCount(), 5);
    EXPECT_EQ(row(oneClick, 0), "Junk Files");
    EXPECT_EQ(row(oneClick, 1), "Internet Issues");
    // The one-click list nests the same locations one level deeper, under the name of their
    // category.
    EXPECT_EQ(row(oneClick, 0, oneClick->model()->index(0, 0)), "~/.cache/thumbnails");
}

// No details file is written here, so these units follow from the counts in the results alone. A
// count of 1 takes the singular, 412 the plural.
TEST_F(DetailsPages, UnitsAgreeWithTheirCounts)
{
    present(found());
    EXPECT_EQ(text(app().TrashFilestf), "412");
    EXPECT_EQ(text(app().trashUnitLabel), "items");
    present(results({{"Trash Files Count", "1"}, {"Application Junks Count", "1"}}));
    EXPECT_EQ(text(app().trashUnitLabel), "item");
    EXPECT_EQ(text(app().appJunkUnitLabel), "file");
}

TEST_F(DetailsPages, AStaleMissingOrMalformedFileShowsNoDetails)
{
    // Empty contents stand for a file that is not there; seconds then goes unused.
    struct Case
    {
        const char *name;
        QByteArray contents;
        int seconds;
    };
    bool presented = false;
    // The stale case holds good JSON and fails by its age alone. The malformed one is new enough
    // but breaks off after a key.
    for (const Case &c : {Case{"stale", scanFixture(f.home.home()), -60}, Case{"malformed", "{\"junk\":", 10},
                          Case{"missing", QByteArray(), 0}}) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left behind. For the missing case this removal is the whole
        // setup.
        QFile::remove(dataFile("scanDetails.json"));
        if (!c.contents.isEmpty())
            writeDetails("scanDetails.json", c.contents, c.seconds);
        // Only the first pass presents new results. The later ones read the details again for the
        // same results, so a list must also drop what it showed if the file has gone bad.
        if (!presented)
            present(found());
        else
            app().getBrowserJunkValue(); // the same results presented again
        presented = true;
        for (DetailsView *view :
             {app().junkDetailsView, app().internetDetailsView, app().historyDetailsView,
              app().trashDetailsView, app().appJunkDetailsView, app().doTaviDetailsView}) {
            // An ASSERT, because the next line reads row 0. One row of explanation takes the place
            // of an empty list.
            ASSERT_EQ(view->model()->rowCount(), 1);
            EXPECT_EQ(row(view, 0), "No details for this scan");
        }
        // The results still hold a count of 214, so this label takes its number from the details
        // and stays empty without them.
        EXPECT_EQ(text(app().junkUnitLabel), "");
    }
}

TEST_F(DetailsPages, EachListIsClosedUntilOpenedAndRemembersItsState)
{
    for (DetailsView *view : {app().junkDetailsView, app().trashDetailsView, app().doTaviDetailsView})
        EXPECT_FALSE(view->isOpen());
    // Clicks the control a user would, so that saving the state is tested along with opening the
    // tree.
    app().junkDetailsView->toggle()->click();
    EXPECT_TRUE(app().junkDetailsView->isOpen());
    // isHidden() tells whether the widget itself was hidden, so the check works without the window
    // being on screen.
    EXPECT_FALSE(app().junkDetailsView->tree()->isHidden());
    EXPECT_TRUE(app().trashDetailsView->tree()->isHidden());

    // A later start opens the same list, and only that one.
    Interface layout;
    // The same defaults object goes to the second delegate; it is the way the open state gets from
    // one start to the next. Services and layout are declared before the delegate, so they are
    // destroyed after it.
    Services services{f.scheduler, f.bus, f.local, f.workspace, f.alert, *f.defaults, [] {}, {}, false};
    AppDelegate later(services, layout);
    EXPECT_TRUE(later.junkDetailsView->isOpen());
    EXPECT_FALSE(later.junkDetailsView->tree()->isHidden());
    EXPECT_FALSE(later.trashDetailsView->isOpen());

    // Closing must be stored as well as opening, so the key is read straight from the defaults.
    later.junkDetailsView->toggle()->click();
    EXPECT_FALSE(f.defaults->boolValue("junkDetailsViewOpen"));
}

// The three files are dated 120, 30 and 10 seconds back. Each must be newer than the one before it
// to count as a new clean; keep that order when changing the numbers.
TEST_F(DetailsPages, ACleanSaysWhatItFreedAndTheNextScanClearsIt)
{
    // A clean's details from before these results are not this clean's.
    writeDetails("cleanDetails.json", cleanFixture(1, 1), -120);
    present(found());
    EXPECT_TRUE(app().homeFreedLabel->isHidden());

    app().cleanJunkFiles(nullptr);
    app().performJunkFilesClean(nullptr);
    // This completion finds only the old file, whose figures of 1 must not show up in the label.
    complete("Junk Clean Notification", "JunkCleanCompleted");
    f.advance(2.0);
    EXPECT_TRUE(app().homeFreedLabel->isHidden()); // the engine reported nothing new
    f.advance(2.0);

    writeDetails("cleanDetails.json", cleanFixture(), -30);
    app().cleanTrashFiles(nullptr);
    app().performTrashFilesClean(nullptr);
    complete("Trash Clean Notification", "TrashCleanCompleted");
    f.advance(2.0);
    EXPECT_FALSE(app().homeFreedLabel->isHidden());
    // 163000000 + 800000 bytes make 163.80 MB, and 2000 + 412 make 2,412 items. The cleaned trash
    // and junk of one file are added together.
    EXPECT_EQ(text(app().homeFreedLabel), "Freed 163.80 MB, 2,412 items");
    EXPECT_EQ(text(app().junkUnitLabel), ""); // junk was cleaned

    // A second clean adds to the line.
    writeDetails("cleanDetails.json", cleanFixture(88, 200000), -10);
    f.advance(2.0);
    app().performJunkFilesClean(nullptr);
    complete("Junk Clean Notification", "JunkCleanCompleted");
    f.advance(2.0);
    // The second file adds 200000 + 800000 bytes, which is 1.00 MB, and 88 + 412 = 500 items to
    // the first line's figures.
    EXPECT_EQ(text(app().homeFreedLabel), "Freed 164.80 MB, 2,912 items");

    f.advance(5.0);
    // Presenting results again starts a new tally: the line is emptied as well as hidden, so old
    // figures cannot come back with it.
    app().getBrowserJunkValue();
    EXPECT_TRUE(app().homeFreedLabel->isHidden());
    EXPECT_EQ(text(app().homeFreedLabel), "");
}

// The engine cleans nothing while the keep-list cannot be used; the window says why, in place of the freed
// line, for every later completion of that clean too.
TEST_F(DetailsPages, ACleanRefusedForTheKeepListSaysWhy)
{
    present(found());
    // Both refusal fields carry the same words, which end up in the sentence below. The junk
    // figures are zero, and without the refusal the window would have nothing to explain them
    // with.
    writeDetails("cleanDetails.json",
                 R"({"kind": "clean", "time": "2026-12-21T02:05:00Z",
                     "keepList": {"file": "/home/ann/.config/Kalu Software/keep-list", "paths": [], "refused": [],
                                  "refusal": "is a FIFO, not a regular file",
                                  "unusable": "is a FIFO, not a regular file"},
                     "junk": {"count": 0, "bytes": 0, "removed": 0, "freedBytes": 0, "skippedCount": 1}})",
                 -10);
    app().cleanJunkFiles(nullptr);
    app().performJunkFilesClean(nullptr);
    complete("Junk Clean Notification", "JunkCleanCompleted");
    f.advance(2.0);
    const QString said = "Nothing was cleaned: your Never Clean list is a FIFO, not a regular file.";
    EXPECT_EQ(text(app().homeFreedLabel), said);
    EXPECT_FALSE(app().homeFreedLabel->isHidden());
    f.advance(2.0);
    // Asks for the line again with the same file in place; the reason must stay and not turn into
    // a line about zero bytes.
    app().reportFreed();
    EXPECT_EQ(text(app().homeFreedLabel), said);

    // A later clean that could use the list says what it freed again.
    writeDetails("cleanDetails.json", cleanFixture(), -5);
    // The file dated five seconds back is newer than the refused one at ten, so it counts as a new
    // clean. The refused clean adds nothing to the sum.
    app().performJunkFilesClean(nullptr);
    complete("Junk Clean Notification", "JunkCleanCompleted");
    f.advance(2.0);
    EXPECT_EQ(text(app().homeFreedLabel), "Freed 163.80 MB, 2,412 items");
}

TEST_F(DetailsPages, AnAutomaticRunsPopUpAddsTheFreedLine)
{
    present(found(), {"junkFilesCheck", "TrashFilesCheck", "AppsJunkCheck"});
    // This flag leads the finished run to the scheduled pop-up; the test for kept items sets
    // doTAVIOnCloud to reach the other one.
    app().session.popUpAuto = true;
    app().doTAVIMaintenance(nullptr);
    // Written after the run has started and dated ahead, so it is taken for this run's own report.
    writeDetails("cleanDetails.json", cleanFixture(), 5);
    // Three completions arrive but there is one details file, so its figures may be added once
    // only. Adding them each time would give 491.40 MB and 7,236 items.
    complete("Plugin Notification", "SystemCleanCompleted");
    complete("Plugin Notification", "BrowserCleanCompleted");
    complete("Plugin Notification", "RecentsCleanCompleted");
    EXPECT_EQ(text(app().homeFreedLabel), "Freed 163.80 MB, 2,412 items");
    EXPECT_TRUE(app().popUpAutoScheduleCompleted->isVisible());
    EXPECT_EQ(text(app().autoFreedLabel), "Freed 163.80 MB, 2,412 items");
    EXPECT_FALSE(app().autoFreedLabel->isHidden());
}

TEST_F(DetailsPages, EveryPageFitsTheSmallestWindowWithItsListOpen)
{
    writeDetails("scanDetails.json", scanFixture(f.home.home()), 10);
    present(found());
    // An open list asks for more room than a closed one, so all are opened before the size is
    // measured.
    for (DetailsView *view : {app().junkDetailsView, app().internetDetailsView, app().historyDetailsView,
                              app().trashDetailsView, app().appJunkDetailsView, app().doTaviDetailsView})
        view->setOpen(true);
    const QSize smallest = f.interface->mainWindow()->minimumSize();
    // The hint is worked out from the contents. If it were larger than the main window's minimum,
    // a page would not fit at the smallest size.
    const QSize needed = f.interface->overlayWindow()->minimumSizeHint();
    EXPECT_LE(needed.width(), smallest.width());
    EXPECT_LE(needed.height(), smallest.height());
}

namespace {

// A run's details with what it kept: the cookies of two sites, fresh and undated trash.
QByteArray keptFixture(const char *kind)
{
    // One body serves as scan or clean, by kind. The kept counts add up to their totals, 12 + 3 =
    // 15 cookies and 2 + 1 = 3 trash items, and the second site is in its ASCII form.
    return QStringLiteral(
               R"({"kind": "%1", "time": "2026-12-21T02:05:00Z", "automatic": true, "olderThanDays": 7,
  "cookies": {"count": 40, "removed": 40, "kept": [{"reason": "site", "count": 12, "site": "github.com"},
                                                   {"reason": "site", "count": 3, "site": "xn--bcher-kva.de"}],
              "keptCount": 15},
  "trash": {"count": 1, "removed": 1, "freedBytes": 2000,
            "kept": [{"reason": "trashedRecently", "count": 2, "days": 7},
                     {"reason": "noDeletionDate", "count": 1, "days": 7}], "keptCount": 3}})")
        .arg(QLatin1String(kind))
        .toUtf8();
}

} // namespace

TEST_F(DetailsPages, TheListsSayWhatWasKeptAndWhy)
{
    writeDetails("scanDetails.json", keptFixture("scan"), 10);
    present(found());
    DetailsView *internet = app().internetDetailsView;
    const QModelIndex cookies = internet->model()->index(1, 0);
    ASSERT_EQ(row(internet, 1), "Cookies");
    // The kept group comes after any other children of Cookies, so it is found from the row count
    // and not by a fixed number.
    const int last = internet->model()->rowCount(cookies) - 1;
    const QModelIndex kept = internet->model()->index(last, 0, cookies);
    EXPECT_EQ(row(internet, last, cookies), "Kept (15)");
    ASSERT_EQ(internet->model()->rowCount(kept), 2);
    EXPECT_EQ(row(internet, 0, kept), "Cookies of github.com, which you stay signed in to");
    EXPECT_EQ(internet->model()->index(0, DetailsModel::CountColumn, kept).data().toString(), "12");
    // The file's xn-- name is turned back into its Unicode form for display.
    EXPECT_EQ(row(internet, 1, kept), "Cookies of bücher.de, which you stay signed in to");

    DetailsView *trash = app().trashDetailsView;
    // The trash section has no locations, so its kept group is the first top-level row, not a
    // child as with the cookies.
    const QModelIndex trashKept = trash->model()->index(0, 0);
    EXPECT_EQ(row(trash, 0), "Kept (3)");
    EXPECT_EQ(row(trash, 0, trashKept), "Trashed less than 7 days ago");
    EXPECT_EQ(row(trash, 1, trashKept), "Without a deletion date");
}

TEST_F(DetailsPages, AnAutomaticRunsPopUpSaysWhatItKept)
{
    // A default-constructed QLocale is the current default, so this must come before setDefault.
    // The guard puts it back even when an ASSERT leaves the test early.
    const QLocale before;
    // The expected sentence has no comma before its last "and", which is the British way of
    // writing a list.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    present(found(), {"junkFilesCheck", "TrashFilesCheck", "InternetIssuesCheck"});
    app().session.doTAVIOnCloud = true;
    app().doTAVIMaintenance(nullptr);
    writeDetails("cleanDetails.json", keptFixture("clean"), 5);
    complete("Plugin Notification", "SystemCleanCompleted");
    complete("Plugin Notification", "BrowserCleanCompleted");
    complete("Plugin Notification", "RecentsCleanCompleted");
    ASSERT_TRUE(app().popUpOnlineCompleted->isVisible());
    // Trash is told by number of items, but sites by name alone: the cookie counts 12 and 3 are
    // left out.
    EXPECT_EQ(
        text(app().onlineKeptLabel),
        "Kept 2 items trashed less than 7 days ago, 1 item in the trash without a deletion date and the "
        "sign-ins of github.com and bücher.de.");
    EXPECT_FALSE(app().onlineKeptLabel->isHidden());

    // A clean that kept nothing says nothing of it.
    present(found(), {"junkFilesCheck"});
    // With junk as the one checked category, a single completion is enough to bring up the pop-up.
    app().session.popUpAuto = true;
    app().doTAVIMaintenance(nullptr);
    writeDetails("cleanDetails.json", cleanFixture(), 5);
    complete("Plugin Notification", "SystemCleanCompleted");
    ASSERT_TRUE(app().popUpAutoScheduleCompleted->isVisible());
    EXPECT_TRUE(app().autoKeptLabel->isHidden());
}

TEST(KeptText, SaysWhatARunKeptInAFewWords)
{
    using K = logic::details::KeptSummary;
    // The numbers in a row are the recently trashed items, the undated ones and the age limit in
    // days, followed by the sites with their cookie counts. A limit of 1 reads "less than a day".
    // Three sites are named and the rest counted, so four give "1 other site" and five "2 other
    // sites". An empty summary gives an empty string.
    const struct
    {
        K kept;
        QString said;
    } cases[] = {
        {K{}, ""},
        {K{1, 0, 7, {}}, "Kept 1 item trashed less than 7 days ago."},
        {K{0, 2, 1, {}}, "Kept 2 items in the trash without a deletion date."},
        {K{3, 0, 1, {{"github.com", 4}}},
         "Kept 3 items trashed less than a day ago and the sign-ins of github.com."},
        {K{0, 0, 0, {{"a.org", 9}, {"b.org", 5}, {"c.org", 2}, {"d.org", 1}}},
         "Kept the sign-ins of a.org, b.org, c.org and 1 other site."},
        {K{0, 0, 0, {{"a.org", 9}, {"b.org", 5}, {"c.org", 2}, {"d.org", 1}, {"e.org", 1}}},
         "Kept the sign-ins of a.org, b.org, c.org and 2 other sites."},
    };
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    for (const auto &c : cases)
        EXPECT_EQ(DetailsFeature::keptText(c.kept), c.said) << c.said.toStdString();
}
