// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and rewriting files that may not be what they claim.
#include "StoreFixtures.h"

#include "engine/core/SafeFile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace engine;

namespace {

// Runs safefile::read and safefile::replace on real files, links, pipes and folders made in a
// temporary home. Reads are table driven: a ReadCase puts something at one path, and one
// parameterised test compares the status, refusal and bytes with that row. The replace tests go
// through a descriptor of the open folder: they stat a name first and pass that stat to replace,
// which must refuse if the name has changed since.
struct ReadCase
{
    // Ends up in the generated test name, so it must be unique in the table and hold only
    // characters GoogleTest accepts there.
    const char *name;
    // Puts something at path.
    void (*make)(const TempHome &home, const QString &path);
    safefile::Options options;
    safefile::Status status;
    safefile::Refusal refusal;
};

// GoogleTest finds this by argument lookup; without it a failing row would be printed as raw
// bytes.
void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name;
}

// Writes the file a link will point at. Its text differs from "contents" and "new", so a link that
// was wrongly followed shows up in the bytes.
QString outside(const TempHome &home)
{
    return home.write(home.root() + "/outside/file", "outside");
}

safefile::Options singleLink()
{
    safefile::Options o;
    o.singleLink = true;
    return o;
}

// The limit is inclusive: "contents" is 8 bytes, so capped(7) refuses it and capped(8) reads it.
safefile::Options capped(qint64 bytes)
{
    safefile::Options o;
    o.maxSize = bytes;
    return o;
}

class SafeRead : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(SafeRead, TakesOnlyARegularFileAtTheNameItself)
{
    const ReadCase &c = GetParam();
    TempHome home;
    const QString path = home.root() + "/store";
    c.make(home, path);
    const safefile::ReadResult r = safefile::read(path, c.options);
    EXPECT_EQ(r.status, c.status) << r.reason.toStdString();
    EXPECT_EQ(r.refusal, c.refusal);
    // The bytes count only for Ok. Missing is held to its status and refusal alone, as no reason
    // is required for it.
    if (c.status == safefile::Status::Ok) {
        EXPECT_EQ(r.bytes, "contents");
    }
    if (c.status == safefile::Status::Refused) {
        EXPECT_FALSE(r.reason.isEmpty());
        EXPECT_TRUE(r.bytes.isEmpty());
    }
}

