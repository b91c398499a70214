// SPDX-License-Identifier: GPL-3.0-or-later
// Installed desktop applications, found in fixture folders ($XDG_DATA_HOME and $XDG_DATA_DIRS of the test's
// own) where desktop entries are looked up, and started as their Exec line says, never through a
// shell.
#include "support/TempHome.h"

#include "platform/DesktopApplications.h"
#include "platform/Workspace.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

using platform::DesktopApplications;

namespace {

// Builds a private set of applications folders for each test: `SetUp` points the lookup at them
// and creates a runnable `program`, `app` composes an entry's lines around it, and `entry` writes
// them to the chosen folder. GoogleTest makes a new fixture per test, so entries do not carry
// over. The tests write entries before constructing the `DesktopApplications` that has to find
// them.
class DesktopApplicationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A second system folder after the test's own, as a desktop lists several.
        qputenv("XDG_DATA_DIRS", (home.dataDirs() + ":" + home.root() + "/share2").toUtf8());
        program = home.write(home.root() + "/bin/tool", "#!/bin/sh\n");
        // The execute bit is added to the permissions already there, so the script stays readable
        // for `/bin/sh`.
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    }
    // Writes an entry into one of the applications folders: "user", "system" or "system2".
    void entry(const QString &where, const QString &file, const QString &lines)
    {
        // Any value other than "user" or "system" lands in share2. `dataDirs()` is used here as
        // one path, so it must name a single folder, not a colon-separated list.
        const QString folder = where == "user"     ? home.dataHome()
                               : where == "system" ? home.dataDirs()
                                                   : home.root() + "/share2";
        // The group header and the last newline are added here, so callers pass only the keys.
        // `file` may contain a subfolder, as in "kde/filelight.desktop".
        home.write(folder + "/applications/" + file, ("[Desktop Entry]\n" + lines + "\n").toUtf8());
    }
    QString app(const QString &name, const QString &extra = {}) const
    {
        // `extra` starts on a line of its own and may hold several keys separated by newlines.
        return "Type=Application\nName=" + name + "\nExec=" + program + " --start %U\n" + extra;
    }

    TempHome home;
    QString program;
};

} // namespace

TEST_F(DesktopApplicationsTest, FindsAnEntryByItsIdAndReadsWhatItStarts)
{
    entry("system", "org.example.Archiver.desktop",
          "Type=Application\nName=Archive Manager\nName[de]=Archivverwaltung\nExec=\"" + program +
              "\" \"two words\" --name=%c %f\nPath=/srv\nCategories=GTK;Utility;Archiving;\n");
    entry("system", "kde/filelight.desktop", app("Filelight"));
    const DesktopApplications installed;
    const auto archiver = installed.find("org.example.Archiver.desktop");
    ASSERT_TRUE(archiver);
    EXPECT_EQ(archiver->name, "Archive Manager");
    EXPECT_EQ(archiver->program, program);
    // The quoted words stay one argument without their quotes, `%c` is cut out of `--name=%c`, and
    // the lone `%f` leaves no empty argument behind.
    EXPECT_EQ(archiver->arguments, (QStringList{"two words", "--name="}));
    EXPECT_EQ(archiver->workingDirectory, "/srv");
    EXPECT_EQ(archiver->file, home.dataDirs() + "/applications/org.example.Archiver.desktop");
    // An entry in a subfolder has the folder in its id.
    EXPECT_TRUE(installed.find("kde-filelight.desktop"));
    EXPECT_FALSE(installed.find("filelight.desktop"));
    // The order matters: the user's folder comes first, then the system folders as listed in
    // `XDG_DATA_DIRS`.
    EXPECT_EQ(DesktopApplications::folders(),
              (QStringList{home.dataHome() + "/applications", home.dataDirs() + "/applications",
                           home.root() + "/share2/applications"}));
}

TEST_F(DesktopApplicationsTest, OnlyApplicationsThatCanStartHereCount)
{
    // The variable is a colon-separated list: `OnlyShowIn=GNOME;Unity;` matches through its second
    // name, while `OnlyShowIn=KDE;` matches neither.
    qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    const struct
    {
        const char *file;
        QString lines;
        bool found;
    } cases[] = {
        {"plain.desktop", app("Plain"), true},
        {"link.desktop", "Type=Link\nName=Site\nURL=https://www.kalusoftware.de/\n", false},
        {"hidden.desktop", app("Hidden", "Hidden=true"), false},
        {"terminal.desktop", app("Top", "Terminal=true"), false},
        {"notryexec.desktop", app("Gone", "TryExec=/no/such/program"), false},
        {"tryexec.desktop", app("There", "TryExec=" + program), true},
        {"tryexeconpath.desktop", app("Elsewhere", "TryExec=" + QFileInfo(program).fileName()),
         false}, // not on PATH
        {"noprogram.desktop", "Type=Application\nName=Broken\nExec=/no/such/program %f\n", false},
        {"noexec.desktop", "Type=Application\nName=Empty\n", false},
        {"gnome.desktop", app("Gnome only", "OnlyShowIn=GNOME;Unity;"), true},
        {"kde.desktop", app("KDE only", "OnlyShowIn=KDE;"), false},
        {"notgnome.desktop", app("Not GNOME", "NotShowIn=GNOME;"), false},
        {"nodisplay.desktop", app("Helper", "NoDisplay=true"), true}, // still started when asked by its id
    };
    for (const auto &c : cases)
        entry("system", c.file, c.lines);
    const DesktopApplications installed;
    for (const auto &c : cases)
        EXPECT_EQ(bool(installed.find(c.file)), c.found) << c.file;
    // The environment belongs to the whole process, so the desktop name must not reach later
    // tests. The `EXPECT` checks above do not return early, so this line still runs after a
    // mismatch.
    qunsetenv("XDG_CURRENT_DESKTOP");
}

