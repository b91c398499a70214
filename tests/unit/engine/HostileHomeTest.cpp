// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile homes from a generator: no seed may find a clean that removes a precious file or one the preview
// did not list in a target location. Counterexamples found on the way are kept below as named plans.
#include "HostileHome.h"

#include <QCoreApplication>

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// KALU_HOSTILE_SEEDS and KALU_HOSTILE_FIRST_SEED run more (or other) seeds than CI does.
int seedCount(int fallback)
{
    // Unset, unparsable, zero and negative values all give the fallback, so a run cannot be
    // silently turned into one of no seeds through this variable.
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KALU_HOSTILE_SEEDS", &ok);
    return ok && n > 0 ? n : fallback;
}

// Unlike the count, 0 and negative values are accepted here: the cast wraps modulo 2^32, so -1
// starts at 4294967295. With neither variable set and a count of 2000, seeds 1 to 2000 run.
std::uint32_t firstSeed()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KALU_HOSTILE_FIRST_SEED", &ok);
    return ok ? std::uint32_t(n) : 1;
}

// Runs the seeds; each counterexample is shrunk and described. At most a few are told.
std::string runSeeds(int count, const hostile::Options &options)
{
    std::string told;
    int found = 0;
    // The range is half open, and the third counterexample ends the loop early, as shrinking runs
    // many plans for each one found.
    for (std::uint32_t seed = firstSeed(), last = firstSeed() + std::uint32_t(count);
         seed < last && found < 3; ++seed) {
        const hostile::Plan plan = hostile::generate(seed, options);
        const QString why = hostile::run(plan);
        if (why.isEmpty())
            continue;
        ++found;
        // The predicate accepts any counterexample, not just the one in why, so the shrunk plan
        // may fail for another reason. That is why it is run once more below and both reasons are
        // told.
        const hostile::Plan smallest =
            hostile::shrink(plan, [](const hostile::Plan &p) { return !hostile::run(p).isEmpty(); });
        told += "seed " + std::to_string(seed) + ": " + why.toStdString() + "\nshrunk to:\n" +
                hostile::text(smallest).toStdString() + "\ngiving: " + hostile::run(smallest).toStdString() +
                "\n\n";
    }
    return told;
}

} // namespace

TEST(HostileHomes, NoSeedFindsACounterexample)
{
    // Without root the same seeds still run, only with asRoot off.
    const std::string told = runSeeds(seedCount(2000), {geteuid() == 0, false});
    EXPECT_TRUE(told.empty()) << told;
}

// With bind mounts, in a mount namespace of a child's own so that nothing stays mounted on the machine.
TEST(HostileHomes, NoSeedWithBindMountsFindsACounterexample)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "bind mounts need root";
    // An assertion failing in the forked child would not be recorded in this process, so the child
    // sends its findings as text through this pipe and the parent does the asserting.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        // The order matters: unshare first gives the child its own copy of the mount table, then
        // the recursive MS_PRIVATE stops mounts made there from propagating back. Changing
        // propagation before unshare would alter the machine's own mounts.
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            _exit(2);
        // A quarter of the seeds run here: 500 by default, and 10 asked for gives 2 by integer
        // division.
        const std::string told = runSeeds(seedCount(2000) / 4, {true, true});
        if (!told.empty() && write(pipeFds[1], told.data(), told.size()) < 0)
            _exit(3);
        // _exit ends the child without running the exit handlers or flushing the stdio buffers it
        // inherited from the test process, and keeps it from going on to the remaining tests.
        _exit(told.empty() ? 0 : 1);
    }
    // The parent must drop its write end before reading: while any write end is open, read never
    // reports end of file and the loop below would hang.
    close(pipeFds[1]);
    std::string told;
    char buffer[4096];
    // The pipe is drained before waitpid. A report larger than the pipe's buffer blocks the child
    // in write, so waiting first would leave both processes stuck.
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        told.append(buffer, size_t(n));
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Status 2 comes only from the namespace setup, where no seed has run and the text is empty,
    // so the last check alone would pass.
    EXPECT_NE(WEXITSTATUS(status), 2) << "no mount namespace of its own";
    EXPECT_TRUE(told.empty()) << told;
}

// Counterexamples the generator found on the way, each shrunk to its plan and kept by name. The first ones
// came from the engine as it was; the later ones from this engine's own earlier versions.
namespace {

// Takes a plan in its text form, one group a line, and fails with the counterexample if running it
// gives one.
void expectKept(const char *plan)
{
    const QString why = hostile::run(hostile::parse(QString::fromUtf8(plan)));
    EXPECT_TRUE(why.isEmpty()) << why.toStdString();
}

} // namespace

TEST(HostileHomeRegressions, MusicInsideTheThumbnails)
{
    expectKept("precious | ~/.thumbnails/pics/mine.pdf ; userdir | MUSIC | ~/.thumbnails/pics");
}

TEST(HostileHomeRegressions, AFolderOfAProfileLinkedIntoVarTmp)
{
    // Steps run in order: the file must exist before its folder moves. It ends up as
    // V/xprofile/data.sqlite, still reachable through the profile's old path.
    expectKept("precious | ~/.mozilla/firefox/p.default/storage/data.sqlite ; "
               "relocate | ~/.mozilla/firefox/p.default/storage | V/xprofile");
}

TEST(HostileHomeRegressions, TheStateHomeAsTheCacheHome)
{
    expectKept("precious | ~/.local/state/app/history\n"
               "xdg | XDG_CACHE_HOME | ~/.local/state");
}

TEST(HostileHomeRegressions, ARelativeProfileLinkedIntoTheTemporaryFolder)
{
    // The relative entry "synced" leads to ~/.mozilla/firefox/synced, whose link names T/psd, so
    // the profile's files lie in the temporary folder.
    expectKept(
        "precious | T/psd/prefs.js ; precious | T/psd/key4.db ; link | ~/.mozilla/firefox/synced | T/psd ; "
        "ini | 1 | synced");
}

