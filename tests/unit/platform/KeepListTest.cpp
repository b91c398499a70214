// SPDX-License-Identifier: GPL-3.0-or-later
// The keep-list as the engine reads it and the Settings page edits it.
#include "platform/KeepList.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace platform;

// parse sorts the lines into usable paths and refused lines. Comments and empty lines land in
// neither, but they still count when lines are numbered.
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
    // Blanks around a line are cut, and "~" or "~/" is replaced by the given home.
    // "/data/photos/../photos" cleans to a path already listed, so it adds nothing and is not
    // refused either.
    EXPECT_EQ(list.paths, QStringList({"/data/photos", "/home/ann/.cache/thumbnails-i-want", "/home/ann"}));
    ASSERT_EQ(list.refused.size(), 2);
    // Numbering starts at 1 and includes the comment and the empty line, so it matches what an
    // editor shows.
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
    // A new path goes to the end and is written with "~/" when it lies under the home folder. The
    // line that parse would refuse stays as it is.
    QByteArray edited = keeplist::withPath(file, "/home/ann/Projects/keep", "/home/ann");
    EXPECT_EQ(edited, "# mine\n/data/photos\nnot a path\n~/Projects/keep\n");
    EXPECT_EQ(keeplist::withPath(edited, "/data/photos", "/home/ann"), edited); // already there

    edited = keeplist::withoutPath(edited, "/data/photos", "/home/ann");
    EXPECT_EQ(edited, "# mine\nnot a path\n~/Projects/keep\n");
    // The path is given in full while the file says "~/Projects/keep", so lines are matched by the
    // path they resolve to and not by their text.
    edited = keeplist::withoutPath(edited, "/home/ann/Projects/keep", "/home/ann");
    EXPECT_EQ(edited, "# mine\nnot a path\n");
    // A path outside the home folder is written in full, with its line break, even into an empty
    // file.
    EXPECT_EQ(keeplist::withPath(QByteArray(), "/x", "/home/ann"), "/x\n");
}

TEST(KeepList, SiteLinesKeepDomainsInTheirAsciiForm)
{
    const QByteArray file = "site:example.com\n"
                            "SITE: Sub.Example.COM. \n"
                            "site:.github.com\n"
                            "site:bücher.de\n"
                            "site:xn--bcher-kva.de\n"
                            "site:192.168.1.10\n"
                            "site:localhost\n"
                            "/data/photos\n"
                            "site:example.com\n";
    const keeplist::List list = keeplist::parse(file, "/home/ann");
    // Letter case, a blank after the colon, and a dot at either end fall away. "bücher.de" and its
    // xn-- form are one name, and the repeated example.com is dropped, so eight site lines give
    // six names.
    EXPECT_EQ(list.sites, QStringList({"example.com", "sub.example.com", "github.com", "xn--bcher-kva.de",
                                       "192.168.1.10", "localhost"}));
    EXPECT_EQ(list.paths, QStringList({"/data/photos"}));
    EXPECT_TRUE(list.refused.isEmpty());
}

TEST(KeepList, SiteLinesThatNameNoDomainAreRefused)
{
    // The samples cover wildcards, pieces of a URL, IPv6 addresses, malformed labels and broken
    // numeric addresses. In the last group 10.0.0 has three parts, 256 does not fit a byte, and
    // 010 has a leading zero that some readers take as octal 8.
    const char *const refused[] = {
        "site:",
        "site:*.example.com",
        "site:exa*mple.com",
        "site:https://example.com",
        "site:example.com/login",
        "site:user@example.com",
        "site:example.com:8080",
        "site:[::1]",
        "site:fe80::1",
        "site:exa mple.com",
        "site:under_score.com",
        "site:-leading.com",
        "site:trailing-.com",
        "site:a..b",
        "site:10.0.0",
        "site:256.1.1.1",
        "site:010.1.1.1",
    };
    for (const char *line : refused) {
        SCOPED_TRACE(line);
        const keeplist::List list = keeplist::parse(QByteArray(line) + "\n", "/home/ann");
        EXPECT_TRUE(list.sites.isEmpty());
        ASSERT_EQ(list.refused.size(), 1);
        // The refused text is the whole line with its "site:" prefix, not just the part behind it.
        EXPECT_EQ(list.refused[0].text, QString::fromUtf8(line));
        EXPECT_FALSE(list.refused[0].reason.isEmpty());
    }
    // A label of 64 letters, a name of more than 253.
    EXPECT_TRUE(keeplist::siteFromText(QString(64, 'a') + ".com").isEmpty());
    // Five labels of 60 letters with their dots make 305 characters, and "com" brings the name to
    // 308. Each label is short enough, so just the total length can refuse it. The next check sits
    // on the label limit of 63.
    EXPECT_TRUE(keeplist::siteFromText((QString(60, 'a') + '.').repeated(5) + "com").isEmpty());
    EXPECT_EQ(keeplist::siteFromText(QString(63, 'a') + ".com"), QString(63, 'a') + ".com");
}

TEST(KeepList, ARefusedSiteLineMakesTheListUnusable)
{
    keeplist::File file;
    // The first line is good, but one refused site line is enough for unusable() to return a
    // message, which names the line to correct.
    file.list = keeplist::parse("site:example.com\nsite:*.example.org\n", "/home/ann");
    EXPECT_TRUE(file.unusable().contains("line 2"));
}

TEST(KeepList, EditingSitesKeepsEveryOtherLine)
{
    const QByteArray file = "# mine\n/data/photos\nsite:example.com\n";
    QByteArray edited = keeplist::withSite(file, "github.com");
    EXPECT_EQ(edited, "# mine\n/data/photos\nsite:example.com\nsite:github.com\n");
    // Adding a site that is already listed returns the same bytes.
    EXPECT_EQ(keeplist::withSite(edited, "example.com"), edited);
    edited = keeplist::withoutSite(edited, "example.com");
    EXPECT_EQ(edited, "# mine\n/data/photos\nsite:github.com\n");
    // A line written another way that names the same site goes too.
    EXPECT_EQ(keeplist::withoutSite("SITE:GitHub.com.\n/x\n", "github.com"), "/x\n");
    // "/x" is removed from among the paths, and the site line before it must survive.
    EXPECT_EQ(keeplist::withoutPath("site:github.com\n/x\n", "/x", "/home/ann"), "site:github.com\n");
}
