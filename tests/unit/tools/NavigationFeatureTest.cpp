// SPDX-License-Identifier: GPL-3.0-or-later
// The pages on their own: what the other areas are told as the overlay changes, and when.
#include "navigation/NavigationFeature.h"
#include "Session.h"

#include <QMainWindow>
#include <QStackedWidget>
#include <QStringList>

#include <gtest/gtest.h>

// Runs the navigation on bare widgets, without the application, and records what it reports while
// the overlay opens, changes page and closes. Each report notes the state of the widget at that
// moment, so the log proves whether it came before or after the change.
TEST(NavigationFeature, TheOtherAreasHearOfOverlayChangesBeforeAndAfterThem)
{
    QMainWindow window;
    QStackedWidget pages;
    QStackedWidget overlayPages(&window);
    overlayPages.setWindowFlags(Qt::Window);
    // One page for each index up to the last, because a stacked widget ignores an index it does
    // not have.
    for (int i = 0; i <= int(OverlayPage::Recommendations); ++i)
        overlayPages.addWidget(new QWidget);
    window.show();

    QStringList heard;
    NavigationFeature::Controls controls{};
    controls.window = &window;
    controls.pages = &pages;
    controls.overlay = &overlayPages;
    controls.overlayPages = &overlayPages;
    Session session;
    NavigationFeature::Reports reports;
    reports.overlayPageChanging = [&] {
        heard << QStringLiteral("changing %1").arg(overlayPages.currentIndex());
    };
    reports.overlayClosing = [&] {
        heard << QStringLiteral("closing, shown %1").arg(overlayPages.isVisible());
    };
    reports.overlayClosed = [&] {
        heard << QStringLiteral("closed, shown %1").arg(overlayPages.isVisible());
    };
    NavigationFeature navigation(controls, session, reports);

    navigation.openOverlayPage(OverlayPage::Settings);
    EXPECT_EQ(overlayPages.currentIndex(), int(OverlayPage::Settings));
    EXPECT_TRUE(overlayPages.isVisible());
    navigation.selectPage(OverlayPage::AllTools);
    navigation.closeOverlay();
    EXPECT_FALSE(overlayPages.isVisible());
    // "changing" carries the page being left: 0 at the start, then 7 for Settings. The overlay is
    // still visible at "closing" and gone at "closed".
    EXPECT_EQ(heard, (QStringList{"changing 0", "changing 7", "closing, shown 1", "closed, shown 0"}));
}