TEST_F(DesktopApplicationsTest, TheFirstFolderOfAnIdWinsAlsoWhenItHidesIt)
{
    // Written first but in the later folder: precedence follows the folder order, not the order of
    // writing.
    entry("system2", "org.example.Monitor.desktop", app("System Monitor"));
    entry("system", "org.example.Monitor.desktop", app("Better Monitor"));
    EXPECT_EQ(DesktopApplications().find("org.example.Monitor.desktop")->name, "Better Monitor");
    // The user's own copy that says Hidden removes the application for that user.
    entry("user", "org.example.Monitor.desktop", app("System Monitor", "Hidden=true"));
    // The hidden copy claims the id, so the search does not fall back to either system copy.
    EXPECT_FALSE(DesktopApplications().find("org.example.Monitor.desktop"));
}

TEST_F(DesktopApplicationsTest, KnownIdsComeFirstThenCategories)
{
    entry("system", "a-task-list.desktop", app("Task List", "Categories=System;Monitor;"));
    entry("system", "b-hidden-monitor.desktop",
          app("Helper Monitor", "Categories=System;Monitor;\nNoDisplay=true"));
    entry("system", "c-monitor-only.desktop", app("Meter", "Categories=Monitor;"));
    entry("system", "z-known.desktop", app("Known Monitor", "Categories=Utility;"));
    const DesktopApplications installed;
    // One choice made of two categories: Task List and Helper Monitor carry both, Meter only
    // Monitor, Known Monitor neither.
    const QList<QStringList> monitors{{"System", "Monitor"}};
    // The missing id is passed over, and the known one wins although it has none of the wanted
    // categories.
    EXPECT_EQ(installed.findFirst({"missing.desktop", "z-known.desktop"}, monitors)->name, "Known Monitor");
    EXPECT_EQ(installed.findFirst({"missing.desktop"}, monitors)->name, "Task List");
    // Choices are tried in turn: no entry has Archiving, so Monitor decides.
    EXPECT_EQ(installed.findFirst({}, {{"Archiving"}, {"Monitor"}})->name, "Task List");
    EXPECT_FALSE(installed.findFirst({"missing.desktop"}));
    EXPECT_FALSE(installed.findFirst({}, {{"Archiving"}}));
}

TEST_F(DesktopApplicationsTest, AnApplicationStartsWithItsArgumentsAndNoShell)
{
    // The program writes the arguments it was given, one a line; a shell would have run the substitution.
    const QString said = home.root() + "/said.txt";
    // Appears only if something runs the `$(touch ...)` in the Exec line.
    const QString pwned = home.root() + "/pwned";
    // The output is written under a `.part` name and then renamed, so the wait below, which checks
    // only that the file exists, cannot catch it half written.
    const QString script =
        home.write(home.root() + "/bin/say", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " +
                                                 said.toUtf8() + ".part && mv " + said.toUtf8() + ".part " +
                                                 said.toUtf8() + "\n");
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    // The last argument is unescaped twice: the file holds `"quoted \\"mark\\""`, the entry's
    // string rules make that `"quoted \"mark\""`, and the Exec quoting rules leave `quoted
    // "mark"`.
    entry("system", "say.desktop",
          "Type=Application\nName=Say\nExec=" + script + " \"two words\" $(touch " + pwned +
              ") ;date `id` --file=%f %U \"quoted \\\\\"mark\\\\\"\"\n");
    const auto say = DesktopApplications().find("say.desktop");
    ASSERT_TRUE(say);
    platform::SessionWorkspace workspace;
    ASSERT_TRUE(workspace.launchDesktopApplication(*say));
    QDeadlineTimer deadline(10000);
    while (!QFileInfo::exists(said) && !deadline.hasExpired())
        QThread::msleep(20); // a process of its own: nothing here to advance
    QFile file(said);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Unquoted shell syntax is plain text split at spaces, so `$(touch` and the path with its `)`
    // arrive as two arguments.
    EXPECT_EQ(
        QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts),
        (QStringList{"two words", "$(touch", pwned + ")", ";date", "`id`", "--file=", "quoted \"mark\""}));
    EXPECT_FALSE(QFileInfo::exists(pwned));
}
