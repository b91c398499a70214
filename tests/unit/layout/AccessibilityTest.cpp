// SPDX-License-Identifier: GPL-3.0-or-later
// What assistive tools see of the real windows (offscreen) and what their actions do: a toggle or a press
// acts as a click, the main menu opens and lists its items, the settings tabs say which one is selected, and
// the recommendation buttons say what they do.
#include "window/Interface.h"
#include "window/Pages.h"
#include "widgets/Widgets.h"
#include "support/AppFixture.h"
#include "support/FakeEngine.h"
#include "unit/app_scan/ScanTestSupport.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using Action = const QString &(*)();

QAccessibleInterface *accessibleOf(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// An assistive tool's action on a control; what it does runs once the tool's call has returned.
void act(QObject *control, Action action)
{
    QAccessibleInterface *accessible = accessibleOf(control);
    ASSERT_TRUE(accessible && accessible->actionInterface()) << control->objectName().toStdString();
    ASSERT_TRUE(accessible->actionInterface()->actionNames().contains(action()))
        << control->objectName().toStdString() << " offers no " << action().toStdString();
    accessible->actionInterface()->doAction(action());
    QCoreApplication::sendPostedEvents();
}

class AccessibilityTest : public ::testing::Test
{
protected:
    template <typename T = QWidget> T *w(const char *name) const
    {
        T *found = findNamed<T>(*f.interface, name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    AppFixture f;
};

// A tool's toggle or press on a check box, radio button or switch is a click: the action wired to the
// click runs, as it does for the mouse and the keyboard.
TEST_F(AccessibilityTest, EveryToggleIsClickedByAssistiveTools)
{
    f.app->settings(nullptr);
    QList<QAbstractButton *> toggles;
    for (QWidget *root : f.interface->roots())
        for (QAbstractButton *button : root->findChildren<QAbstractButton *>())
            if (button->isCheckable() && button->isEnabled())
                toggles << button;
    ASSERT_FALSE(toggles.isEmpty());
    for (QAbstractButton *toggle : toggles) {
        SCOPED_TRACE(toggle->objectName().toStdString());
        const QSignalSpy clicked(toggle, &QAbstractButton::clicked);
        EXPECT_EQ(accessibleOf(toggle)->state().checked, toggle->isChecked());
        act(toggle, QAccessibleActionInterface::toggleAction);
        EXPECT_EQ(clicked.count(), 1);
        act(toggle, QAccessibleActionInterface::pressAction);
        EXPECT_EQ(clicked.count(), 2);
    }
}

// The review's path: the switch on, "On a schedule", then each schedule type, all through a tool's actions;
// each shows what a click shows.
TEST_F(AccessibilityTest, AutomaticMaintenanceIsSetUpThroughAssistiveTools)
{
    f.app->settings(nullptr);
    act(w("autoTabButton"), QAccessibleActionInterface::pressAction);
    ASSERT_EQ(w<QStackedWidget>("settingsTabView")->currentIndex(), 2) << "the automatic maintenance tab";
    auto *schedules = w<QStackedWidget>("onScheduleTabView");
    const struct
    {
        const char *control;
        Action action;
        QStringList shown;
        int schedulePage; // -1: the schedule types are hidden
    } steps[] = {
        {"onOfButton",
         QAccessibleActionInterface::pressAction,
         {"startAutoIdleButton", "startAutoOnScheduleButton"},
         -1},
        {"startAutoOnScheduleButton",
         QAccessibleActionInterface::toggleAction,
         {"dailyButton", "runOnceButton", "weeklyButton"},
         -1},
        {"dailyButton", QAccessibleActionInterface::toggleAction, {"onScheduleDailyDatePicker"}, 0},
        {"runOnceButton",
         QAccessibleActionInterface::pressAction,
         {"runOnceDPForDate", "runOnceDPForTime"},
         1},
        {"weeklyButton", QAccessibleActionInterface::toggleAction, {"weeklyCB"}, 2},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.control);
        act(w(step.control), step.action);
        for (const QString &name : step.shown)
            EXPECT_TRUE(w(name.toLatin1().constData())->isVisible()) << name.toStdString();
        EXPECT_EQ(schedules->isVisible() ? schedules->currentIndex() : -1, step.schedulePage);
    }
    EXPECT_TRUE(w<QAbstractButton>("weeklyButton")->isChecked());
    EXPECT_FALSE(w<QAbstractButton>("dailyButton")->isChecked()) << "one schedule type at a time";

    // Off again: the modes and the types go, as a click takes them.
    act(w("onOfButton"), QAccessibleActionInterface::pressAction);
    for (const char *gone : {"startAutoOnScheduleButton", "dailyButton", "onScheduleTabView"})
        EXPECT_FALSE(w(gone)->isVisible()) << gone;
    EXPECT_FALSE(w<QAbstractButton>("weeklyButton")->isChecked());
}

// A tool's press on "Main menu" opens the menu; while it is open it is the button's child, with the items,
// and a tool's press on an item runs it and closes the menu.
TEST_F(AccessibilityTest, TheMainMenuOpensForAssistiveToolsWithItsItems)
{
    f.interface->mainWindow()->show();
    auto *button = w<QAbstractButton>("mainMenuButton");
    auto *menu = f.interface->mainWindow()->findChild<QMenu *>(QStringLiteral("mainMenu"));
    ASSERT_NE(menu, nullptr);
    QAccessibleInterface *accessible = accessibleOf(button);
    EXPECT_EQ(accessible->role(), QAccessible::ButtonMenu);
    EXPECT_TRUE(accessible->state().hasPopup);
    EXPECT_EQ(accessible->childCount(), 0) << "no items while the menu is closed";

    QStringList items;
    bool expanded = false;
    bool stillOpen = false;
    const int opened = int(f.workspace.opened.size());
    // The menu runs its own loop: what a tool sees of it is read there, and the menu is closed after it
    // whatever the checks found.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [&] {
        QTimer::singleShot(0, menu, [&] {
            QTimer::singleShot(0, menu, [&] {
                stillOpen = menu->isVisible();
                menu->close();
            });
            expanded = accessible->state().expanded;
            QAccessibleInterface *child = accessible->childCount() == 1 ? accessible->child(0) : nullptr;
            ASSERT_NE(child, nullptr);
            EXPECT_EQ(child->object(), menu);
            EXPECT_EQ(child->text(QAccessible::Name), QLatin1String("Main menu"));
            EXPECT_EQ(accessible->indexOfChild(child), 0);
            QAccessibleInterface *help = nullptr;
            for (int i = 0; i < child->childCount(); ++i) {
                QAccessibleInterface *item = child->child(i);
                if (item->role() != QAccessible::MenuItem || item->text(QAccessible::Name).isEmpty())
                    continue;
                items << item->text(QAccessible::Name);
                if (items.last() == QLatin1String("Help"))
                    help = item;
            }
            ASSERT_NE(help, nullptr);
            help->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        });
    });
    act(button, QAccessibleActionInterface::pressAction);
    EXPECT_TRUE(expanded);
    EXPECT_TRUE(items.contains(QLatin1String("Scan Now")));
    EXPECT_TRUE(items.contains(QLatin1String("Quit Kalu TAVI")));
    EXPECT_FALSE(stillOpen) << "the chosen item closed the menu";
    ASSERT_EQ(f.workspace.opened.size(), opened + 1) << "Help ran";
    EXPECT_EQ(accessible->childCount(), 0);
}

