// SPDX-License-Identifier: GPL-3.0-or-later
// What a user sees of the window, measured on the real layout: nothing is cut without a sign, rows line
// up, the selected settings tab shows, and the navigation rail shows where the user is.
#include "widgets/ElidedLabel.h"
#include "window/Interface.h"
#include "widgets/MessageBoxAlert.h"
#include "support/AppFixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The colour a user sees in the middle of a widget, as rendered with the window's style sheet.
QColor shownColour(QWidget *w)
{
    const QImage image = w->grab().toImage();
    return image.pixelColor(image.width() / 2, 2);
}

class WindowLookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fx.launch();
        window()->show();
    }
    QMainWindow *window() { return fx.interface->mainWindow(); }
    template <typename T = QWidget> T *w(const char *name) { return findNamed<T>(*fx.interface, name); }

    AppFixture fx;
};

} // namespace

TEST(ElidedLabelTest, ShortensOnlyWhatItShowsAndTellsTheWholeText)
{
    ElidedLabel label;
    const QString text =
        QStringLiteral("Files left behind by applications: caches, logs and temporary files");
    label.setText(text);
    EXPECT_LT(label.minimumSizeHint().width(), label.sizeHint().width());

    label.resize(label.sizeHint().width() / 3, label.sizeHint().height());
    label.show();
    EXPECT_EQ(label.text(), text); // the program still compares the whole text
    EXPECT_EQ(label.toolTip(), text);

    label.resize(label.sizeHint().width() + 20, label.sizeHint().height());
    EXPECT_TRUE(label.toolTip().isEmpty());

    ElidedLabel withTip;
    withTip.setToolTip(QStringLiteral("From the layout"));
    withTip.setText(text);
    withTip.resize(40, 20);
    withTip.show();
    EXPECT_EQ(withTip.toolTip(), QStringLiteral("From the layout"));
}

