// SPDX-License-Identifier: GPL-3.0-or-later
// Finding browser profiles, their caches, and whether a browser is running on them.
#include "StoreFixtures.h"

#include "engine/core/browsers/Browsers.h"

#include <QFile>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace engine;

namespace {

// Returns a pointer into the caller's list, so it is good only while that list lives unchanged;
// null means no profile has exactly this path.
const BrowserProfile *findProfile(const QList<BrowserProfile> &profiles, const QString &path)
{
    for (const BrowserProfile &p : profiles) {
        if (p.profilePath == path)
            return &p;
    }
    return nullptr;
}

QStringList profilePaths(const QList<BrowserProfile> &profiles)
{
    QStringList paths;
    for (const BrowserProfile &p : profiles)
        paths << p.profilePath;
    return paths;
}

// prefs.js is what makes an unlisted folder count as a Firefox profile. Callers pass paths
// relative to the home as well as absolute ones, and compare the returned path with what discovery
// reports.
QString firefoxProfile(const TempHome &home, const QString &relative)
{
    home.write(relative + "/prefs.js", "user_pref(\"x\", 1);\n");
    return home.absolute(relative);
}

QString chromiumProfile(const TempHome &home, const QString &relative)
{
    home.write(relative + "/Preferences", "{}");
    return home.absolute(relative);
}

} // namespace

TEST(BrowserDiscovery, FindsFirefoxProfilesFromProfilesIniAndPrefs)
{
    TempHome home;
    const QString root = home.mkdir(".mozilla/firefox");
    const QString elsewhere = firefoxProfile(home, home.root() + "/elsewhere/ff");
    home.mkdir(".mozilla/firefox/abc.default-release");               // listed, no prefs.js yet
    firefoxProfile(home, ".mozilla/firefox/Profiles/nested.default"); // listed with a subfolder
    firefoxProfile(home, ".mozilla/firefox/stray.default");           // only prefs.js
    home.mkdir(".mozilla/firefox/Crash Reports");                     // neither
    // A real profile with prefs.js, so only its place can rule it out. From .mozilla/firefox the
    // ini path ../../outside/escaped climbs two levels and lands here, and the expected list
    // leaves it out.
    firefoxProfile(home, "outside/escaped");
    // Four sections name a Path. The absolute one may lie outside the Firefox folder and is
    // accepted, the relative one that climbs out is not. The Install section repeats a listed
    // profile under Default and must not add a second entry.
    home.write(".mozilla/firefox/profiles.ini",
               "[General]\nStartWithLastProfile=1\n\n"
               "[Profile0]\nName=default-release\nIsRelative=1\n"
               "Path=abc.default-release\nDefault=1\n\n"
               "[Profile1]\nName=nested\nIsRelative=1\nPath=Profiles/nested.default\n\n"
               "[Profile2]\nName=abs\nIsRelative=0\nPath=" +
                   elsewhere.toUtf8() +
                   "\n\n"
                   "[Profile3]\nName=escape\nIsRelative=1\nPath=../../outside/escaped\n\n"
                   "[Install4F96D1932A9F858E]\nDefault=abc.default-release\n");
    // A linked folder with prefs.js is not taken as a profile.
    firefoxProfile(home, "linked-target");
    fixtures::symlink(home.absolute("linked-target"), root + "/linked.default");
    home.mkdir(".cache/mozilla/firefox/abc.default-release/cache2");
    home.mkdir(elsewhere + "/cache2");

    const QList<BrowserProfile> profiles = findBrowserProfiles(fixtures::environment(home));
    // The exact list also proves what is absent: Crash Reports, the escaped profile and the linked
    // one. Capital P sorts before small a, so nested.default precedes abc.default-release although
    // the ini lists it second.
    EXPECT_EQ(profilePaths(profiles), QStringList({elsewhere, root + "/Profiles/nested.default",
                                                   root + "/abc.default-release", root + "/stray.default"}));
    const BrowserProfile *main = findProfile(profiles, root + "/abc.default-release");
    ASSERT_TRUE(main);
    EXPECT_EQ(main->browser, "Firefox");
    EXPECT_EQ(main->kind, BrowserKind::Firefox);
    EXPECT_EQ(main->name, "abc.default-release");
    EXPECT_EQ(main->userDataPath, root);
    EXPECT_EQ(main->cacheFolders,
              QStringList{home.cacheHome() + "/mozilla/firefox/abc.default-release/cache2"});
    EXPECT_FALSE(main->inUse);
    EXPECT_EQ(findProfile(profiles, elsewhere)->cacheFolders, QStringList{elsewhere + "/cache2"});
    EXPECT_TRUE(findProfile(profiles, root + "/stray.default")->cacheFolders.isEmpty());
}

