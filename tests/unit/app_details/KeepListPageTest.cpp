// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/AppFixture.h"

#include "KeepListPage.h"
#include "Widgets.h"

#include "Interface.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace {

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
        const auto button = [overlay](const char *name) {
            return overlay->findChild<QAbstractButton *>(QString::fromLatin1(name));
        };
        Form controls{overlay->findChild<QListView *>("neverCleanList"),
                      button("neverCleanAddFolderButton"),
                      button("neverCleanAddFileButton"),
                      button("neverCleanRemoveButton"),
                      button("neverCleanScanButton"),
                      overlay->findChild<QLabel *>("neverCleanStatus")};
        EXPECT_TRUE(controls.neverCleanList && controls.neverCleanScanButton && controls.neverCleanStatus);
        return controls;
    }
    QString keepList() const { return f.home.configHome() + "/Kalu Software/keep-list"; }
    QByteArray contents() const
    {
        QFile file(keepList());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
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
        list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
    }
    // The paths the file dialog would give, and for which kind it was asked.
    QStringList chosen;
    QList<bool> askedForFolder;
    void fakeDialog()
    {
        f.app->keepListPage->setChooser([this](QWidget *, bool folder) {
            askedForFolder << folder;
            return chosen;
        });
    }
};

} // namespace

TEST_F(KeepListEditor, ShowsTheKeptPathsAndTheRefusedLinesGreyed)
{
    f.home.write(keepList(), "# work that must stay\n~/Projects/keep\n\nnot/absolute\n/srv/data\n");
    f.app->neverCleanSettings(nullptr);
    EXPECT_EQ(f.app->settingsTabView->currentIndex(), int(SettingsTab::NeverClean));
    ASSERT_EQ(rows().size(), 3);
    EXPECT_EQ(rows()[0], "~/Projects/keep");
    EXPECT_EQ(rows()[1], "/srv/data");
    EXPECT_TRUE(rows()[2].startsWith("not/absolute (line 4: ")) << rows()[2].toStdString();
    const QModelIndex refused = form().neverCleanList->model()->index(2, 0);
    EXPECT_FALSE(refused.flags() & Qt::ItemIsSelectable);
    EXPECT_FALSE(refused.flags() & Qt::ItemIsEnabled);
    EXPECT_FALSE(form().neverCleanRemoveButton->isEnabled());
    EXPECT_TRUE(form().neverCleanScanButton->isHidden());
}

TEST_F(KeepListEditor, AddAndRemoveRewriteOnlyTheirLines)
{
    f.home.write(keepList(), "# work that must stay\n~/Projects/keep\nnot/absolute\n");
    f.app->neverCleanSettings(nullptr);
    fakeDialog();

    chosen = {f.home.home() + "/.cache/big"};
    form().neverCleanAddFolderButton->click();
    chosen = {"/srv/data/report.pdf", f.home.home() + "/Projects/keep"}; // the second is listed already
    form().neverCleanAddFileButton->click();
    EXPECT_EQ(askedForFolder, (QList<bool>{true, false}));
    EXPECT_EQ(contents(),
              "# work that must stay\n~/Projects/keep\nnot/absolute\n~/.cache/big\n/srv/data/report.pdf\n");
    EXPECT_EQ(rows().mid(0, 3), (QStringList{"~/Projects/keep", "~/.cache/big", "/srv/data/report.pdf"}));
    EXPECT_FALSE(form().neverCleanScanButton->isHidden());
    EXPECT_EQ(ui::text(form().neverCleanStatus), "Saved. Changes take effect at the next scan.");

    chosen.clear(); // the dialog cancelled
    form().neverCleanAddFileButton->click();
    EXPECT_EQ(rows().size(), 4);

    select(0);
    ASSERT_TRUE(form().neverCleanRemoveButton->isEnabled());
    form().neverCleanRemoveButton->click();
    EXPECT_EQ(contents(), "# work that must stay\nnot/absolute\n~/.cache/big\n/srv/data/report.pdf\n");

    select(1);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(form().neverCleanList, &del);
    EXPECT_EQ(contents(), "# work that must stay\nnot/absolute\n~/.cache/big\n");
    EXPECT_EQ(rows().first(), "~/.cache/big");
}

TEST_F(KeepListEditor, TheFirstPathCreatesTheFileAndScanNowStartsAScan)
{
    f.writeEmptyStore();
    f.launch();
    f.app->neverCleanSettings(nullptr);
    EXPECT_TRUE(rows().isEmpty());
    fakeDialog();
    chosen = {f.home.home() + "/Music"};
    form().neverCleanAddFolderButton->click();
    EXPECT_EQ(contents(), "~/Music\n");

    form().neverCleanScanButton->click();
    EXPECT_EQ(f.app->tabview->currentIndex(), int(MainPage::Scanning));
}

// A keep-list far larger than any is refused with a message (it is not read whole into memory), and an
// addition never writes over it.
TEST_F(KeepListEditor, AFileLargerThanAnyKeepListIsRefusedAndLeftAsItIs)
{
    QByteArray huge = "~/Projects/keep\n";
    huge += QByteArray(1024 * 1024 + 10, '#');
    f.home.write(keepList(), huge);
    f.app->neverCleanSettings(nullptr);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(ui::text(form().neverCleanStatus).contains("is larger than 1 MB"))
        << ui::text(form().neverCleanStatus).toStdString();

    fakeDialog();
    chosen = {f.home.home() + "/Music"};
    form().neverCleanAddFolderButton->click();
    EXPECT_EQ(contents(), huge) << "left as it was";
    EXPECT_TRUE(ui::text(form().neverCleanStatus).contains("not read, nor changed"));
}