// An alert always has a title bar that names it: a blank title (the settings' confirmation has one) gives
// the box the program's name, and its message becomes its text.
TEST(MessageBoxAlertTest, EveryBoxHasATitle)
{
    ASSERT_FALSE(QCoreApplication::applicationName().isEmpty());
    const struct
    {
        QString title;
        QString windowTitle;
        QString text;
    } cases[] = {
        {QStringLiteral(" "), QCoreApplication::applicationName(), QStringLiteral("Settings Saved")},
        {QStringLiteral("Scan Not Finished"), QStringLiteral("Scan Not Finished"),
         QStringLiteral("Scan Not Finished")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        QString windowTitle, text;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            windowTitle = box->windowTitle();
            text = box->text();
            box->buttons().first()->click();
        });
        EXPECT_EQ(
            MessageBoxAlert().runModal(c.title, QStringLiteral("Settings Saved"), {QStringLiteral("OK")}), 0);
        EXPECT_EQ(windowTitle, c.windowTitle);
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(WindowLookTest, HomeRowsFitAndLineUpAtTheMinimumSize)
{
    window()->resize(window()->minimumSize());
    fx.interface->mainWindow()->findChild<QStackedWidget *>(QStringLiteral("tabview"))->setCurrentIndex(1);
    QCoreApplication::processEvents();

    // Every result sits at the same right edge, with or without a Clean button beside it.
    const char *results[] = {"JunkFilestf",      "InternetIssuestf",       "SystemHistoryFilestf",
                             "TrashFilestf",     "ApplicationJunkFilestf", "BinaryCutterFilestf",
                             "ExtensionIssuestf"};
    const int right = w("JunkFilestf")->geometry().right();
    for (const char *name : results) {
        SCOPED_TRACE(name);
        EXPECT_EQ(w(name)->geometry().right(), right);
    }
    // The Clean buttons stay inside their cards, and the captions give way instead.
    for (const char *button : {"homeCleanJunkButton", "homeCleanAppJunkButton"}) {
        QWidget *b = w(button);
        EXPECT_LE(b->geometry().right(), b->parentWidget()->contentsRect().right()) << button;
    }
    auto *caption = w<QLabel>("junkDescription");
    EXPECT_NE(qobject_cast<ElidedLabel *>(caption), nullptr);
    caption->setText(
        QStringLiteral("Files left behind by applications: caches, logs, thumbnails and temporary files"));
    QCoreApplication::processEvents();
    EXPECT_LT(caption->width(), caption->sizeHint().width());

    // The headline keeps its whole text on screen beside the maintenance button.
    auto *headline = w<QLabel>("scanTF");
    headline->setText(QStringLiteral("Scanning Completed - Fix Issues"));
    QCoreApplication::processEvents();
    EXPECT_LE(headline->geometry().right(), w("scanAgaintf")->geometry().left());
    EXPECT_GE(headline->height(), headline->heightForWidth(headline->width()));
}

// At the size the window opens with, every row says in full what it holds.
TEST_F(WindowLookTest, HomeRowCaptionsShowWholeAtTheDefaultSize)
{
    fx.interface->mainWindow()->findChild<QStackedWidget *>(QStringLiteral("tabview"))->setCurrentIndex(1);
    QCoreApplication::processEvents();
    for (const char *name :
         {"junkDescription", "internetDescription", "historyDescription", "trashDescription",
          "appjunkDescription", "binaryDescription", "extensionDescription"}) {
        SCOPED_TRACE(name);
        auto *caption = w<QLabel>(name);
        EXPECT_GE(caption->width(), caption->fontMetrics().horizontalAdvance(caption->text()));
    }
}

// A clean page's progress text ("Clean Now", "Please Wait...", "Cleaned") heads its Clean button; below
// it, it read as a second caption of the button.
TEST_F(WindowLookTest, ACleanPagesProgressTextStandsAboveItsButton)
{
    const struct
    {
        OverlayPage page;
        const char *progress;
        const char *button;
    } cases[] = {
        {OverlayPage::JunkClean, "junkCleanProgresstf", "junkCleanButton"},
        {OverlayPage::TrashClean, "trashCleanProgresstf", "trashCleanButton"},
        {OverlayPage::AppJunkClean, "appJunkCleanProgresstf", "cancelappjunkcleantf"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.progress);
        QWidget *overlay = fx.interface->overlayWindow();
        w<QStackedWidget>("cleantabview")->setCurrentIndex(int(c.page));
        overlay->show();
        overlay->grab();
        QWidget *progress = w(c.progress);
        QWidget *button = w(c.button);
        ASSERT_TRUE(progress->isVisible() && button->isVisible());
        ASSERT_EQ(progress->parentWidget(), button->parentWidget());
        EXPECT_LT(progress->geometry().bottom(), button->geometry().top());
    }
}

TEST_F(WindowLookTest, RecommendationColumnsShowTheirTitlesWhole)
{
    fx.app->enhancementReccommendations(nullptr);
    QWidget *overlay = fx.interface->overlayWindow();
    overlay->resize(overlay->minimumSize().expandedTo(QSize(860, 600)));
    QCoreApplication::processEvents();
    for (const char *title : {"SystemMemoryWarHdtf", "erDriveTitle", "erJunkBoxTitle"}) {
        auto *label = w<QLabel>(title);
        ASSERT_NE(label, nullptr) << title;
        ASSERT_TRUE(label->isVisible()) << title; // before a scan every box is offered
        EXPECT_GE(label->width(), label->sizeHint().width()) << title;
    }
}

TEST_F(WindowLookTest, TheSelectedSettingsTabShows)
{
    fx.app->settings(nullptr);
    QCoreApplication::processEvents();
    const QColor selected = QColor::fromRgbF(0.062745098f, 0.537254901f, 0.83529411f);
    const QColor other = QColor::fromRgbF(0.074509f, 0.3764705f, 0.5607843f);
    const auto near = [](QColor a, QColor b) {
        return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 12;
    };

    fx.app->autoMaintenanceSettings(nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(near(shownColour(w("setBox3")), selected)) << shownColour(w("setBox3")).name().toStdString();
    EXPECT_TRUE(near(shownColour(w("setBox1")), other)) << shownColour(w("setBox1")).name().toStdString();

    fx.app->generalSettings(nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(near(shownColour(w("setBox1")), selected));
    EXPECT_TRUE(near(shownColour(w("setBox3")), other));
}

TEST_F(WindowLookTest, TheRailShowsTheAreaAToolPageWasOpenedFrom)
{
    const auto current = [this](const char *name) { return w(name)->property("current").toBool(); };
    const struct
    {
        std::vector<const char *> path;
        const char *area;
    } cases[] = {
        {{"navManageButton", "manageDataWipeButton"}, "navManageButton"},
        {{"navEnhanceButton", "enhanceDataWipeButton"}, "navEnhanceButton"},
        {{"navManageButton", "manageFileManagerButton"}, "navManageButton"},
        {{"navEnhanceButton", "enhanceDataWipeButton"}, "navEnhanceButton"},
        {{"navRecoverButton", "recoverRepairFilesButton"}, "navRecoverButton"},
        // Through Data Wipe opened from Enhance, the file manager stays under Enhance.
        {{"navEnhanceButton", "enhanceDataWipeButton", "dataWipeFileManagerButton"}, "navEnhanceButton"},
        // Opened from another area, a tool page shows under its own.
        {{"navRecoverButton", "dataWipeFileManagerButton"}, "navManageButton"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.back());
        for (const char *step : c.path)
            w<QAbstractButton>(step)->click();
        int shown = 0;
        for (const char *nav : {"navHomeButton", "navManageButton", "navOptimizeButton", "navRecoverButton",
                                "navEnhanceButton"})
            shown += current(nav);
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE(current(c.area));
    }
}

TEST_F(WindowLookTest, RailButtonsOnlyNavigate)
{
    // A screen reader offers the actions a control has; a rail button that could be ticked without
    // moving would say one thing and do another.
    for (const char *nav : {"navHomeButton", "navManageButton", "navEnhanceButton"}) {
        auto *button = w<QAbstractButton>(nav);
        EXPECT_FALSE(button->isCheckable()) << nav;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(accessible, nullptr);
        ASSERT_NE(accessible->actionInterface(), nullptr);
        EXPECT_FALSE(
            accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()))
            << nav;
    }
}

TEST_F(WindowLookTest, SecondaryTextIsReadable)
{
    // WCAG's ratio for normal text, against the lightest ground the texts sit on (the window's grey).
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double ground = luminance(QColor(QStringLiteral("#f4f6f8")));
    int checked = 0;
    for (QWidget *root : fx.interface->roots()) {
        for (QLabel *label : root->findChildren<QLabel *>()) {
            const QString role = label->property("role").toString();
            if (role != QLatin1String("caption") && role != QLatin1String("subtitle") &&
                role != QLatin1String("columnHead"))
                continue;
            if (!label->isEnabled())
                continue; // the tile of a tool that is not installed: greyed on purpose, its tool tip says
                          // why
            label->ensurePolished();
            const double text = luminance(label->palette().color(QPalette::WindowText));
            const double ratio = (std::max(text, ground) + 0.05) / (std::min(text, ground) + 0.05);
            EXPECT_GE(ratio, 4.5) << label->objectName().toStdString();
            ++checked;
        }
    }
    EXPECT_GT(checked, 20);
}