TEST(BrowserDiscovery, FindsSnapAndFlatpakFirefox)
{
    TempHome home;
    const QString snap = firefoxProfile(home, "snap/firefox/common/.mozilla/firefox/s1.default");
    const QString flatpak = firefoxProfile(home, ".var/app/org.mozilla.firefox/.mozilla/firefox/f1.default");
    home.mkdir("snap/firefox/common/.cache/mozilla/firefox/s1.default/cache2");
    home.mkdir(".var/app/org.mozilla.firefox/cache/mozilla/firefox/f1.default/cache2");
    const QList<BrowserProfile> profiles = findBrowserProfiles(fixtures::environment(home));
    // ASSERT stops the test before the indexing below could run past a short list. The snap comes
    // first although .var sorts before snap as text, so the order follows the kind of install and
    // not the path.
    ASSERT_EQ(profilePaths(profiles), QStringList({snap, flatpak}));
    EXPECT_EQ(profiles[0].cacheFolders,
              QStringList{home.absolute("snap/firefox/common/.cache/mozilla/firefox/s1.default/cache2")});
    EXPECT_EQ(
        profiles[1].cacheFolders,
        QStringList{home.absolute(".var/app/org.mozilla.firefox/cache/mozilla/firefox/f1.default/cache2")});
}

TEST(BrowserDiscovery, FindsEveryChromiumFamilyProfileAndItsCaches)
{
    TempHome home;
    const QString chromium = home.configHome() + "/chromium";
    chromiumProfile(home, chromium + "/Default");
    chromiumProfile(home, chromium + "/Profile 3");
    chromiumProfile(home, chromium + "/Guest Profile");
    home.mkdir(chromium + "/Crashpad"); // no Preferences
    home.mkdir(home.cacheHome() + "/chromium/Default/Cache/Cache_Data");
    home.mkdir(home.cacheHome() + "/chromium/Default/Code Cache/js");
    home.mkdir(chromium + "/Default/GPUCache");
    home.mkdir(chromium + "/Default/Service Worker/CacheStorage");
    home.mkdir(chromium + "/Default/Service Worker/ScriptCache"); // not a cache folder of ours
    // A linked cache folder is not handed to the walker.
    home.mkdir(home.root() + "/outside-cache");
    fixtures::symlink(home.root() + "/outside-cache", home.cacheHome() + "/chromium/Profile 3/Cache");

    const QString brave = chromiumProfile(home, home.configHome() + "/BraveSoftware/Brave-Browser/Default");
    const QString chrome = chromiumProfile(home, ".var/app/com.google.Chrome/config/google-chrome/Default");
    home.mkdir(".var/app/com.google.Chrome/cache/google-chrome/Default/Cache");
    const QString snapChromium = chromiumProfile(home, "snap/chromium/common/chromium/Default");
    // A snap's current revision is reached through its "current" link.
    const QString snapBrave =
        chromiumProfile(home, "snap/brave/412/.config/BraveSoftware/Brave-Browser/Default");
    // The expected path contains 412 and not current, so a profile reached through the link is
    // reported under its real folder, and only once.
    fixtures::symlink("412", home.absolute("snap/brave/current"));

    const QList<BrowserProfile> profiles = findBrowserProfiles(fixtures::environment(home));
    // Grouped by browser first, then by place of install: the four Chromium profiles, ending with
    // the snap's, come before Chrome, and both Brave profiles stay together. Within one folder the
    // names are sorted.
    EXPECT_EQ(profilePaths(profiles),
              QStringList({chromium + "/Default", chromium + "/Guest Profile", chromium + "/Profile 3",
                           snapChromium, chrome, brave, snapBrave}));
    const BrowserProfile *def = findProfile(profiles, chromium + "/Default");
    ASSERT_TRUE(def);
    EXPECT_EQ(def->browser, "Chromium");
    EXPECT_EQ(def->kind, BrowserKind::Chromium);
    EXPECT_EQ(def->userDataPath, chromium);
    EXPECT_EQ(def->name, "Default");
    // Folders from the cache home come before those within the profile. CacheStorage is listed by
    // itself since its parent also holds ScriptCache, which has to stay out.
    EXPECT_EQ(def->cacheFolders,
              QStringList({home.cacheHome() + "/chromium/Default/Cache",
                           home.cacheHome() + "/chromium/Default/Code Cache", chromium + "/Default/GPUCache",
                           chromium + "/Default/Service Worker/CacheStorage"}));
    EXPECT_TRUE(findProfile(profiles, chromium + "/Profile 3")->cacheFolders.isEmpty());
    EXPECT_EQ(findProfile(profiles, chrome)->cacheFolders,
              QStringList{home.absolute(".var/app/com.google.Chrome/cache/google-chrome/Default/Cache")});
    // Seven profiles shrink to three names, one per browser, in the order of first appearance in
    // the list and not by alphabet.
    EXPECT_EQ(browserNames(profiles), QStringList({"Chromium", "Google Chrome", "Brave"}));
}

TEST(BrowserDiscovery, EmptyHomeHasNoProfiles)
{
    TempHome home;
    EXPECT_TRUE(findBrowserProfiles(fixtures::environment(home)).isEmpty());
    EXPECT_TRUE(browserNames({}).isEmpty());
}

