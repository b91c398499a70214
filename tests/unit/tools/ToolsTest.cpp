// SPDX-License-Identifier: GPL-3.0-or-later
// The tool tiles: a tool of the suite that is installed starts as it always did, one that is not opens the
// desktop's own program for its job where one is installed (fixture desktop entries), and otherwise its
// tiles are disabled and say why.
#include "navigation/Tools.h"
#include "window/Interface.h"
#include "window/Wiring.h"
#include "support/AppFixture.h"

#include "contract/Identifiers.h"
#include "platform/Bundle.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Installs made-up tools and desktop programs in the fixture's folders and checks what each tile
// then offers and starts. A tile prefers the suite's own bundle, then a desktop program for the
// same job, and is otherwise disabled with a note. That choice is made at launch and again when
// the application becomes active, so anything installed in between counts only after the second.
// Presses are read back from the fixture's workspace, which keeps bundle launches and desktop
// programs in separate lists.
class ToolsTest : public ::testing::Test
{
protected:
    // A tool bundle of the suite with a program that can run.
    void installTool(const QString &bundle)
    {
        const QString path = platform::bundle::innerPath(bundle, f.mainBundle());
        platform::Dictionary info;
        info.set("CFBundleExecutable", "tool");
        // The empty write yields the path inside the temporary home; the property list then
        // replaces the contents. CFBundleExecutable must match the name of the program written
        // below.
        ASSERT_TRUE(platform::plist::writeAtomically(f.home.write(path + "/Contents/Info.plist", {}), info));
        const QString program = f.home.write(path + "/Contents/MacOS/tool", "#!/bin/sh\n");
        // A newly written file is not executable, and the tool is meant to count as one that can
        // run, so the owner's permission is added to those it has.
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    }
    // A desktop program in the test's own $XDG_DATA_DIRS.
    void installProgram(const QString &id, const QString &name, const QString &categories = {})
    {
        // The file name under applications is the id by which known programs are recognised and by
        // which a launch is recorded.
        f.home.write(f.home.dataDirs() + "/applications/" + id,
                     ("[Desktop Entry]\nType=Application\nName=" + name +
                      "\nExec=/bin/true %U\nCategories=" + categories + "\n")
                         .toUtf8());
    }
    QAbstractButton *tile(const char *name) { return findNamed<QAbstractButton>(*f.interface, name); }

    AppFixture f;
};

} // namespace

TEST_F(ToolsTest, EachToolStartsItsBundleOrTheDesktopsProgramOrSaysWhyNot)
{
    installTool("Kalu Packer.app");                                    // Zip Archiver: part of the suite
    installProgram("org.gnome.baobab.desktop", "Disk Usage Analyzer"); // Folder Manager: a known program
    installProgram("htop-like.desktop", "Process Meter", "System;Monitor;"); // monitors: by their categories
    // Comes after the installs, because launch is when the tiles are first matched with what is
    // there.
    f.launch();

    // Several tiles can share one tool, and each is listed to show that all of them are updated.
    // Where bundle and program are both empty, the press must start nothing.
    const struct
    {
        const char *tile;
        bool enabled;
        QString note;            // tool tip and accessible description; empty: the layout's own
        QString bundle, program; // what a press starts
    } cases[] = {
        {"manageZipButton", true, {}, "Kalu Packer.app", {}},
        {"allToolsZipButton", true, {}, "Kalu Packer.app", {}},
        {"manageFolderManagerButton",
         true,
         "Opens Disk Usage Analyzer, the disk usage analyser of this computer",
         {},
         "org.gnome.baobab.desktop"},
        {"fileManagerFolderManagerButton",
         true,
         "Opens Disk Usage Analyzer, the disk usage analyser of this computer",
         {},
         "org.gnome.baobab.desktop"},
        {"optimizeSystemStatisticsButton",
         true,
         "Opens Process Meter, the system monitor of this computer",
         {},
         "htop-like.desktop"},
        {"optimizeMemoryButton",
         true,
         "Opens Process Meter, the system monitor of this computer",
         {},
         "htop-like.desktop"},
        {"manageRemoveDuplicatesButton",
         false,
         "Remove Duplicates is not installed, and no duplicate file finder was found on this computer",
         {},
         {}},
        {"allToolsRemoveDuplicatesButton",
         false,
         "Remove Duplicates is not installed, and no duplicate file finder was found on this computer",
         {},
         {}},
        {"enhanceFileEraserButton",
         false,
         "File Eraser is not installed, and no file shredder was found on this computer",
         {},
         {}},
        {"dataWipePrivacyCleanerButton",
         false,
         "Privacy Cleaner is not installed, and no privacy cleaner was found on this computer",
         {},
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tile);
        QAbstractButton *button = tile(c.tile);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->isEnabled(), c.enabled);
        // An empty note means the tile keeps its own texts, which are not compared here.
        if (!c.note.isEmpty()) {
            EXPECT_EQ(button->toolTip(), c.note);
            EXPECT_EQ(button->accessibleDescription(), c.note);
        }
        // Both lists are emptied for each tile, so what is found afterwards comes from this press
        // alone.
        f.workspace.launches.clear();
        f.workspace.launchedApplications.clear();
        // On a disabled button click does nothing, which is why the disabled cases expect two
        // empty lists.
        button->click();
        QStringList bundles;
        for (const auto &launch : f.workspace.launches)
            bundles << launch.bundlePath;
        // Both lists are compared in full, so a tile that started the bundle and a desktop program
        // as well would fail.
        EXPECT_EQ(bundles, c.bundle.isEmpty()
                               ? QStringList()
                               : QStringList{platform::bundle::innerPath(c.bundle, f.mainBundle())});
        EXPECT_EQ(f.workspace.launchedApplications,
                  c.program.isEmpty() ? QStringList() : QStringList{c.program});
    }
}