// The overlay is a dialog to assistive tools, named by the page it shows, so a screen reader says what
// opened as the overlay takes the keyboard.
TEST_F(AccessibilityTest, TheOverlayIsADialogNamedByItsPage)
{
    QAccessibleInterface *overlay = accessibleOf(f.interface->overlayWindow());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->role(), QAccessible::Dialog);
    const std::pair<void (AppDelegate::*)(QObject *), const char *> pages[] = {
        {&AppDelegate::settings, "Settings"},
        {&AppDelegate::allTools, "All Tools"},
        {&AppDelegate::enhancementReccommendations, "Recommendations"},
    };
    for (const auto &[open, title] : pages) {
        (f.app.get()->*open)(nullptr);
        EXPECT_EQ(overlay->text(QAccessible::Name), QLatin1String(title));
        f.app->closeTab(nullptr);
    }
}

// The settings tabs are page tabs; the one whose page shows is selected, whichever way it was chosen.
TEST_F(AccessibilityTest, SettingsTabsSayWhichIsSelected)
{
    f.app->settings(nullptr);
    const char *tabs[] = {"generalTabButton", "oneClickTabButton", "autoTabButton", "neverCleanTabButton"};
    const auto selected = [&] {
        QStringList names;
        for (const char *tab : tabs) {
            QAccessibleInterface *accessible = accessibleOf(w(tab));
            EXPECT_EQ(accessible->role(), QAccessible::PageTab) << tab;
            EXPECT_TRUE(accessible->state().selectable) << tab;
            if (accessible->state().selected)
                names << QString::fromLatin1(tab);
        }
        return names;
    };
    EXPECT_EQ(selected(), QStringList{"generalTabButton"});
    for (const char *tab :
         {"neverCleanTabButton", "oneClickTabButton", "autoTabButton", "generalTabButton"}) {
        act(w(tab), QAccessibleActionInterface::pressAction);
        EXPECT_EQ(selected(), QStringList{QString::fromLatin1(tab)});
    }
    // Chosen by the window itself (its "click here" link): the same.
    f.app->autoMaintenanceClickHere(nullptr);
    EXPECT_EQ(selected(), QStringList{"autoTabButton"});
}

