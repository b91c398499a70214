// SPDX-License-Identifier: GPL-3.0-or-later
// No key press nobody meant cleans anything: the controls that clean or remove are never default buttons,
// never get the focus by themselves, and act on Space only after the user moved the focus to them.
#include "window/Interface.h"
#include "window/Pages.h"
#include "widgets/Widgets.h"
#include "window/Wiring.h"
#include "support/AppFixture.h"
#include "support/FakeEngine.h"
#include "unit/app_scan/ScanTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The actions that clean, empty or remove something.
const QStringList kDeletingActions{
    "doTAVIMaintenance:",        "performJunkFilesClean:",      "performTrashFilesClean:",
    "performAppJunkFilesClean:", "performInternetIssuesClean:", "performSystemHistoryClean:",
    "removeStartUpEntries:"};

QWidget *named(const Interface &ui, const QString &name)
{
    for (QWidget *root : ui.roots()) {
        if (root->objectName() == name)
            return root;
        if (QWidget *found = root->findChild<QWidget *>(name))
            return found;
    }
    return nullptr;
}

// Every control wired to one of those actions, found through the wiring rather than the layout's marks.
QList<QAbstractButton *> deletingControls(const Interface &ui)
{
    QList<QAbstractButton *> controls;
    for (const wiring::Wire &wire : wiring::table(ui)) {
        for (const QString &action : wire.actions)
            if (kDeletingActions.contains(action))
                if (auto *button = qobject_cast<QAbstractButton *>(named(ui, wire.control)))
                    controls << button;
    }
    return controls;
}

// The user's Tab onto target, from the control before it.
void tabTo(QWidget *target)
{
    target->window()->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(target->window()));
    QWidget *before = target->previousInFocusChain();
    while (before != target &&
           !(before->isVisible() && before->isEnabled() && (before->focusPolicy() & Qt::TabFocus)))
        before = before->previousInFocusChain();
    before->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    QCoreApplication::sendPostedEvents(); // the Tab has been handled
}

class SafeKeysTest : public ::testing::Test
{
protected:
    void launchWithResults(bool firstLaunch)
    {
        f.workspace.running << QString::fromLatin1(scantest::engineId);
        engine.answerLikeTheEngine(scantest::resultsInEveryCategory());
        if (!firstLaunch) {
            platform::Dictionary stored;
            scantest::select(stored,
                             {"junkFilesCheck", "TrashFilesCheck", "SystemHistoryCheck", "AppsJunkCheck"});
            f.writeStore(stored);
        }
        f.launch();
        if (!firstLaunch)
            f.app->scanIssues();
        f.advance(20); // the scan and its presentation, then the home page
        ASSERT_EQ(f.app->tabview->currentIndex(), int(MainPage::Home));
        ASSERT_EQ(ui::text(f.app->scanAgaintf), "Fix Issues");
    }
    QMainWindow *main() const { return f.interface->mainWindow(); }
    // Every clean the window asked the engine for.
    int cleansRequested() const
    {
        int n = engine.requestCount(QStringLiteral("Plugin Notification"));
        for (const contract::SingleClean &clean : contract::singleCleans)
            n += engine.requestCount(clean.request.name);
        return n;
    }
    void expectFocusOnNothingThatCleans(const char *where)
    {
        const QList<QAbstractButton *> deleting = deletingControls(*f.interface);
        QWidget *focus = QApplication::focusWidget();
        EXPECT_FALSE(focus && deleting.contains(focus))
            << where << ": the focus is on " << focus->objectName().toStdString();
    }

    AppFixture f;
    FakeEngine engine{f.bus, f.scheduler};
};

TEST_F(SafeKeysTest, ControlsThatCleanAreNeverDefaultButtons)
{
    const QList<QAbstractButton *> deleting = deletingControls(*f.interface);
    ASSERT_GE(deleting.size(), 8);
    for (QAbstractButton *control : deleting) {
        SCOPED_TRACE(control->objectName().toStdString());
        auto *push = qobject_cast<QPushButton *>(control);
        ASSERT_NE(push, nullptr);
        EXPECT_FALSE(push->autoDefault());
        EXPECT_FALSE(push->isDefault());
    }
}