TEST_F(ToolsTest, AnInstalledToolKeepsItsTilesAsTheLayoutHasThem)
{
    f.launch();
    QAbstractButton *card = tile("manageZipButton");
    // Neither the bundle nor an archiver is present yet, so the tile starts out disabled and
    // carries the note saying why.
    EXPECT_FALSE(card->isEnabled());
    installTool("Kalu Packer.app");
    f.app->applicationDidBecomeActive(); // coming back to the window after installing it
    EXPECT_TRUE(card->isEnabled());
    // The layout's description has to return and the tool tip has to go; otherwise the enabled
    // tile would still claim that its tool is missing.
    EXPECT_EQ(card->accessibleDescription(), "Pack files into compressed archives");
    EXPECT_TRUE(card->toolTip().isEmpty());
}

TEST_F(ToolsTest, AProgramInstalledWhileRunningIsOfferedWhenTheWindowIsActiveAgain)
{
    f.launch();
    EXPECT_FALSE(tile("allToolsZipButton")->isEnabled());
    // This program is matched by its Archiving category, while Filelight below is given no
    // categories and has to be known by its id.
    installProgram("org.example.Squeeze.desktop", "Squeeze", "Utility;Archiving;");
    f.app->applicationDidBecomeActive();
    EXPECT_TRUE(tile("allToolsZipButton")->isEnabled());
    tile("allToolsZipButton")->click();
    EXPECT_EQ(f.workspace.launchedApplications, QStringList{"org.example.Squeeze.desktop"});
    // The folder manager still closes the overlay after its press, as it always did.
    installProgram("org.kde.filelight.desktop", "Filelight");
    f.app->applicationDidBecomeActive();
    // Opens the overlay first, so that its being hidden after the press is the effect of the
    // press.
    f.app->allTools(nullptr);
    tile("allToolsFolderManagerButton")->click();
    EXPECT_FALSE(f.interface->overlayWindow()->isVisible());
    // Only the last entry is compared, since the list still holds Squeeze from the earlier press.
    EXPECT_EQ(f.workspace.launchedApplications.last(), "org.kde.filelight.desktop");
}

TEST(Tools, EveryToolActionHasItsTilesAndAJob)
{
    AppFixture f;
    // Bound by reference because the lookup below compares addresses: toolOfBundle has to return
    // this very entry, so two tools sharing a bundle name would fail.
    for (const ToolInfo &tool : tools()) {
        SCOPED_TRACE(tool.name.toStdString());
        EXPECT_FALSE(tool.job.isEmpty());
        EXPECT_FALSE(tool.ids.isEmpty());
        EXPECT_TRUE(toolOfBundle(tool.bundle) == &tool);
        // The controls are found without a launch; an action that no control calls would leave its
        // tool out of reach.
        EXPECT_FALSE(wiring::controlsCalling(*f.interface, tool.action).isEmpty());
    }
    // Has to be changed together with the table whenever a tool is added or removed.
    EXPECT_EQ(tools().size(), 11u);
}
