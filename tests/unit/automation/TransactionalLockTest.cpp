// SPDX-License-Identifier: GPL-3.0-or-later
// Two programs change "infoTransactional.plist" at once: the window stores "SOI"/"OCS", the online agent
// removes "OCS". Each change is a fresh read, the change and an atomic write under one lock.
#include "support/TempHome.h"

#include "platform/FileLock.h"
#include "platform/PropertyList.h"

#include <QFile>

#include <gtest/gtest.h>

#include <thread>

TEST(TransactionalLock, TwoWritersLoseNoKey)
{
    TempHome home;
    const QString file = home.write(home.dataDirectory() + "/infoTransactional.plist",
                                    platform::plist::toXml(platform::Dictionary()));
    constexpr int rounds = 150;
    const auto writer = [&file](const char *prefix) {
        for (int i = 0; i < rounds; ++i) {
            platform::plist::updateLocked(file, [&](platform::Dictionary &d) {
                d.set(QString::fromLatin1(prefix) + QString::number(i), QStringLiteral("x"));
                return true;
            });
        }
    };
    std::thread window(writer, "window"), agent(writer, "agent");
    window.join();
    agent.join();
    const auto result = platform::plist::readDictionary(file);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->size(), 2 * rounds);
}

TEST(TransactionalLock, MissingOrUnreadableFilesAreLeftAlone)
{
    TempHome home;
    const QString missing = home.dataDirectory() + "/infoTransactional.plist";
    const auto set = [](platform::Dictionary &d) {
        d.set("OCS", "2");
        return true;
    };
    EXPECT_FALSE(platform::plist::updateLocked(missing, set));
    EXPECT_FALSE(QFile::exists(missing));
    const QString damaged = home.write(home.dataDirectory() + "/other.plist", "damaged");
    EXPECT_FALSE(platform::plist::updateLocked(damaged, set, platform::plist::Missing::Create));
    QFile kept(damaged);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "damaged");
    EXPECT_TRUE(platform::plist::updateLocked(missing, set, platform::plist::Missing::Create));
    EXPECT_EQ(platform::plist::readDictionary(missing)->string("OCS"), "2");
}
