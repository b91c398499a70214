// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <gtest/gtest.h>

using platform::DBusNotificationCenter;
using platform::InProcessNotificationCenter;
using platform::Notification;

namespace {
// Lets real bus traffic arrive, up to a bounded time, until the condition holds.
template <typename Pred> bool pumpUntil(Pred done, int ms = 3000)
{
    // Events are handled in rounds of at most 20 ms, so the condition is looked at often. The
    // deadline turns a signal that never comes into a failed check instead of a hang.
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The result tells a condition that was met from time that ran out, so callers can assert on
    // it.
    return done();
}

void pumpFor(int ms)
{
    // The condition never holds, so the whole time is spent handling events. Tests use this to
    // give an unwanted signal the chance to arrive.
    pumpUntil([] { return false; }, ms);
}

// Other tests share the session bus, some with real programs on it: these tests use names of their own.
QString unique(const char *name)
{
    // The process id keeps two runs on the same bus from hearing each other. Within one run the
    // same name gives the same text, so poster and listener agree.
    return QString("%1 %2").arg(QString::fromLatin1(name)).arg(QCoreApplication::applicationPid());
}
} // namespace

TEST(InProcessNotificationCenter, DeliversLaterFiltersByObjectAndHoldsOnce)
{
    // Deliveries wait in this scheduler until runPending(), so the test decides when they happen
    // and needs no real time.
    platform::VirtualScheduler s;
    InProcessNotificationCenter center(s);
    QStringList got;
    // The address of this variable identifies the observer; its value plays no part.
    int observer = 0;
    EXPECT_TRUE(center.addObserver(&observer, "h", "Scan Notification", "SystemScanCompleted",
                                   [&](const Notification &n) { got << n.object; }));
    // Observer, handler name, notification name and object are all the same as before, so the call
    // returns false. Had it replaced or joined the first callback, "twice" would appear in the
    // list.
    EXPECT_FALSE(center.addObserver(&observer, "h", "Scan Notification", "SystemScanCompleted",
                                    [&](const Notification &n) { got << "twice " + n.object; }));
    // A null object accepts a notification from any object.
    center.addObserver(&observer, "any", "Scan Notification", QString(),
                       [&](const Notification &) { got << "any"; });

    center.post("Scan Notification", "SystemScanCompleted", {}, true);
    center.post("Scan Notification", "com.test.net", {}, true);
    EXPECT_TRUE(got.isEmpty()); // never synchronously
    s.runPending();
    // The first post reaches both handlers in the order they were added, the second just the one
    // without an object filter: two posts, three deliveries.
    EXPECT_EQ(got, (QStringList{"SystemScanCompleted", "any", "any"}));
    EXPECT_EQ(center.posts().size(), 2);
    EXPECT_TRUE(center.posts().first().deliverImmediately);
}

TEST(InProcessNotificationCenter, RemovedBeforeDeliveryDoesNotFire)
{
    platform::VirtualScheduler s;
    InProcessNotificationCenter center(s);
    int observer = 0, fired = 0;
    center.addObserver(&observer, "h", "N", "o", [&](const Notification &) { ++fired; });
    center.post("N", "o", {}, true);
    // The post is already queued at this point. A center that fixed its recipients when posting
    // would still call the handler.
    center.removeObserver(&observer, "h", "N", "o");
    s.runPending();
    EXPECT_EQ(fired, 0);
}

class BusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so a machine without a session bus
        // reports a skip and not a failure.
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus (run under dbus-run-session)";
    }
};

TEST_F(BusTest, SignalCarriesNameObjectUserInfoAndIsFilteredByTheDaemon)
{
    DBusNotificationCenter poster, listener;
    QList<Notification> got;
    int observer = 0;
    listener.addObserver(&observer, "done", unique("Junk Clean Notification"), "JunkCleanCompleted",
                         [&](const Notification &n) { got << n; });
    // Held once: a second registration would deliver twice.
    EXPECT_FALSE(listener.addObserver(&observer, "done", unique("Junk Clean Notification"),
                                      "JunkCleanCompleted", [&](const Notification &n) { got << n; }));
    pumpFor(100); // let the match rule reach the daemon

    // One post has the wrong object and the next the wrong name. They go out before the matching
    // one, so a filter that lets them through has time to show it.
    poster.post(unique("Junk Clean Notification"), "com.test.net", {{"name", "John Doe"}}, true);
    poster.post(unique("Other Notification"), "JunkCleanCompleted", {}, true);
    poster.post(unique("Junk Clean Notification"), "JunkCleanCompleted",
                {{"name", "John Doe"}, {"phone", "22222222222"}, {"address", "Dummy address"}}, true);
    ASSERT_TRUE(pumpUntil([&] { return !got.isEmpty(); }));
    // The first arrival ends the wait above. Pumping on gives a duplicate or a wrongly matched
    // signal time to come in before the count is checked.
    pumpFor(200);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got.first().name, unique("Junk Clean Notification"));
    EXPECT_EQ(got.first().object, "JunkCleanCompleted");
    EXPECT_EQ(got.first().userInfo.value("phone").toString(), "22222222222");
    EXPECT_EQ(got.first().userInfo.size(), 3);
}

TEST_F(BusTest, AnyObjectAndRemoval)
{
    DBusNotificationCenter poster, listener;
    int observer = 0, any = 0;
    listener.addObserver(&observer, "any", unique("Scan Notification"), QString(),
                         [&](const Notification &) { ++any; });
    pumpFor(100);
    poster.post(unique("Scan Notification"), "SystemScanCompleted", {}, true);
    poster.post(unique("Scan Notification"), "BrowserScanCompleted", {}, true);
    // Two different objects must both get through, as the observation names none.
    ASSERT_TRUE(pumpUntil([&] { return any == 2; }));
    listener.removeObserver(&observer, "any", unique("Scan Notification"), QString());
    EXPECT_FALSE(listener.isObserving(&observer, "any", unique("Scan Notification"), QString()));
    poster.post(unique("Scan Notification"), "RecentsScanCompleted", {}, true);
    // Absence can only be shown by waiting: the third post gets 300 ms to arrive wrongly.
    pumpFor(300);
    EXPECT_EQ(any, 2);
}

TEST_F(BusTest, AHandlerMayRemoveItsOwnObservation)
{
    DBusNotificationCenter poster, listener;
    int observer = 0, fired = 0;
    listener.addObserver(
        &observer, "once", unique("Plugin Notification"), "SystemCleanCompleted", [&](const Notification &) {
            ++fired;
            // The handler removes the observation that is being delivered, so the center must cope
            // with its records changing during the call.
            listener.removeObserver(&observer, "once", unique("Plugin Notification"), "SystemCleanCompleted");
        });
    pumpFor(100);
    poster.post(unique("Plugin Notification"), "SystemCleanCompleted", {}, true);
    // This second post is sent before any event is handled, so it may already be on its way when
    // the first delivery removes the handler. It must be dropped then.
    poster.post(unique("Plugin Notification"), "SystemCleanCompleted", {}, true);
    pumpFor(400);
    EXPECT_EQ(fired, 1);
}
