// SPDX-License-Identifier: GPL-3.0-or-later
// A scan started from the front end, answered by the real engine over the real session bus, on a fixture
// home.
#include "support/RealEngine.h"
#include "support/TempHome.h"

#include "AppDelegate.h"
#include "window/Interface.h"
#include "widgets/Widgets.h"

#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QStackedWidget>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// The fixture: three trashed items and two recently used documents.
void buildFixtureHome(const TempHome &home)
{
    // Each item has an entry under files and a record under info. The folder contains a file of
    // its own but still counts as one item, which is why the expected count is 3 and not 4.
    for (const char *name : {"report.txt", "photo.png", "old folder"}) {
        const QString file = QString::fromLatin1(name);
        if (file == QLatin1String("old folder")) {
            home.mkdir(".local/share/Trash/files/old folder");
            home.write(".local/share/Trash/files/old folder/inside.txt", "x");
        } else {
            home.write(".local/share/Trash/files/" + file, QByteArray(1000, 'a'));
        }
        // The Path value is percent-encoded, so the folder's space becomes %20 there, while the
        // name of the record itself keeps the space.
        home.write(".local/share/Trash/info/" + file + ".trashinfo",
                   "[Trash Info]\nPath=" + home.home().toUtf8() + "/" + QUrl::toPercentEncoding(file) +
                       "\nDeletionDate=2026-01-02T10:00:00\n");
    }
    // Junk: two cache files; recent documents: two entries.
    home.write(".cache/some-app/one.bin", QByteArray(1500, 'j'));
    home.write(".cache/some-app/two.bin", QByteArray(500, 'j'));
    // Two complete entries with different types and applications. They are the only history in
    // this home, so they account for both the recent documents count and the system history total.
    home.write(
        ".local/share/recently-used.xbel",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
        "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "<bookmark href=\"file:///home/u/a.txt\" added=\"2026-01-01T10:00:00Z\" "
        "modified=\"2026-01-01T10:00:00Z\" visited=\"2026-01-01T10:00:00Z\"><info><metadata "
        "owner=\"http://freedesktop.org\"><mime:mime-type type=\"text/plain\"/><bookmark:applications>"
        "<bookmark:application name=\"gedit\" exec=\"&apos;gedit %u&apos;\" "
        "modified=\"2026-01-01T10:00:00Z\" count=\"1\"/></bookmark:applications></metadata></info>"
        "</bookmark>\n"
        "<bookmark href=\"file:///home/u/b.pdf\" added=\"2026-01-01T10:00:00Z\" "
        "modified=\"2026-01-01T10:00:00Z\" visited=\"2026-01-01T10:00:00Z\"><info><metadata "
        "owner=\"http://freedesktop.org\"><mime:mime-type type=\"application/pdf\"/><bookmark:applications>"
        "<bookmark:application name=\"evince\" exec=\"&apos;evince %u&apos;\" "
        "modified=\"2026-01-01T10:00:00Z\" count=\"1\"/></bookmark:applications></metadata></info>"
        "</bookmark>\n</xbel>\n");
    // Left empty, so that temporary files and crash reports add nothing and the junk count stays
    // at the two cache files.
    home.mkdir("tmp");
    home.mkdir("var/tmp");
    home.mkdir("var/crash");
}

} // namespace

