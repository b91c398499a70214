// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard use of the real windows (offscreen): page shortcuts, Escape, the tab order and visible focus;
// the status-area notice and the removal of the start-up entries.
#include "window/Interface.h"
#include "window/Pages.h"
#include "widgets/Widgets.h"
#include "support/AppFixture.h"

#include "contract/Identifiers.h"
#include "platform/Bundle.h"
#include "platform/Files.h"
#include "platform/LaunchAgents.h"
#include "platform/LoginItems.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QMessageBox>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

template <typename T = QWidget> T *named(const Interface &ui, const char *name)
{
    for (QWidget *root : ui.roots()) {
        if (root->objectName() == QLatin1String(name))
            return qobject_cast<T *>(root);
        if (T *found = root->findChild<T *>(QString::fromLatin1(name)))
            return found;
    }
    return nullptr;
}

class KeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        main()->show();
        main()->activateWindow();
        QApplication::setActiveWindow(main());
    }
    QMainWindow *main() const { return fx.interface->mainWindow(); }
    int mainPage() const { return named<QStackedWidget>(*fx.interface, "tabview")->currentIndex(); }

    AppFixture fx;
};

// Where a widget's middle sits in the window, for reading order (controls of one row share it).
QPoint placeOf(const QWidget *widget, const QWidget *window)
{
    return widget->mapTo(window, widget->rect().center());
}

// Tab walks the home page in reading order: the header bar left to right, the rail top to bottom, then the
// page top to bottom, and round again; every stop shows that it has the focus.
TEST_F(KeyboardTest, TabChainOfTheHomePageFollowsReadingOrderWithVisibleFocus)
{
    ui::selectPage(named<QStackedWidget>(*fx.interface, "tabview"), MainPage::Home);
    main()->resize(1000, 700);
    QWidget *first = named(*fx.interface, "allToolsButton");
    first->setFocus(Qt::TabFocusReason);
    QList<QWidget *> chain;
    for (QWidget *w = QApplication::focusWidget(); w && !chain.contains(w); w = QApplication::focusWidget()) {
        chain << w;
        QTest::keyClick(w, Qt::Key_Tab);
    }
    QStringList names;
    for (QWidget *w : chain)
        names << w->objectName();
    const QStringList expected{"allToolsButton",
                               "settingsButton",
                               "mainMenuButton",
                               "navHomeButton",
                               "navManageButton",
                               "navOptimizeButton",
                               "navRecoverButton",
                               "navEnhanceButton",
                               "navRecommendationsButton",
                               "navHelpButton",
                               "scanAgaintf",
                               "sv",
                               "homeJunkTick",
                               "homeCleanJunkButton",
                               "homeInternetTick",
                               "homeCleanInternetButton",
                               "homeHistoryTick",
                               "homeCleanHistoryButton",
                               "homeTrashTick",
                               "homeCleanTrashButton",
                               "homeAppJunkTick",
                               "homeCleanAppJunkButton",
                               "homeBinaryTick",
                               "homeExtensionTick",
                               "homeMemoryButton",
                               "homeDriveButton"};
    EXPECT_EQ(names, expected);
    ASSERT_EQ(QApplication::focusWidget(), first) << "the chain goes round";

    // Geometry agrees: header left to right, rail and page top to bottom.
    const auto increasing = [this, &chain](int from, int to, bool horizontal) {
        for (int i = from + 1; i < to && i < chain.size(); ++i) {
            const QPoint a = placeOf(chain[i - 1], main()), b = placeOf(chain[i], main());
            EXPECT_TRUE(horizontal ? a.x() < b.x() : a.y() <= b.y() + 1)
                << chain[i - 1]->objectName().toStdString() << " before "
                << chain[i]->objectName().toStdString();
        }
    };
    increasing(0, 3, true);
    increasing(3, 10, false);
    increasing(12, chain.size(), false);

    // Focus is visible on every kind of stop: the control looks different with the focus than without.
    for (QWidget *w : chain) {
        SCOPED_TRACE(w->objectName().toStdString());
        if (w == named(*fx.interface, "sv"))
            continue; // the results list scrolls with the arrows; its rows carry the visible controls
        w->setFocus(Qt::TabFocusReason);
        const QImage focused = w->grab().toImage();
        first == w ? named(*fx.interface, "settingsButton")->setFocus(Qt::TabFocusReason)
                   : first->setFocus(Qt::TabFocusReason);
        EXPECT_NE(focused, w->grab().toImage());
    }
}

