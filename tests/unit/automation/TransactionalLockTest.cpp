// SPDX-License-Identifier: GPL-3.0-or-later
// Two programs change "infoTransactional.plist" at once: the window stores "SOI"/"OCS", the online agent
// removes "OCS". Each change is a fresh read, the change and an atomic write under one lock.
#include "support/TempHome.h"

#include "platform/FileLock.h"
#include "platform/PropertyList.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

TEST(TransactionalLock, TwoWritersLoseNoKey)
{
    TempHome home;
    const QString file = home.write(home.dataDirectory() + "/infoTransactional.plist",
                                    platform::plist::toXml(platform::Dictionary()));
    constexpr int rounds = 150;
    // A writer that waits longer than the lock's bound gives up and says so (the window must not freeze);
    // on a loaded machine one of 300 back-to-back changes can. What no writer may do is lose a change it
    // reported as made.
    std::atomic<int> made{0};
    QStringList given;
    std::mutex givenMutex;
    const auto writer = [&](const char *prefix) {
        for (int i = 0; i < rounds; ++i) {
            const QString key = QString::fromLatin1(prefix) + QString::number(i);
            QString why;
            const bool ok = platform::plist::updateLocked(
                file,
                [&](platform::Dictionary &d) {
                    d.set(key, QStringLiteral("x"));
                    return true;
                },
                platform::plist::Missing::Skip, &why);
            if (ok) {
                ++made;
                const std::lock_guard<std::mutex> hold(givenMutex);
                given << key;
            } else {
                EXPECT_EQ(why, "lock held by another program") << key.toStdString();
            }
        }
    };
    std::thread window(writer, "window"), agent(writer, "agent");
    window.join();
    agent.join();
    const auto result = platform::plist::readDictionary(file);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->size(), made.load());
    for (const QString &key : given)
        EXPECT_EQ(result->string(key), "x") << key.toStdString();
    EXPECT_GE(made.load(), 2 * rounds - 10); // nearly all: the lock is shared, not taken by one writer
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
