// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TempHome.h"

#include "platform/DesktopEntry.h"
#include "platform/LaunchAgents.h"
#include "platform/LoginItems.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace platform;

// Quoting a program path and reading it back must be inverse steps. The samples carry the
// characters that an Exec line treats specially: a blank, a double quote, a dollar, a backslash
// and a percent sign, besides one plain path.
TEST(DesktopEntry, ExecQuotingRoundTrips)
{
    for (const QString &program :
         {QStringLiteral("/opt/suite/Kalu TAVI.app/Contents/MacOS/Kalu TAVI"), QStringLiteral("/plain/path"),
          QStringLiteral("/odd/\"quote\" $dollar \\slash"), QStringLiteral("/opt/100%/tavi"),
          QStringLiteral("/opt/50% off/%U tavi")}) {
        // The appended %U is a field code, but a %U inside the path is plain text. So "/opt/50%
        // off/%U tavi" must come back whole and without the code added here.
        const QString exec = DesktopEntry::quoteExecArgument(program) + " %U";
        EXPECT_EQ(DesktopEntry::programOfExec(exec), program) << exec.toStdString();
    }
    // Quotes group "/x y/z" into one argument and are then dropped. %f leaves no empty argument
    // behind, so five words become four.
    EXPECT_EQ(DesktopEntry::splitExec("env A=1 \"/x y/z\" --flag %f"),
              (QStringList{"env", "A=1", "/x y/z", "--flag"}));
    // Field codes vanish wherever they stand; "%%" is a percent sign.
    EXPECT_EQ(DesktopEntry::splitExec("tool --open=%u %i %c --ratio 100%% %k %F"),
              (QStringList{"tool", "--open=", "--ratio", "100%"}));
}

TEST(DesktopEntry, StringEscapesRoundTrip)
{
    // Both directions are compared with a form written out by hand, so matching mistakes in the
    // two functions cannot cancel out. Blanks become \s just at the ends, and a percent sign
    // passes unchanged at this level.
    const struct
    {
        QString plain, escaped;
    } cases[] = {
        {"/opt/Kalu TAVI.app/Kalu TAVI", "/opt/Kalu TAVI.app/Kalu TAVI"},
        {"/odd\\slash/100%", "/odd\\\\slash/100%"},
        {" blank at both ends ", "\\sblank at both ends\\s"},
        {"line\nbreak\ttab\rreturn", "line\\nbreak\\ttab\\rreturn"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DesktopEntry::escapeString(c.plain), c.escaped) << c.plain.toStdString();
        EXPECT_EQ(DesktopEntry::unescapeString(c.escaped), c.plain) << c.escaped.toStdString();
    }
}

// A session starts an autostart entry only while its TryExec program exists: after a purge or a deleted
// build tree, the entries of a program that is gone start nothing.
TEST(DesktopEntry, EveryAutostartEntryNamesItsProgramInTryExec)
{
    TempHome home;
    // The folder name holds a backslash, blanks and a percent sign, so a writer that skips the
    // escaping or the quoting gives back a different path below.
    const QString suite = home.home() + "/odd \\ 100% suite/Kalu TAVI.app/Contents/MacOS/";
    const QString window = suite + "Kalu TAVI";
    const QString helper = suite + "Kalu TAVI Schedule Helper.app/Contents/MacOS/Kalu TAVI Schedule Helper";
    const QString agent = suite + "OnlineCommunication.app/Contents/MacOS/OnlineCommunication";
    auto list = LoginItems::open();
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->insertLast("Kalu TAVI", window, "Kalu TAVI"));
    ASSERT_TRUE(launchagents::write("com.KaluTAVI.kaluTAVISchedulerHelper", helper));
    ASSERT_TRUE(launchagents::write("com.KaluTAVI.kaluTAVIOnlineCommunication", agent));

    // The login item is looked up by its name and the two agents by their labels, all in the same
    // autostart folder.
    const QString autostart = home.configHome() + "/autostart/";
    const std::pair<QString, QString> entries[] = {
        {"Kalu TAVI.desktop", window},
        {"com.KaluTAVI.kaluTAVISchedulerHelper.desktop", helper},
        {"com.KaluTAVI.kaluTAVIOnlineCommunication.desktop", agent}};
    for (const auto &[file, program] : entries) {
        const auto entry = DesktopEntry::read(autostart + file);
        ASSERT_TRUE(entry) << file.toStdString();
        // value() hands out text that is still escaped. TryExec is a bare path, so unescaping is
        // enough; Exec goes in raw, because programOfExec undoes the quoting itself.
        EXPECT_EQ(DesktopEntry::unescapeString(entry->value("TryExec")), program) << file.toStdString();
        EXPECT_EQ(DesktopEntry::programOfExec(entry->value("Exec")), program) << file.toStdString();
    }
}