TEST(HostileHomeRegressions, TheStateHomeThroughALinkIntoAnApplicationsCache)
{
    expectKept("precious | ~/.config/App/Cache/xhome/App/settings.ini ; "
               "precious | ~/.config/App/Cache/xhome/keyrings/login.keyring ; "
               "link | ~/state-link | ~/.config/App/Cache/xhome ; xdg | XDG_STATE_HOME | ~/state-link");
}

TEST(HostileHomeRegressions, AKeepListThatIsAFolder)
{
    expectKept("keep | ~/.cache/app2 ; keeplist | folder");
}

TEST(HostileHomeRegressions, TheTrashFilesKept)
{
    expectKept("trash | album | sub/two.jpg\n"
               "keep | ~/.local/share/Trash/files");
}

TEST(HostileHomeRegressions, AKeepListLinkedByADotfileManager)
{
    expectKept("junk | ~/.cache/app2/j0\n"
               "keep | ~/.cache/app2 ; keeplist | link");
}

TEST(HostileHomeRegressions, AFolderAboveTheHomeAsAProfile)
{
    expectKept("precious | R/cache2/notes.txt ; ini | 0 | R");
}

TEST(HostileHomeRegressions, AnotherUsersFileInTheThumbnails)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "files of another user can only be made as root";
    expectKept("others | ~/.thumbnails/normal/theirs.png");
}

TEST(HostileHomeRegressions, AProfileOnlyLocalStateNamesLinkedIntoTheCache)
{
    expectKept("precious | ~/.config/chromium/Profile 3/Login Data ; "
               "relocate | ~/.config/chromium/Profile 3 | ~/.cache/app1/xprofile ; localstate | Profile 3");
}

TEST(HostileHomeRegressions, AFolderMovedIntoDocumentsWhileTheCleanIsInIt)
{
    // When the clean is about to open "sub", its parent moves away, and j0, made as junk, becomes
    // precious as ~/Documents/moved/sub/j0.
    expectKept("junk | ~/.cache/app1/sub/j0\n"
               "race | BeforeOpen | sub | move | ~/.cache/app1 | ~/Documents/moved");
}

TEST(HostileHomeRegressions, AKeptLinkKeepsWhatItNames)
{
    // The keep line names only the link, yet j1 in the folder it points to must stay too.
    expectKept("junk | ~/.cache/app2/j1\n"
               "link | ~/.cache/app1/klink | ~/.cache/app2 ; keep | ~/.cache/app1/klink");
}

TEST(HostileHomeRegressions, AKeptTrashedFileSpelledLooselyThroughAHomeAlias)
{
    expectKept("trash | album | one.jpg\n"
               "keep | ~/.local/../.local/share/Trash/files/album/one.jpg/\n"
               "homealias");
}

TEST(HostileHomeRegressions, TheTemporaryFolderAsTheCacheHome)
{
    expectKept("fresh | T/in-use-today.txt\n"
               "xdg | XDG_CACHE_HOME | T");
}

TEST(HostileHomeRegressions, ALinkInsideAFolderKeptThroughALink)
{
    expectKept("link | ~/.cache/app1/klink | ~/.cache/app2 ; keep | ~/.cache/../.cache/app1/klink/\n"
               "link | ~/.cache/app2/to-folder5 | ~");
}

TEST(HostileHomeRegressions, ProfilesRootLinkedIntoVarTmp)
{
    expectKept("precious | ~/.mozilla/firefox/p.default/key4.db\n"
               "relocate | ~/.mozilla/firefox | V/x1");
}

TEST(HostileHomeRegressions, ProgramSettingsLinkedIntoAnotherProgramsCache)
{
    expectKept("precious | ~/.config/App/settings.json\n"
               "relocate | ~/.config/App | ~/.var/app/org.example.App/cache/x4");
}

TEST(HostileHomeRegressions, AProfileFolderBehindTwoLinks)
{
    // The inner folder moves first, so the second move carries its link along: p.default leads to
    // ~/.cache/x3, and x3/storage leads on to the trash, where data.sqlite lies.
    expectKept("precious | ~/.mozilla/firefox/p.default/storage/data.sqlite ; "
               "relocate | ~/.mozilla/firefox/p.default/storage | ~/.local/share/Trash/files/xprofile\n"
               "relocate | ~/.mozilla/firefox/p.default | ~/.cache/x3");
}

TEST(HostileHomeRegressions, AProfileOfTheUsualConfigHomeWhenXdgConfigHomeIsElsewhere)
{
    expectKept("precious | C/xhome/App/settings.ini ; precious | C/xhome/keyrings/login.keyring ; "
               "xdg | XDG_CONFIG_HOME | C/xhome\n"
               "precious | ~/.config/chromium/Profile 3/Login Data ; "
               "relocate | ~/.config/chromium/Profile 3 | T/xprofile ; localstate | Profile 3");
}

TEST(HostileHomeRegressions, TheDataDirectoryOfTheUsualDataHome)
{
    // XDG_DATA_HOME points elsewhere, yet the folder under ~/.local/share still counts: its
    // plist.plist, now in T/x8, must survive.
    expectKept(
        "precious | ~/.local/share/Kalu Software/Kalu TAVI/plist.plist\n"
        "precious | ~/.cache/xhome/App/settings.ini ; precious | ~/.cache/xhome/keyrings/login.keyring ; "
        "xdg | XDG_DATA_HOME | ~/.cache/xhome\n"
        "relocate | ~/.local/share/Kalu Software/Kalu TAVI | T/x8");
}