// LinkToDevZero and Fifo also guard against hanging: /dev/zero never ends, and a plain open of a
// pipe for reading waits for a writer. The two hard link rows differ only in singleLink, which
// shows that a second name matters only when the caller asks.
INSTANTIATE_TEST_SUITE_P(
    Files, SafeRead,
    ::testing::Values(
        ReadCase{"Regular",
                 [](const TempHome &h, const QString &p) { h.write(p, "contents"); },
                 {},
                 safefile::Status::Ok,
                 safefile::Refusal::None},
        ReadCase{"Missing",
                 [](const TempHome &, const QString &) {},
                 {},
                 safefile::Status::Missing,
                 safefile::Refusal::None},
        ReadCase{"LinkToAFile",
                 [](const TempHome &h, const QString &p) { fixtures::symlink(outside(h), p); },
                 {},
                 safefile::Status::Refused,
                 safefile::Refusal::Link},
        ReadCase{"DanglingLink",
                 [](const TempHome &h, const QString &p) { fixtures::symlink(h.root() + "/nothing", p); },
                 {},
                 safefile::Status::Refused,
                 safefile::Refusal::Link},
        ReadCase{"LinkToDevZero",
                 [](const TempHome &, const QString &p) { fixtures::symlink("/dev/zero", p); },
                 {},
                 safefile::Status::Refused,
                 safefile::Refusal::Link},
        ReadCase{"Fifo",
                 [](const TempHome &, const QString &p) { mkfifo(QFile::encodeName(p).constData(), 0600); },
                 {},
                 safefile::Status::Refused,
                 safefile::Refusal::NotRegular},
        ReadCase{"Folder",
                 [](const TempHome &h, const QString &p) { h.mkdir(p); },
                 {},
                 safefile::Status::Refused,
                 safefile::Refusal::NotRegular},
        ReadCase{"HardLinkedToRewrite",
                 [](const TempHome &h, const QString &p) {
                     h.write(p, "contents");
                     // Gives the same inode a second name, so its link count becomes 2 while the
                     // path still looks like a regular file.
                     link(QFile::encodeName(p).constData(),
                          QFile::encodeName(h.root() + "/other").constData());
                 },
                 singleLink(), safefile::Status::Refused, safefile::Refusal::MultiplyLinked},
        ReadCase{"HardLinkedToRead",
                 [](const TempHome &h, const QString &p) {
                     h.write(p, "contents");
                     link(QFile::encodeName(p).constData(),
                          QFile::encodeName(h.root() + "/other").constData());
                 },
                 {},
                 safefile::Status::Ok,
                 safefile::Refusal::None},
        ReadCase{"OverTheCap", [](const TempHome &h, const QString &p) { h.write(p, "contents"); }, capped(7),
                 safefile::Status::Refused, safefile::Refusal::TooLarge},
        ReadCase{"AtTheCap", [](const TempHome &h, const QString &p) { h.write(p, "contents"); }, capped(8),
                 safefile::Status::Ok, safefile::Refusal::None}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SafeRead, NamesTheTargetOfALink)
{
    TempHome home;
    const QString path = home.root() + "/store";
    fixtures::symlink("/dev/zero", path);
    EXPECT_EQ(safefile::read(path).reason, "is a symbolic link to /dev/zero");
}

// Members are initialised in the order declared, and each needs the one before: dir comes from
// home, and fd opens dir. The destructor closes fd before home is destroyed.
struct Replaced
{
    TempHome home;
    QString dir = home.root();
    int fd = open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ~Replaced() { close(fd); }

    // Describes the name itself, so a link is reported as a link even when it dangles. Any failure
    // gives nullopt, which the tests pass on as "nothing was there".
    std::optional<struct stat> status(const char *name) const
    {
        struct stat st;
        if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return std::nullopt;
        return st;
    }
    QString path(const char *name) const { return dir + "/" + name; }
};

TEST(SafeReplace, ReplacesALinkItselfAndLeavesItsTargetAlone)
{
    // Each pass gets a fresh home, so the second does not find the file left by the first.
    for (const bool dangling : {false, true}) {
        Replaced r;
        const QString target = dangling ? r.home.root() + "/nothing" : outside(r.home);
        fixtures::symlink(target, r.path("store"));
        QString error;
        ASSERT_TRUE(safefile::replace(r.fd, "store", "new", r.status("store"), &error))
            << error.toStdString();
        const auto now = r.status("store");
        ASSERT_TRUE(now);
        EXPECT_TRUE(S_ISREG(now->st_mode));
        // Linux reports mode 0777 for a link, so 0644 shows that the link's own mode was not
        // copied.
        EXPECT_EQ(now->st_mode & 07777, 0644u);
        EXPECT_EQ(fixtures::readAll(r.path("store")), "new");
        // A dangling target must still be absent: writing through the link would have created it.
        EXPECT_EQ(QFile::exists(target), !dangling);
        if (!dangling) {
            EXPECT_EQ(fixtures::readAll(target), "outside");
        }
    }
}

TEST(SafeReplace, KeepsTheOwnerAndModeOfTheFileItReplaces)
{
    Replaced r;
    r.home.write(r.path("list"), "old");
    // Differs from the 0644 a replaced link ends up with, so the check below can only pass if the
    // mode was carried over.
    chmod(QFile::encodeName(r.path("list")).constData(), 0640);
    const bool root = geteuid() == 0;
    // Running as root (the case that matters) the file is handed to another user first.
    if (root) {
        // Numeric ids need no matching account. Without root this step is skipped, and the owner
        // checks only show that the user stayed the same.
        ASSERT_EQ(lchown(QFile::encodeName(r.path("list")).constData(), 4321, 4322), 0);
    }
    // Taken after the mode and owner are set, so it describes the file as replace will find it.
    const auto before = r.status("list");
    QString error;
    ASSERT_TRUE(safefile::replace(r.fd, "list", "new", before, &error)) << error.toStdString();
    const auto after = r.status("list");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->st_mode & 07777, 0640u);
    EXPECT_EQ(after->st_uid, before->st_uid);
    EXPECT_EQ(after->st_gid, before->st_gid);
    EXPECT_NE(after->st_ino, before->st_ino) << "a new file, renamed over the old one";
    EXPECT_EQ(fixtures::readAll(r.path("list")), "new");
}

TEST(SafeReplace, RefusesWhenTheNameChangedSinceItWasRead)
{
    Replaced r;
    r.home.write(r.path("list"), "old");
    const auto before = r.status("list");
    // Grows the file from 3 to 10 bytes, so the stat taken before differs in size even if the
    // timestamps are too coarse to tell.
    r.home.write(r.path("list"), "newer text");
    r.home.write(r.path("appeared"), "someone else's");
    QString error;
    EXPECT_FALSE(safefile::replace(r.fd, "list", "mine", before, &error));
    EXPECT_FALSE(error.isEmpty());
    // The other kind of change: nullopt says the name was free, but a file is there by now.
    EXPECT_FALSE(safefile::replace(r.fd, "appeared", "mine", std::nullopt, &error));
    EXPECT_EQ(fixtures::readAll(r.path("list")), "newer text");
    EXPECT_EQ(fixtures::readAll(r.path("appeared")), "someone else's");
    // Nothing is left behind by the refusals.
    EXPECT_EQ(QDir(r.dir).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

} // namespace