// Each recommendation button is named by what it does to its category: a scan before anything was found,
// the category's clean after a scan found something there.
TEST_F(AccessibilityTest, RecommendationButtonsAreNamedByWhatTheyDo)
{
    FakeEngine engine{f.bus, f.scheduler};
    const struct
    {
        const char *button;
        const char *beforeScan;
        const char *afterScan; // null: hidden after a scan that found nothing there
    } buttons[] = {
        {"erJunkCleantf", "Scan for junk files", "Clean junk files"},
        {"erBrowserCleantf", "Scan for internet issues", "Clean internet issues"},
        {"erSystemHistoryCleantf", "Scan for system history", "Clean system history"},
        {"erTrashCleantf", "Scan for trash files", "Clean trash files"},
        {"erAppJunkCleantf", "Scan for application junk files", "Clean application junk files"},
        {"erBinaryJunkCleantf", "Scan for binary cutter files", nullptr},
        {"erExtionFilesCleantf", "Scan for extension issues", nullptr},
    };
    f.app->enhancementReccommendations(nullptr);
    for (const auto &b : buttons) {
        EXPECT_EQ(accessibleOf(w(b.button))->text(QAccessible::Name), QLatin1String(b.beforeScan))
            << b.button;
        EXPECT_EQ(ui::text(w(b.button)), QLatin1String("Scan")) << b.button;
    }
    f.app->closeTab(nullptr);

    f.workspace.running << QString::fromLatin1(scantest::engineId);
    engine.answerLikeTheEngine(scantest::resultsInEveryCategory());
    f.launch();
    f.advance(20);
    ASSERT_EQ(ui::text(f.app->scanAgaintf), "Fix Issues");
    f.app->enhancementReccommendations(nullptr);
    QStringList names;
    for (const auto &b : buttons) {
        QWidget *button = w(b.button);
        if (!b.afterScan) {
            EXPECT_FALSE(button->isVisible()) << b.button;
            continue;
        }
        ASSERT_TRUE(button->isVisible()) << b.button;
        EXPECT_EQ(accessibleOf(button)->text(QAccessible::Name), QLatin1String(b.afterScan)) << b.button;
        names << accessibleOf(button)->text(QAccessible::Name);
    }
    EXPECT_EQ(names.size(), 5);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size()) << "no two alike";
}

} // namespace
