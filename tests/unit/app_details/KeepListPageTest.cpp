// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/AppFixture.h"

#include "widgets/Widgets.h"
#include "details/DetailsFeature.h"
#include "details/KeepListPage.h"

#include "window/Interface.h"
#include "platform/KeepList.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QStackedWidget>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Drives the settings page that edits the keep-list file, and compares the file's exact bytes with
// the rows and the status line. A test usually writes the file first, opens the page with
// neverCleanSettings, replaces the dialog by a function that returns prepared answers, and then
// clicks. Paths and sites are lines of one file shown in two lists; the second fixture builds on
// the first and adds the site list. Edits must touch their own lines alone, and a list that cannot
// be used must be left as it is.
class KeepListEditor : public ::testing::Test
{
protected:
    AppFixture f;
    // The page's controls, by name.
    struct Form
    {
        QListView *neverCleanList;
        QAbstractButton *neverCleanAddFolderButton, *neverCleanAddFileButton, *neverCleanRemoveButton,
            *neverCleanScanButton;
        QLabel *neverCleanStatus;
    };
    Form form()
    {
        QWidget *overlay = f.interface->overlayWindow();
        // A name that matches no button gives a null pointer.
        const auto button = [overlay](const char *name) {
            return overlay->findChild<QAbstractButton *>(QString::fromLatin1(name));
        };
        // The values fill the struct in the order of its declaration. The four buttons share a
        // type, so the compiler would not notice two of them swapped.
        Form controls{overlay->findChild<QListView *>("neverCleanList"),
                      button("neverCleanAddFolderButton"),
                      button("neverCleanAddFileButton"),
                      button("neverCleanRemoveButton"),
                      button("neverCleanScanButton"),
                      overlay->findChild<QLabel *>("neverCleanStatus")};
        // EXPECT and not ASSERT, because a function that returns a value cannot use the fatal
        // kind.
        EXPECT_TRUE(controls.neverCleanList && controls.neverCleanScanButton && controls.neverCleanStatus);
        return controls;
    }
    QString keepList() const { return f.home.configHome() + "/Kalu Software/keep-list"; }
    QByteArray contents() const
    {
        QFile file(keepList());
        // A file that is missing or cannot be opened reads as empty, so an empty result does not
        // prove that the file exists.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Refused lines are rows of the model too and count in the size.
    QStringList rows()
    {
        QStringList shown;
        const QAbstractItemModel *model = form().neverCleanList->model();
        for (int r = 0; r < model->rowCount(); ++r)
            shown << model->index(r, 0).data().toString();
        return shown;
    }
    void select(int row)
    {
        QListView *list = form().neverCleanList;
        // Replaces any earlier selection, so a following removal acts on this row alone.
        list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
    }
    // The paths the file dialog would give, and for which kind it was asked.
    QStringList chosen;
    QList<bool> askedForFolder;
    void fakeDialog()
    {
        // The function reads chosen when the button is clicked, so a test can change the answer
        // between clicks without setting the chooser again.
        f.app->details().keepListPage()->setChooser([this](QWidget *, bool folder) {
            askedForFolder << folder;
            return chosen;
        });
    }
};

} // namespace

TEST_F(KeepListEditor, ShowsTheKeptPathsAndTheRefusedLinesGreyed)
{
    // Comments and blank lines count when lines are numbered, so the refused line is number 4. It
    // comes before the second good path in the file but after it in the list.
    f.home.write(keepList(), "# work that must stay\n~/Projects/keep\n\nnot/absolute\n/srv/data\n");
    f.app->neverCleanSettings(nullptr);
    EXPECT_EQ(f.app->settingsTabView->currentIndex(), int(SettingsTab::NeverClean));
    ASSERT_EQ(rows().size(), 3);
    EXPECT_EQ(rows()[0], "~/Projects/keep");
    EXPECT_EQ(rows()[1], "/srv/data");
    EXPECT_TRUE(rows()[2].startsWith("not/absolute (line 4: ")) << rows()[2].toStdString();
    const QModelIndex refused = form().neverCleanList->model()->index(2, 0);
    // Without these flags a refused line cannot be selected, and so cannot be removed from here.
    EXPECT_FALSE(refused.flags() & Qt::ItemIsSelectable);
    EXPECT_FALSE(refused.flags() & Qt::ItemIsEnabled);
    EXPECT_FALSE(form().neverCleanRemoveButton->isEnabled());
    // Nothing has been changed yet, so there is no reason to offer a scan.
    EXPECT_TRUE(form().neverCleanScanButton->isHidden());
}