TEST(DesktopEntry, EditingKeepsOtherLinesUntouched)
{
    TempHome home;
    // Exec stands in two groups here, so an edit that reaches the wrong one shows up below.
    const QString path = home.write("e.desktop", "# keep me\n[Desktop Entry]\nName=A, B \"c\"\nName[de]=Ä\n"
                                                 "Exec=a\n\n[Desktop Action x]\nExec=b\n");
    auto entry = DesktopEntry::read(path);
    ASSERT_TRUE(entry);
    entry->setValue("Exec", "changed");
    // Hidden is not in the file yet: this covers adding a key, the line before replacing one.
    entry->setValue("Hidden", "true");
    ASSERT_TRUE(entry->write(path));
    const auto again = DesktopEntry::read(path);
    EXPECT_EQ(again->value("Name"), "A, B \"c\"");
    EXPECT_EQ(again->value("Name[de]"), "Ä");
    EXPECT_EQ(again->value("Exec"), "changed");
    // Without a group argument, value and setValue work on [Desktop Entry]; the action's Exec must
    // still be "b".
    EXPECT_EQ(again->value("Exec", "Desktop Action x"), "b");
    EXPECT_TRUE(again->toText().startsWith("# keep me\n"));
    EXPECT_EQ(again->value("Hidden"), "true");
}

TEST(LaunchAgents, ExactlyThreeKeysAndAnAutostartEntryThatIsNoLoginItem)
{
    TempHome home;
    const QString program =
        "/suite/Kalu TAVI.app/Contents/MacOS/OnlineCommunication.app/Contents/MacOS/OnlineCommunication";
    ASSERT_TRUE(launchagents::write("com.KaluTAVI.kaluTAVIOnlineCommunication", program));
    EXPECT_EQ(launchagents::plistPath("com.KaluTAVI.kaluTAVIOnlineCommunication"),
              home.home() + "/.local/LaunchAgents/com.KaluTAVI.kaluTAVIOnlineCommunication.plist");
    const auto agent =
        plist::readDictionary(launchagents::plistPath("com.KaluTAVI.kaluTAVIOnlineCommunication"));
    ASSERT_TRUE(agent);
    // Comparing lists checks the order of the keys as well as their number.
    EXPECT_EQ(agent->keys(), (QStringList{"Label", "ProgramArguments", "RunAtLoad"}));
    EXPECT_EQ(agent->value("ProgramArguments").toList(), QVariantList{program});
    // The type is checked apart from the value, since a string "true" would also pass toBool().
    EXPECT_EQ(agent->value("RunAtLoad").userType(), QMetaType::Bool);
    EXPECT_TRUE(agent->value("RunAtLoad").toBool());

    const auto entry =
        DesktopEntry::read(home.configHome() + "/autostart/com.KaluTAVI.kaluTAVIOnlineCommunication.desktop");
    ASSERT_TRUE(entry);
    EXPECT_EQ(DesktopEntry::programOfExec(entry->value("Exec")), program);
    auto list = LoginItems::open();
    ASSERT_TRUE(list);
    // The agent's entry lies in the autostart folder, yet it must not turn up among the login
    // items.
    EXPECT_TRUE(list->snapshot().isEmpty());
}

TEST(LoginItems, BundleMatchIsByPathNotByPrefixText)
{
    EXPECT_TRUE(pathIsInsideBundle("/Apps/Kalu TAVI.app", "/Apps/Kalu TAVI.app"));
    // A slash at the end of the bundle path makes no difference.
    EXPECT_TRUE(pathIsInsideBundle("/Apps/Kalu TAVI.app/Contents/MacOS/Kalu TAVI", "/Apps/Kalu TAVI.app/"));
    // The bundle's path is a text prefix here, but the next character is "2" and not a separator.
    EXPECT_FALSE(pathIsInsideBundle("/Apps/Kalu TAVI.app2", "/Apps/Kalu TAVI.app"));
    EXPECT_FALSE(pathIsInsideBundle("/Apps/Kalu TAVI.app2/x", "/Apps/Kalu TAVI.app"));
    // An empty bundle path is a prefix of any text, so it has to be ruled out separately.
    EXPECT_FALSE(pathIsInsideBundle("/Apps/x", ""));
}