// Ctrl+1 ... Ctrl+5 select the rail's pages from anywhere in the main window, as the tool tips say.
TEST_F(KeyboardTest, CtrlDigitsSelectTheRailPages)
{
    const struct
    {
        Qt::Key key;
        MainPage page;
        const char *button;
    } cases[] = {{Qt::Key_3, MainPage::Optimize, "navOptimizeButton"},
                 {Qt::Key_2, MainPage::Manage, "navManageButton"},
                 {Qt::Key_4, MainPage::Recover, "navRecoverButton"},
                 {Qt::Key_5, MainPage::Enhance, "navEnhanceButton"},
                 {Qt::Key_1, MainPage::Home, "navHomeButton"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        QTest::keyClick(main(), c.key, Qt::ControlModifier);
        EXPECT_EQ(mainPage(), int(c.page));
        const QString tip = named(*fx.interface, c.button)->toolTip();
        EXPECT_TRUE(tip.endsWith(QStringLiteral("(Ctrl+%1)").arg(QChar(c.key)))) << tip.toStdString();
    }
}

// Escape closes the overlay from whatever has the focus in it, and in the main window the pop-ups shown.
TEST_F(KeyboardTest, EscapeClosesTheOverlayAndThePopUps)
{
    QWidget *overlay = fx.interface->overlayWindow();
    for (const char *opener : {"settingsButton", "allToolsButton"}) {
        SCOPED_TRACE(opener);
        named<QAbstractButton>(*fx.interface, opener)->click();
        ASSERT_TRUE(overlay->isVisible());
        QApplication::setActiveWindow(overlay);
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : overlay;
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_FALSE(overlay->isVisible());
    }

    QApplication::setActiveWindow(main());
    named(*fx.interface, "navManageButton")->setFocus(Qt::TabFocusReason);
    fx.interface->onlineCompletedPopUp()->show();
    fx.interface->autoStartedPopUp()->show();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    for (QWidget *popUp : fx.interface->popUps())
        EXPECT_FALSE(popUp->isVisible()) << popUp->objectName().toStdString();
}

// Opened from the keyboard, an overlay page takes the keyboard: the first control of the page has the focus,
// Tab goes round the overlay's own controls only, and Escape gives the focus back to the control that
// opened it.
TEST_F(KeyboardTest, AnOverlayPageTakesTheKeyboardAndGivesItBack)
{
    QWidget *overlay = fx.interface->overlayWindow();
    const struct
    {
        const char *opener;
        const char *first;
    } cases[] = {{"settingsButton", "generalTabButton"},
                 {"allToolsButton", "allToolsOneClickButton"},
                 {"homeMemoryButton", "optimizeMemoryButton"},
                 {"navRecommendationsButton", "erJunkCleantf"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.opener);
        QWidget *opener = named(*fx.interface, c.opener);
        opener->setFocus(Qt::TabFocusReason);
        QTest::keyClick(opener, Qt::Key_Space);
        ASSERT_TRUE(overlay->isVisible());
        // (A window over another counts as active with it: qWaitForWindowActive cannot tell them apart.)
        ASSERT_TRUE(QTest::qWaitFor([overlay] { return QApplication::activeWindow() == overlay; }));
        QWidget *first = QApplication::focusWidget();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->objectName(), QLatin1String(c.first));

        QList<QWidget *> stops{first};
        for (int i = 0; i < 60; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focus = QApplication::focusWidget();
            ASSERT_TRUE(focus && overlay->isAncestorOf(focus) && focus->isVisible())
                << "Tab left the overlay for " << (focus ? focus->objectName().toStdString() : "nothing");
            if (focus == first)
                break;
            stops << focus;
        }
        EXPECT_EQ(QApplication::focusWidget(), first) << "Tab goes round the overlay";
        EXPECT_TRUE(stops.contains(named(*fx.interface, "overlayCloseButton")));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(overlay->isVisible());
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == main(); }));
        EXPECT_EQ(QApplication::focusWidget(), opener) << "back where the user was";
    }
}