TEST_F(KeepListEditor, AddAndRemoveRewriteOnlyTheirLines)
{
    f.home.write(keepList(), "# work that must stay\n~/Projects/keep\nnot/absolute\n");
    f.app->neverCleanSettings(nullptr);
    fakeDialog();

    // Given as a full path, but written to the file with a tilde for the home.
    chosen = {f.home.home() + "/.cache/big"};
    form().neverCleanAddFolderButton->click();
    // The duplicate is a full path while the file has the tilde form, so the two must be compared
    // in the same form. The new path beside it is still added.
    chosen = {"/srv/data/report.pdf", f.home.home() + "/Projects/keep"}; // the second is listed already
    form().neverCleanAddFileButton->click();
    EXPECT_EQ(askedForFolder, (QList<bool>{true, false}));
    // New lines go to the end in the order they were added; the comment and the refused line keep
    // their places.
    EXPECT_EQ(contents(),
              "# work that must stay\n~/Projects/keep\nnot/absolute\n~/.cache/big\n/srv/data/report.pdf\n");
    // The fourth row, left out here, is the refused line, which stays behind the paths however
    // many are added.
    EXPECT_EQ(rows().mid(0, 3), (QStringList{"~/Projects/keep", "~/.cache/big", "/srv/data/report.pdf"}));
    EXPECT_FALSE(form().neverCleanScanButton->isHidden());
    // Saving succeeds, yet one bad line keeps the whole list from being used, so the status names
    // that line along with the success.
    EXPECT_EQ(
        ui::text(form().neverCleanStatus),
        "Saved, but nothing is cleaned while the list has a line that cannot be understood (line 3, not "
        "an absolute path: not/absolute).");

    chosen.clear(); // the dialog cancelled
    form().neverCleanAddFileButton->click();
    // Three paths and the refused line, as before the cancelled dialog.
    EXPECT_EQ(rows().size(), 4);

    select(0);
    ASSERT_TRUE(form().neverCleanRemoveButton->isEnabled());
    form().neverCleanRemoveButton->click();
    EXPECT_EQ(contents(), "# work that must stay\nnot/absolute\n~/.cache/big\n/srv/data/report.pdf\n");

    select(1);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(form().neverCleanList, &del);
    EXPECT_EQ(contents(), "# work that must stay\nnot/absolute\n~/.cache/big\n");
    EXPECT_EQ(rows().first(), "~/.cache/big");
}

TEST_F(KeepListEditor, TheFirstPathCreatesTheFileAndScanNowStartsAScan)
{
    // The store is written before the launch, so that the application starts with it.
    f.writeEmptyStore();
    f.launch();
    f.app->neverCleanSettings(nullptr);
    EXPECT_TRUE(rows().isEmpty());
    fakeDialog();
    chosen = {f.home.home() + "/Music"};
    form().neverCleanAddFolderButton->click();
    // There was no keep-list before; the first addition creates it with that one line and no
    // heading.
    EXPECT_EQ(contents(), "~/Music\n");

    // The button was shown by the addition above; clicking it moves the main window to the
    // scanning page.
    form().neverCleanScanButton->click();
    EXPECT_EQ(f.app->tabview->currentIndex(), int(MainPage::Scanning));
}

// The list is written as it changes, before any Apply: the page's footer says so there, and speaks of
// Apply again on the other tabs.
TEST_F(KeepListEditor, TheFooterSaysWhatApplyIsForOnEachTab)
{
    // Looks the label up at each call, so it reads the text of the tab that is open at that
    // moment.
    const auto hint = [this] { return ui::text(findNamed<QLabel>(*f.interface, "settingsHint")); };
    f.app->neverCleanSettings(nullptr);
    EXPECT_EQ(hint(), "This list is saved as you change it.");
    fakeDialog();
    chosen = {f.home.home() + "/Music"};
    form().neverCleanAddFolderButton->click();
    // Read right after the click, with no Apply in between, which proves what the hint promises.
    QFile file(keepList());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "~/Music\n");
    // The three slots share a signature, so pointers to them can be looped over. get() is needed
    // because the ->* operator works here on a plain pointer.
    for (void (AppDelegate::*tab)(QObject *) : {&AppDelegate::generalSettings, &AppDelegate::oneClickSettings,
                                                &AppDelegate::autoMaintenanceSettings}) {
        (f.app.get()->*tab)(nullptr);
        EXPECT_EQ(hint(), "Changes take effect when you press Apply.");
    }
}

