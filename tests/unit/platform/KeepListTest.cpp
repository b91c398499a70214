// SPDX-License-Identifier: GPL-3.0-or-later
// The keep-list as the engine reads it and the Settings page edits it.
#include "platform/KeepList.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace platform;

TEST(KeepList, ReadsAbsoluteAndHomePathsAndReportsTheRest)
{
    const QByteArray file = "# kept by hand\n"
                            "\n"
                            "/data/photos\n"
                            "  ~/.cache/thumbnails-i-want  \n"
                            "relative/path\n"
                            "~user/elsewhere\n"
                            "/data/photos/../photos\n"
                            "~\n";
    const keeplist::List list = keeplist::parse(file, "/home/ann");
    EXPECT_EQ(list.paths, QStringList({"/data/photos", "/home/ann/.cache/thumbnails-i-want", "/home/ann"}));
    ASSERT_EQ(list.refused.size(), 2);
    EXPECT_EQ(list.refused[0].line, 5);
    EXPECT_EQ(list.refused[0].text, "relative/path");
    EXPECT_EQ(list.refused[1].line, 6); // "~user" is no path of this user's home
    EXPECT_FALSE(list.refused[1].reason.isEmpty());

    EXPECT_EQ(keeplist::parse("~/x\n", QString()).refused.size(), 1); // no home to put in
    EXPECT_TRUE(keeplist::parse(QByteArray(), "/home/ann").paths.isEmpty());
}

TEST(KeepList, ANameThatIsNotValidTextIsRefusedNotMisread)
{
    // Read as text it would become "/data/caf\uFFFD", another name; refusing it is the safe reading.
    const keeplist::List list = keeplist::parse("/data/caf\xe9\n/data/ok\n", "/home/ann");
    EXPECT_EQ(list.paths, QStringList({"/data/ok"}));
    ASSERT_EQ(list.refused.size(), 1);
    EXPECT_EQ(list.refused[0].line, 1);
}

TEST(KeepList, EditingKeepsEveryOtherLine)
{
    const QByteArray file = "# mine\n/data/photos\nnot a path\n";
    QByteArray edited = keeplist::withPath(file, "/home/ann/Projects/keep", "/home/ann");
    EXPECT_EQ(edited, "# mine\n/data/photos\nnot a path\n~/Projects/keep\n");
    EXPECT_EQ(keeplist::withPath(edited, "/data/photos", "/home/ann"), edited); // already there

    edited = keeplist::withoutPath(edited, "/data/photos", "/home/ann");
    EXPECT_EQ(edited, "# mine\nnot a path\n~/Projects/keep\n");
    edited = keeplist::withoutPath(edited, "/home/ann/Projects/keep", "/home/ann");
    EXPECT_EQ(edited, "# mine\nnot a path\n");
    EXPECT_EQ(keeplist::withPath(QByteArray(), "/x", "/home/ann"), "/x\n");
}
