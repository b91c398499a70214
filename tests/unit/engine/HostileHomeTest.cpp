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
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KALU_HOSTILE_SEEDS", &ok);
    return ok && n > 0 ? n : fallback;
}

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
    for (std::uint32_t seed = firstSeed(), last = firstSeed() + std::uint32_t(count);
         seed < last && found < 3; ++seed) {
        const hostile::Plan plan = hostile::generate(seed, options);
        const QString why = hostile::run(plan);
        if (why.isEmpty())
            continue;
        ++found;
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
    const std::string told = runSeeds(seedCount(2000), {geteuid() == 0, false});
    EXPECT_TRUE(told.empty()) << told;
}

// With bind mounts, in a mount namespace of a child's own so that nothing stays mounted on the machine.
TEST(HostileHomes, NoSeedWithBindMountsFindsACounterexample)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "bind mounts need root";
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            _exit(2);
        const std::string told = runSeeds(seedCount(2000) / 4, {true, true});
        if (!told.empty() && write(pipeFds[1], told.data(), told.size()) < 0)
            _exit(3);
        _exit(told.empty() ? 0 : 1);
    }
    close(pipeFds[1]);
    std::string told;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        told.append(buffer, size_t(n));
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 2) << "no mount namespace of its own";
    EXPECT_TRUE(told.empty()) << told;
}