// A list that a dotfile manager links in is read and changed where the link leads; the link stays.
TEST_F(KeepListEditor, ALinkedListIsChangedWhereItsLinkLeads)
{
    const QString target = f.home.write(f.home.root() + "/dotfiles/keep-list", "~/Projects/keep\n");
    // A link cannot be made in a directory that does not exist yet.
    QDir().mkpath(QFileInfo(keepList()).absolutePath());
    ASSERT_TRUE(QFile::link(target, keepList()));
    f.app->neverCleanSettings(nullptr);
    EXPECT_EQ(rows(), QStringList{"~/Projects/keep"});
    fakeDialog();
    chosen = {f.home.home() + "/Music"};
    form().neverCleanAddFolderButton->click();
    // Writing a new file over the path would leave a regular file here and cut the link, with the
    // target unchanged. The link and the target are therefore both checked.
    EXPECT_TRUE(QFileInfo(keepList()).isSymLink());
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "~/Projects/keep\n~/Music\n");
    // With no refused line in the file, the status has no warning to add.
    EXPECT_EQ(ui::text(form().neverCleanStatus), "Saved. Changes take effect at the next scan.");
}

// A list that cannot be read (a FIFO here) never holds the page up; it says that nothing is cleaned and
// is not written over.
TEST_F(KeepListEditor, AListThatCannotBeReadIsSaidAndLeftAsItIs)
{
    QDir().mkpath(QFileInfo(keepList()).absolutePath());
    // Opening a FIFO for reading normally waits for a writer, so a page that simply opened the
    // list would hang here. The path must be free, or mkfifo fails.
    ASSERT_EQ(mkfifo(QFile::encodeName(keepList()).constData(), 0600), 0);
    f.app->neverCleanSettings(nullptr);
    EXPECT_TRUE(rows().isEmpty());
    const QString said =
        "Nothing is cleaned while the list is a FIFO, not a regular file. Mend it in \"" + keepList() + "\".";
    EXPECT_EQ(ui::text(form().neverCleanStatus), said);
    fakeDialog();
    chosen = {f.home.home() + "/Music"};
    form().neverCleanAddFolderButton->click();
    // lstat looks at the path without opening it. The contents() helper would open the FIFO and
    // could wait for ever.
    struct stat st;
    ASSERT_EQ(lstat(QFile::encodeName(keepList()).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // The attempt to add a path neither reports a save nor hides the reason.
    EXPECT_EQ(ui::text(form().neverCleanStatus), said);
}

// A keep-list far larger than any is refused with a message (it is not read whole into memory), and an
// addition never writes over it.
TEST_F(KeepListEditor, AFileLargerThanAnyKeepListIsRefusedAndLeftAsItIs)
{
    // The good line at the start must not show either, as a list over the limit is refused whole.
    // The padding alone is 10 bytes past the limit, so the file is too large whatever the first
    // line's length.
    QByteArray huge = "~/Projects/keep\n";
    huge += QByteArray(platform::keeplist::kMaxSize + 10, '#');
    f.home.write(keepList(), huge);
    f.app->neverCleanSettings(nullptr);
    EXPECT_TRUE(rows().isEmpty());
    // Kept for the last check, which expects the same message after the addition was turned down.
    const QString said = ui::text(form().neverCleanStatus);
    EXPECT_TRUE(said.contains("larger than 16 MB")) << said.toStdString();

    fakeDialog();
    chosen = {f.home.home() + "/Music"};
    form().neverCleanAddFolderButton->click();
    EXPECT_EQ(contents(), huge) << "left as it was";
    EXPECT_EQ(ui::text(form().neverCleanStatus), said);
}

namespace {

// Uses the path fixture's file and controls, and adds the list of sites with its own buttons and
// dialog.
class KeepSignedIn : public KeepListEditor
{
protected:
    QListView *sites() { return f.interface->overlayWindow()->findChild<QListView *>("keepSignedInList"); }
    QAbstractButton *button(const char *name)
    {
        return f.interface->overlayWindow()->findChild<QAbstractButton *>(QString::fromLatin1(name));
    }
    QStringList siteRows()
    {
        QStringList shown;
        for (int r = 0; r < sites()->model()->rowCount(); ++r)
            shown << sites()->model()->index(r, 0).data().toString();
        return shown;
    }
    // The text the site dialog would give, and the sites it was told are kept.
    QString typed;
    // Filled each time the dialog is asked for; it shows in which form the page hands over the
    // sites.
    QStringList toldKept;
    void fakeSiteDialog()
    {
        // Takes down the sites before it answers. An empty answer stands for a cancelled dialog.
        f.app->details().keepListPage()->setSiteChooser([this](QWidget *, const QStringList &kept) {
            toldKept = kept;
            return typed;
        });
    }
};

} // namespace

TEST_F(KeepSignedIn, ListsTheSiteLinesAndAddsAndRemovesThemAlone)
{
    // One file feeds both lists: the site: prefix sends a line to the sites, and the plain path
    // goes to the other list.
    f.home.write(keepList(), "# mine\n~/Projects/keep\nsite:github.com\nsite:xn--bcher-kva.de\n");
    f.app->neverCleanSettings(nullptr);
    EXPECT_EQ(rows(), QStringList{"~/Projects/keep"});
    // Sites show without their prefix and in Unicode, although the file holds the second one in
    // ASCII form.
    EXPECT_EQ(siteRows(), (QStringList{"github.com", "bücher.de"}));
    EXPECT_FALSE(button("keepSignedInRemoveButton")->isEnabled());
    fakeSiteDialog();

    // Spaces around the name are cut and capitals lowered, so the line written is
    // site:example.com.
    typed = " Example.COM ";
    button("keepSignedInAddButton")->click();
    // The dialog gets the names as the file has them, not as the list shows them; the second is
    // still in its xn-- form.
    EXPECT_EQ(toldKept, (QStringList{"github.com", "xn--bcher-kva.de"}));
    EXPECT_EQ(contents(),
              "# mine\n~/Projects/keep\nsite:github.com\nsite:xn--bcher-kva.de\nsite:example.com\n");
    EXPECT_EQ(ui::text(form().neverCleanStatus), "Saved. Changes take effect at the next scan.");
    EXPECT_FALSE(form().neverCleanScanButton->isHidden());

    sites()->selectionModel()->select(sites()->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    ASSERT_TRUE(button("keepSignedInRemoveButton")->isEnabled());
    button("keepSignedInRemoveButton")->click();
    EXPECT_EQ(contents(), "# mine\n~/Projects/keep\nsite:xn--bcher-kva.de\nsite:example.com\n");
    // With the first site gone, row 1 is the newly added one. The Delete key must act like the
    // button here as well.
    sites()->selectionModel()->select(sites()->model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(sites(), &del);
    EXPECT_EQ(contents(), "# mine\n~/Projects/keep\nsite:xn--bcher-kva.de\n");
    EXPECT_EQ(rows(), QStringList{"~/Projects/keep"}) << "the paths stay";
}

// A typed site is judged as the engine judges a "site:" line: one it would refuse is said, and the file
// stays as it was; a line the engine refuses already shows greyed among the sites.
TEST_F(KeepSignedIn, ARefusedSiteIsSaidAndNotWritten)
{
    f.home.write(keepList(), "site:github.com\nsite:*.example.org\n");
    f.app->neverCleanSettings(nullptr);
    ASSERT_EQ(siteRows().size(), 2);
    // A refused line is shown whole, with its prefix, its line number and a reason, so that it can
    // be found in the file.
    EXPECT_TRUE(siteRows()[1].startsWith("site:*.example.org (line 2: ")) << siteRows()[1].toStdString();
    EXPECT_FALSE(sites()->model()->index(1, 0).flags() & Qt::ItemIsEnabled);
    // A refused site must not appear among the paths as well.
    EXPECT_TRUE(rows().isEmpty());
    fakeSiteDialog();
    // Compared after each attempt, so one wrong write cannot hide behind a later one.
    const QByteArray before = contents();
    // A wildcard, a whole address, a bracketed IP address and a name with a space inside. Spaces
    // are cut at the ends only, so the last is refused.
    for (const char *wrong : {"*.example.com", "https://example.com/login", "[::1]", "exa mple.com"}) {
        SCOPED_TRACE(wrong);
        typed = QString::fromLatin1(wrong);
        button("keepSignedInAddButton")->click();
        EXPECT_EQ(contents(), before);
        const QString said = ui::text(form().neverCleanStatus);
        EXPECT_TRUE(said.startsWith("\"" + typed + "\" was not added: ")) << said.toStdString();
    }
    // The name is lowered before the comparison, so capitals do not get a second line into the
    // file. A duplicate has its own message and is not reported as wrong input.
    typed = "GitHub.com";
    button("keepSignedInAddButton")->click();
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(ui::text(form().neverCleanStatus), "You stay signed in to github.com already.");
    typed.clear(); // the dialog cancelled
    button("keepSignedInAddButton")->click();
    EXPECT_EQ(contents(), before);
}
