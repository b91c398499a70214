// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/AppFixture.h"

#include "controller/Categories.h"
#include "controller/Protocol.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QSet>

#include <gtest/gtest.h>

// Checks three tables the application controller runs on: the requests it posts, the observations
// it listens with, and the categories that tie its widgets to results. Each test builds its own
// AppFixture, so no registrations or counts carry over. Requests go out through the app and are
// read back from the fixture's bus; observations take the opposite path, from a bus post to a
// handler that changes the app's session.
TEST(Protocol, RequestsCarryTheFixedUserInfoAndAskForImmediateDelivery)
{
    AppFixture f;
    for (const protocol::Request *request : protocol::requests())
        f.app->postRequest(*request);
    ASSERT_EQ(f.bus.posts().size(), protocol::requests().size());
    const QVariantMap fixed{{"name", "John Doe"}, {"phone", "22222222222"}, {"address", "Dummy address"}};
    QSet<QString> objects;
    for (const auto &post : f.bus.posts()) {
        EXPECT_EQ(post.notification.userInfo, fixed) << post.notification.name.toStdString();
        EXPECT_TRUE(post.deliverImmediately);
        objects << post.notification.object;
    }
    // The set merges repeated objects, so this fixes which objects occur, not how many requests
    // use each.
    EXPECT_EQ(objects, (QSet<QString>{"com.test.net", "ScanSkipped", "DoTAVIFixingCancelled"}));
    EXPECT_EQ(f.app->center, &f.bus);
}

TEST(Protocol, EachObservationIsHeldOnceAndFiltersOnItsObject)
{
    AppFixture f;
    f.writeEmptyStore();
    int delivered = 0;
    const protocol::Observation probe{"Junk Clean Notification", "JunkCleanCompleted", "probe",
                                      [](AppDelegate &a, const platform::Notification &) {
                                          ++a.session.fixIssuesAwaited; // any visible effect will do
                                      }};
    f.app->observe(probe);
    f.app->observe(probe);
    f.bus.post("Junk Clean Notification", "com.test.net", {}, true); // a request, not a completion
    // Only this post matches the probe's object, so the count is 1; a second registration held for
    // the same probe would make it 2.
    f.bus.post("Junk Clean Notification", "JunkCleanCompleted", {}, true);
    f.advance(0);
    delivered = f.app->session.fixIssuesAwaited;
    EXPECT_EQ(delivered, 1);
    // One call must end delivery even though observe ran twice.
    f.app->stopObserving(probe);
    f.bus.post("Junk Clean Notification", "JunkCleanCompleted", {}, true);
    f.advance(0);
    EXPECT_EQ(f.app->session.fixIssuesAwaited, 1);

    QSet<QString> keys;
    for (const protocol::Observation *o : protocol::observations())
        keys << QString("%1/%2").arg(o->name, o->object);
    EXPECT_EQ(keys.size(), protocol::observations().size()); // name and object identify a completion
}

TEST(Categories, EveryCategoryHasItsOutletsInOrder)
{
    AppFixture f;
    const auto &table = categories();
    for (int i = 0; i < int(table.size()); ++i) {
        const CategoryInfo &c = table[i];
        // Later lookups such as table[JunkFiles] rely on position and index agreeing.
        EXPECT_EQ(c.index, i);
        AppDelegate &a = *f.app;
        const QList<QWidget *> outlets{a.*c.resultField,        a.*c.tickImage, a.*c.checkBox,
                                       a.*c.statusLabel,        a.*c.skipField, a.*c.recommendationBox,
                                       a.*c.recommendationLabel};
        for (QWidget *w : outlets)
            EXPECT_NE(w, nullptr) << c.progressText;
        // Comparing two booleans checks both directions: rows before BinaryCutter must have a
        // countCopy, and rows from it on must have none.
        EXPECT_EQ(c.countCopy == nullptr, i >= BinaryCutter);
        EXPECT_EQ(!c.cleanPage.has_value(), i >= BinaryCutter);
    }
    EXPECT_EQ(QString(table[JunkFiles].resultKey), "Junk Files");
    // Compares addresses, so an equal copy of the observation would fail.
    EXPECT_EQ(table[TrashFiles].group, &protocol::systemCleanCompleted);
}