TEST(BrowserDiscovery, ConfigRootsCoverEveryBrowserHome)
{
    TempHome home;
    // No browser folder was made in this home, so the roots are places where browsers may keep
    // data, returned whether or not they exist.
    const QStringList roots = browserConfigRoots(fixtures::environment(home));
    for (const QString &expected :
         {home.configHome() + "/chromium", home.configHome() + "/google-chrome",
          home.configHome() + "/google-chrome-beta", home.configHome() + "/google-chrome-unstable",
          home.configHome() + "/BraveSoftware", home.configHome() + "/vivaldi",
          home.configHome() + "/microsoft-edge", home.configHome() + "/mozilla", home.home() + "/.mozilla",
          home.home() + "/snap/firefox", home.home() + "/snap/chromium",
          home.home() + "/.var/app/org.mozilla.firefox", home.home() + "/.var/app/com.brave.Browser"})
        EXPECT_TRUE(roots.contains(expected)) << expected.toStdString();
    EXPECT_FALSE(roots.contains(home.configHome() + "/Code"));
}

// ---- in use ----

struct LockCase
{
    const char *name;
    // Chooses the kind of profile and with it the link's place: Firefox has lock inside the
    // profile, Chromium has SingletonLock one level up in the user data folder.
    bool firefox;
    // A function and not a finished string, so process numbers are fetched when the test body
    // runs, not when the cases are registered.
    QString (*target)(); // what the lock link points to
    bool inUse;
};

void PrintTo(const LockCase &c, std::ostream *os)
{
    *os << c.name;
}

// The test's own process serves as the running browser; with process number 4321 the link ends in
// :+4321.
QString firefoxLive()
{
    return QStringLiteral("127.0.1.1:+%1").arg(getpid());
}
QString firefoxDead()
{
    return QStringLiteral("127.0.1.1:+%1").arg(fixtures::deadPid());
}
QString chromiumLive()
{
    return fixtures::hostName() + QStringLiteral("-%1").arg(getpid());
}
QString chromiumDead()
{
    return fixtures::hostName() + QStringLiteral("-%1").arg(fixtures::deadPid());
}
// The number belongs to a live process, this one, but the host name differs. A process number
// means nothing on another machine, so the expected answer is not in use.
QString chromiumOtherHost()
{
    return QStringLiteral("some-other-host-%1").arg(getpid());
}

class BrowserInUse : public ::testing::TestWithParam<LockCase>
{
};

TEST_P(BrowserInUse, FollowsTheLockLink)
{
    const LockCase &c = GetParam();
    TempHome home;
    const QString profile = c.firefox ? firefoxProfile(home, ".mozilla/firefox/p.default")
                                      : chromiumProfile(home, home.configHome() + "/google-chrome/Default");
    // The link dangles, as the browsers leave it.
    fixtures::symlink(c.target(),
                      c.firefox ? profile + "/lock" : home.configHome() + "/google-chrome/SingletonLock");
    const QList<BrowserProfile> profiles = findBrowserProfiles(fixtures::environment(home));
    ASSERT_EQ(profiles.size(), 1);
    EXPECT_EQ(profiles[0].inUse, c.inUse);
    // A profile in use must name the process holding it, and a free one must not mention this
    // process, even in the other-host case where the link does contain its number.
    EXPECT_EQ(profiles[0].inUseReason.contains(QString::number(getpid())), c.inUse)
        << profiles[0].inUseReason.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Locks, BrowserInUse,
                         ::testing::Values(LockCase{"FirefoxLive", true, firefoxLive, true},
                                           LockCase{"FirefoxDead", true, firefoxDead, false},
                                           LockCase{"ChromiumLive", false, chromiumLive, true},
                                           LockCase{"ChromiumDead", false, chromiumDead, false},
                                           LockCase{"ChromiumOtherHost", false, chromiumOtherHost, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(BrowserInUse, HeldParentLockMarksFirefoxInUse)
{
    TempHome home;
    const QString profile = firefoxProfile(home, ".mozilla/firefox/p.default");
    const QString parentLock = home.write(profile + "/.parentlock");
    EXPECT_FALSE(findBrowserProfiles(fixtures::environment(home)).at(0).inUse)
        << "an unheld lock file is stale";

    const int fd = open(QFile::encodeName(parentLock).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    // Zeroed start and length make the lock cover the whole file, whatever its size. F_WRLCK needs
    // a descriptor open for writing, hence O_RDWR above.
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // A record lock belongs to the process and does not conflict with that same process, so a
    // plain F_GETLK made from here would report the file as free. Detection has to work in a way
    // that also sees locks held by the caller.
    ASSERT_EQ(fcntl(fd, F_SETLK, &lock), 0);
    const QList<BrowserProfile> profiles = findBrowserProfiles(fixtures::environment(home));
    // Closing a descriptor of the file drops the process's record locks on it, so the scan has to
    // come first.
    close(fd);
    ASSERT_EQ(profiles.size(), 1);
    EXPECT_TRUE(profiles[0].inUse);
    EXPECT_FALSE(profiles[0].inUseReason.isEmpty());
}