// The first launch's notice comes up during the scan; a Return to dismiss it, and more Returns and Spaces
// after it, clean nothing, however long the home page has offered Fix Issues.
TEST_F(SafeKeysTest, ReturnWhileTheFirstLaunchNoticeIsUpCleansNothing)
{
    f.statusAreaAvailable = false;
    main()->show();
    QCoreApplication::processEvents();
    launchWithResults(true);
    auto *notice = main()->findChild<QMessageBox *>(QStringLiteral("statusAreaNotice"));
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(notice->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(notice)) << "the notice has the keyboard while it is shown";
    expectFocusOnNothingThatCleans("with the notice up");

    ASSERT_NE(notice->focusWidget(), nullptr);
    QTest::keyClick(notice->focusWidget(), Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(main()->findChild<QMessageBox *>(QStringLiteral("statusAreaNotice")), nullptr)
        << "Return dismissed the notice";

    main()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main()));
    expectFocusOnNothingThatCleans("after the notice");
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        QTest::keyClick(main()->focusWidget() ? main()->focusWidget() : main(), key);
        QTest::keyClick(f.app->scanAgaintf, key); // even at the Fix Issues button itself
    }
    f.advance(10);
    EXPECT_EQ(cleansRequested(), 0);
    EXPECT_FALSE(f.app->testView->isVisible()) << "no run started";

    // The user's own Tab to it, then Space: that is meant.
    tabTo(f.app->scanAgaintf);
    ASSERT_EQ(QApplication::focusWidget(), f.app->scanAgaintf);
    QTest::keyClick(f.app->scanAgaintf, Qt::Key_Return);
    f.advance(0.1);
    EXPECT_EQ(cleansRequested(), 0) << "Return never presses a control that cleans";
    QTest::keyClick(f.app->scanAgaintf, Qt::Key_Space);
    f.advance(0.1);
    EXPECT_EQ(engine.requestCount(QStringLiteral("Plugin Notification")), 1);
}

// Every page of the main window and the overlay, and every pop-up, leaves the focus off the controls that
// clean, also when the focus was on a control of the page that goes.
TEST_F(SafeKeysTest, NoPageOrPopUpPutsTheFocusOnAControlThatCleans)
{
    main()->show();
    QApplication::setActiveWindow(main());
    launchWithResults(false);

    // The user had tabbed to Skip; the scan ends and the home page replaces the scanning page.
    f.app->scanIssues();
    f.advance(1.5);
    f.app->cancelbutton->setFocus(Qt::TabFocusReason);
    f.advance(20);
    ASSERT_EQ(f.app->tabview->currentIndex(), int(MainPage::Home));
    expectFocusOnNothingThatCleans("home after a scan");

    for (int page = 0; page < f.app->tabview->count(); ++page) {
        ui::selectPage(f.app->tabview, page);
        expectFocusOnNothingThatCleans(qPrintable(QStringLiteral("main page %1").arg(page)));
    }
    ui::selectPage(f.app->tabview, MainPage::Home);

    // The overlay's pages as their own actions open them.
    const std::pair<const char *, void (AppDelegate::*)(QObject *)> openers[] = {
        {"junk", &AppDelegate::cleanJunkFiles},
        {"trash", &AppDelegate::cleanTrashFiles},
        {"application junk", &AppDelegate::cleanAppJunkFiles},
        {"internet", &AppDelegate::cleanInternetIssuesFiles},
        {"history", &AppDelegate::cleanSystemHistoryFiles},
        {"settings", &AppDelegate::settings},
        {"one click settings", &AppDelegate::oneClickSettings},
        {"automatic maintenance", &AppDelegate::autoMaintenanceSettings},
        {"never clean", &AppDelegate::neverCleanSettings},
        {"all tools", &AppDelegate::allTools},
        {"memory", &AppDelegate::systemMemory},
        {"drive", &AppDelegate::driveUtilization},
        {"recommendations", &AppDelegate::enhancementReccommendations},
    };
    for (const auto &[name, open] : openers) {
        (f.app.get()->*open)(nullptr);
        ASSERT_TRUE(f.app->testView->isVisible()) << name;
        QApplication::setActiveWindow(f.app->testView);
        expectFocusOnNothingThatCleans(name);
        EXPECT_TRUE(f.app->testView->isAncestorOf(QApplication::focusWidget()))
            << name << ": takes the keyboard";
    }
    f.app->closeTab(nullptr);
    f.app->fixIssues(); // the one-click page
    QApplication::setActiveWindow(f.app->testView);
    expectFocusOnNothingThatCleans("one-click page");

    // The pop-ups never take the keyboard: none of their controls can have the focus.
    for (QWidget *popUp : f.interface->popUps()) {
        for (auto *button : popUp->findChildren<QAbstractButton *>()) {
            SCOPED_TRACE(button->objectName().toStdString());
            EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
            auto *push = qobject_cast<QPushButton *>(button);
            EXPECT_FALSE(push && push->isDefault());
        }
    }
}

