// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's light or dark preference through a settings portal on the real session bus: a stand-in
// portal of the test's own, on a connection of its own, under a name of its own.
#include "platform/AppearancePortal.h"
#include "support/FakePortal.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

using Preference = platform::AppearancePortal::Preference;

namespace {

template <typename Pred> bool pumpUntil(Pred done, int ms = 3000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

QString portalName(const char *what)
{
    return QStringLiteral("com.KaluTAVI.Test.Portal.%1.p%2")
        .arg(what)
        .arg(QCoreApplication::applicationPid());
}

} // namespace

TEST(AppearancePortal, ReadsThePreferenceAndFollowsItsChanges)
{
    FakePortal portal(portalName("follow"));
    portal.value = 1u;
    platform::AppearancePortal appearance(portalName("follow"));
    QList<Preference> told;
    QObject::connect(&appearance, &platform::AppearancePortal::preferenceChanged,
                     [&told](Preference p) { told << p; });
    ASSERT_TRUE(pumpUntil([&] { return appearance.preference() == Preference::Dark; }));

    portal.change("org.freedesktop.appearance", "color-scheme", 2u);
    ASSERT_TRUE(pumpUntil([&] { return appearance.preference() == Preference::Light; }));
    // Other settings, and values the portal does not define, are no preference of ours.
    portal.change("org.gnome.desktop.interface", "color-scheme", QStringLiteral("prefer-dark"));
    portal.change("org.freedesktop.appearance", "accent-color", 1u);
    portal.change("org.freedesktop.appearance", "color-scheme", 0u);
    ASSERT_TRUE(pumpUntil([&] { return appearance.preference() == Preference::None; }));
    portal.change("org.freedesktop.appearance", "color-scheme", 7u);
    portal.change("org.freedesktop.appearance", "color-scheme", 1u);
    ASSERT_TRUE(pumpUntil([&] { return appearance.preference() == Preference::Dark; }));

    // Another program on the bus cannot speak for the portal.
    FakePortal impostor(portalName("impostor"));
    impostor.change("org.freedesktop.appearance", "color-scheme", 2u);
    portal.change("org.freedesktop.appearance", "accent-color", 2u);
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(appearance.preference(), Preference::Dark);
    EXPECT_EQ(told,
              (QList<Preference>{Preference::Dark, Preference::Light, Preference::None, Preference::Dark}));
}

TEST(AppearancePortal, WithoutAPortalOrItsSettingThereIsNoPreference)
{
    platform::AppearancePortal nobody(portalName("absent"));
    FakePortal silent(portalName("silent"));
    platform::AppearancePortal unstated(portalName("silent"));
    ASSERT_TRUE(pumpUntil([&] { return silent.reads == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(nobody.preference(), Preference::None);
    EXPECT_EQ(unstated.preference(), Preference::None);
}