// Follows one scan all the way: the window launches and asks, the engine reads the fixture and
// answers over the bus, and the counts are then checked in the session, on the pages and in the
// stored file.
TEST(FrontEngine, ScanPresentsTheFixtureCounts)
{
    const QString suite = QStringLiteral(TAVI_SUITE_DIR);
    if (!QFile::exists(RealEngine::executable(suite)))
        GTEST_SKIP() << "engine not built: " << RealEngine::executable(suite).toStdString();
    PrivateSessionBus privateBus; // before anything in this process touches the session bus
    // Declared ahead of the bus client and the engine, so the daemon is still there when those are
    // destroyed.
    if (!privateBus.isUp())
        GTEST_SKIP() << "no dbus-daemon to start a private bus";
    platform::DBusNotificationCenter bus;
    ASSERT_TRUE(bus.isConnected());
    ASSERT_FALSE(RealEngine::isOnBus());

    TempHome home;
    buildFixtureHome(home);
    // Unlike a home that has been used before, this one gets no stored results, which is what
    // makes the launch below a first one.
    QDir().mkpath(home.root() + "/suite/Kalu TAVI.app/Contents/MacOS");
    platform::bundle::setMainBundlePathForTesting(home.root() + "/suite/Kalu TAVI.app");

    RealEngine engine(home, suite);
    ASSERT_TRUE(engine.waitUntilOnBus(10000)) << "the engine never took its name";

    platform::VirtualScheduler scheduler;
    platform::InProcessNotificationCenter local(scheduler);
    platform::RecordingWorkspace workspace;
    // The engine was started by the test, so the workspace is told its name for the window to find
    // it running.
    workspace.running << QString::fromLatin1(RealEngine::busName);
    platform::RecordingAlert alert;
    platform::UserDefaults defaults;
    Interface interface;
    {
        // The inner scope ends the controller before the bundle path is cleared and before the
        // objects it was given are destroyed.
        Services services{scheduler, bus, local, workspace, alert, defaults, [] {}, {}, false};
        AppDelegate app(services, interface);
        app.awakeFromNib();
        app.applicationDidFinishLaunching(); // a first launch: the scan starts at once

        ASSERT_TRUE(pumpUntil(
            &scheduler, [&] { return app.session.savedStock.has_value(); }, 60000))
            << "no scan results were presented";
        // The results are stored before the page changes, so the switch to the page at index 1 is
        // waited for separately.
        ASSERT_TRUE(pumpUntil(
            &scheduler, [&] { return app.tabview->currentIndex() == 1; }, 20000));

        // A reference into the session, not a copy, so it may be used only while the controller
        // lives.
        const platform::Dictionary &store = *app.session.savedStock;
        // The fixture's counts, as the engine wrote them ...
        const std::pair<const char *, const char *> counts[] = {
            {"Trash Files Count", "3"},    {"Junk Files Count", "2"},      {"RecDocs Count", "2"},
            {"System History Count", "2"}, {"RecApps Count", "0"},         {"RecPlaces Count", "0"},
            {"RecServerList Count", "0"},  {"Internet Issues Count", "0"}, {"Application Junks Count", "0"},
        };
        // The system history total is the sum of its four parts: 2 documents and no applications,
        // places or servers.
        for (const auto &[key, count] : counts)
            EXPECT_EQ(store.string(key), count) << key;
        // ... and as the pages show them.
        EXPECT_EQ(ui::text(app.SystemHistoryFilestf), "2");
        EXPECT_EQ(ui::text(app.recdocscounttf), "2");
        EXPECT_EQ(ui::text(app.junkfilescounttf), "2");
        EXPECT_EQ(ui::text(app.InternetIssuestf), "0");
        // The colour follows the count: green for the 0 here, and red for the 3 trashed items
        // below.
        EXPECT_EQ(ui::textColor(app.InternetIssuestf), ui::cleanGreen());
        EXPECT_TRUE(app.erBrowserBox->isHidden());
        EXPECT_FALSE(app.erTrashBox->isHidden());
        EXPECT_NE(store.string("Junk Files"), "0.00 KB"); // its size text depends on the file system's blocks
        EXPECT_EQ(ui::text(app.TrashFilestf), "3");
        EXPECT_EQ(ui::textColor(app.TrashFilestf), ui::issueRed());
        EXPECT_EQ(ui::text(app.trashfilessizeDoTAVItf), "3");
        // Pairs each label with the key it is filled from, so that a label wired to another
        // category's count is caught when the two differ.
        const std::pair<QLabel *, const char *> shown[] = {
            {app.InternetIssuestf, "Internet Issues Count"},
            {app.SystemHistoryFilestf, "System History Count"},
            {app.ApplicationJunkFilestf, "Application Junks Count"},
            {app.cachecounttf, "Caches Count"},
            {app.cookiescounttf, "Cookies Count"},
            {app.historycounttf, "InternetHistory Count"},
            {app.dwnldcounttf, "DownloadsHistory Count"},
            {app.recappscounttf, "RecApps Count"},
            {app.recdocscounttf, "RecDocs Count"},
            {app.recplacescounttf, "RecPlaces Count"},
            {app.recserverlistcounttf, "RecServerList Count"},
            {app.junkfilescounttf, "Junk Files Count"},
        };
        for (const auto &[field, key] : shown) {
            // A missing key gives a null string, which compares equal to the text of an empty
            // label. Without this check a count that was never written could pass.
            EXPECT_FALSE(store.string(key).isNull()) << key;
            EXPECT_EQ(ui::text(field), store.string(key)) << key;
        }
        const QString junk = store.string("Junk Files");
        // A size of zero is shown as a plain 0, without its unit; any other size is shown as
        // stored.
        EXPECT_EQ(ui::text(app.JunkFilestf), junk == "0.00 KB" ? QStringLiteral("0") : junk);
        EXPECT_EQ(ui::text(app.scanTF), "Scanning Completed - Fix Issues"); // the trash needs cleaning

        // The front end's own keys sit beside the engine's results.
        const auto onDisk = platform::plist::readDictionary(home.resultsStore());
        // Read afresh from disk, so this also proves that the results were saved and not merely
        // held in the session.
        ASSERT_TRUE(onDisk);
        EXPECT_EQ(onDisk->string("doTAVICancelled"), "NO");
        EXPECT_EQ(onDisk->string("TrashFilesCheck"), "YES");
        EXPECT_EQ(onDisk->string("Trash Files Count"), "3");
    }
    // The path is shared by the whole process, so it must not go on naming a folder that is
    // deleted with the home.
    platform::bundle::setMainBundlePathForTesting(QString());
}