// The keyboard path of the review: Ctrl+1, Tab to a row's Clean control, Space. The page that opens takes the
// keyboard on its first control that removes nothing, keeps Tab to itself, and Escape closes it with the
// focus back on the row's control; no key of it cleaned anything.
TEST_F(SafeKeysTest, AnOverlayPageOpenedFromTheKeyboardTakesItAndGivesItBack)
{
    main()->show();
    launchWithResults(false);
    main()->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == main(); }));
    QTest::keyClick(main(), Qt::Key_1, Qt::ControlModifier);
    QWidget *row = named(*f.interface, "homeCleanInternetButton");
    ASSERT_NE(row, nullptr);
    for (int i = 0; i < 20 && QApplication::focusWidget() != row; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : main(), Qt::Key_Tab);
        QCoreApplication::sendPostedEvents();
    }
    ASSERT_EQ(QApplication::focusWidget(), row);
    QTest::keyClick(row, Qt::Key_Space);
    ASSERT_EQ(f.app->cleantabview->currentIndex(), int(OverlayPage::InternetClean));
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == f.app->testView; }));
    EXPECT_EQ(QApplication::focusWidget(), f.app->cacheCheckButton) << "its first control";
    expectFocusOnNothingThatCleans("the internet issues page");

    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(f.app->testView->isAncestorOf(QApplication::focusWidget())) << "Tab stays in the overlay";
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(f.app->testView->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == main(); }));
    EXPECT_EQ(QApplication::focusWidget(), row);
    f.advance(1);
    EXPECT_EQ(cleansRequested(), 0);
}

// Focus the window moves on by itself (the control before was hidden or disabled) lands with the reason
// Tab; Space there does nothing until the user moves the focus there.
TEST_F(SafeKeysTest, FocusTheWindowMovedOnDoesNotPressAControlThatCleans)
{
    main()->show();
    launchWithResults(false);
    f.app->cleanJunkFiles(nullptr);
    QApplication::setActiveWindow(f.app->testView);
    QAbstractButton *clean = f.app->junkCleanButton;

    clean->setFocus(Qt::TabFocusReason); // no key pressed
    ASSERT_TRUE(clean->hasFocus());
    QTest::keyClick(clean, Qt::Key_Space);
    f.advance(0.1);
    EXPECT_EQ(cleansRequested(), 0);

    tabTo(clean);
    ASSERT_EQ(QApplication::focusWidget(), clean);
    QTest::keyClick(clean, Qt::Key_Space);
    f.advance(0.1);
    EXPECT_EQ(engine.requestCount(QStringLiteral("Junk Clean Notification")), 1);
}

} // namespace