// Shown while the user works in another window (an automatic run's one-click page), the overlay asks the
// desktop not to give it the keyboard, however often it was shown before; the user's coming back to the
// covered main window brings the keyboard to the overlay.
TEST_F(KeyboardTest, AnOverlayShownWhileTheUserWorksElsewhereWaitsForTheUser)
{
    QWidget *overlay = fx.interface->overlayWindow();
    // What the platform reads as it maps the window (Qt copies the widget attribute only once).
    const auto showsWithoutTakingTheKeyboard = [overlay] {
        return overlay->windowHandle()->property("_q_showWithoutActivating").toBool();
    };
    QWidget elsewhere;
    elsewhere.show();
    const auto activate = [](QWidget *window) {
        window->activateWindow();
        return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
    };

    ASSERT_TRUE(activate(main()));
    fx.app->settings(nullptr);
    ASSERT_TRUE(overlay->isVisible());
    EXPECT_FALSE(showsWithoutTakingTheKeyboard()) << "the user works in the window";
    fx.app->closeTab(nullptr);

    ASSERT_TRUE(activate(&elsewhere));
    fx.app->settings(nullptr);
    ASSERT_TRUE(overlay->isVisible());
    EXPECT_TRUE(showsWithoutTakingTheKeyboard()) << "shown while the user works elsewhere";
    fx.app->closeTab(nullptr);

    ASSERT_TRUE(activate(main()));
    fx.app->settings(nullptr);
    EXPECT_FALSE(showsWithoutTakingTheKeyboard()) << "the user works in the window again";

    // Back to the covered window from elsewhere: the keyboard goes on to the overlay.
    ASSERT_TRUE(activate(&elsewhere));
    main()->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([overlay] { return QApplication::activeWindow() == overlay; }));
    EXPECT_TRUE(overlay->isAncestorOf(QApplication::focusWidget()));
}

// Without a status area the window says once how to reopen and quit; with one it says nothing.
TEST(StatusAreaNoticeTest, ShownOnceWhenTheDesktopHasNoStatusArea)
{
    for (const bool available : {true, false}) {
        SCOPED_TRACE(available ? "status area" : "none");
        AppFixture fx;
        fx.statusAreaAvailable = available;
        fx.writeEmptyStore();
        fx.launch();
        auto *notice =
            fx.interface->mainWindow()->findChild<QMessageBox *>(QStringLiteral("statusAreaNotice"));
        if (available) {
            EXPECT_EQ(notice, nullptr);
            continue;
        }
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->isVisible());
        EXPECT_FALSE(notice->isModal()) << "the first scan goes on";
        EXPECT_TRUE(notice->informativeText().contains(QStringLiteral("start Kalu TAVI again")));
        EXPECT_TRUE(notice->informativeText().contains(QStringLiteral("Quit Kalu TAVI")));
        notice->button(QMessageBox::Ok)->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Remembered: the next start says nothing.
        fx.app->noteMissingStatusArea();
        EXPECT_EQ(fx.interface->mainWindow()->findChild<QMessageBox *>(QStringLiteral("statusAreaNotice")),
                  nullptr);
    }
}

// The Settings control removes the login item and the companions' entries, says what it removed, and leaves
// the data directory and other programs' entries alone.
TEST(StartUpEntriesTest, RemovedOnRequestWithTheDataKept)
{
    AppFixture fx;
    auto list = platform::LoginItems::open();
    ASSERT_TRUE(list);
    fx.app->enableLoginItemWithLoginItemsReferenceForPath(*list, fx.mainBundle());
    ASSERT_TRUE(fx.app->createLaunchedAgentForScheduleHelper());
    fx.app->createLaunchedAgentForOnlineCommunication();
    const QString autostart = list->folder();
    const QString other = autostart + QStringLiteral("/org.example.Other.desktop");
    {
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Other\nExec=/usr/bin/other\n");
    }
    QDir().mkpath(platform::files::dataDirectory());
    const QString data = platform::files::dataDirectory() + QStringLiteral("/plist.plist");
    fx.writeEmptyStore();
    ASSERT_TRUE(QFile::exists(data));

    const QStringList ours{
        autostart + QStringLiteral("/Kalu TAVI.desktop"),
        autostart + QLatin1Char('/') + contract::scheduleHelperAgent + QStringLiteral(".desktop"),
        autostart + QLatin1Char('/') + contract::onlineAgentAgent + QStringLiteral(".desktop"),
        platform::launchagents::plistPath(contract::scheduleHelperAgent),
        platform::launchagents::plistPath(contract::onlineAgentAgent)};
    for (const QString &file : ours)
        ASSERT_TRUE(QFile::exists(file)) << file.toStdString();

    auto *button = named<QAbstractButton>(*fx.interface, "removeStartUpEntriesButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Remove Kalu TAVI's start-up entries"));
    button->click();

    for (const QString &file : ours) {
        EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
        ASSERT_FALSE(fx.alert.shown.isEmpty());
        EXPECT_TRUE(fx.alert.shown.last().message.contains(file)) << "named in the confirmation";
    }
    EXPECT_FALSE(QDir(platform::launchagents::folder()).exists()) << "the emptied agents' folder goes";
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_TRUE(QFile::exists(data));
    EXPECT_FALSE(named<QAbstractButton>(*fx.interface, "buttonToggleLoginItem")->isChecked());

    // Nothing left: it says so.
    button->click();
    EXPECT_EQ(fx.alert.shown.last().title, QStringLiteral("No Start-up Entries"));
}

} // namespace
