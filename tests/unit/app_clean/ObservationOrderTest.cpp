// SPDX-License-Identifier: GPL-3.0-or-later
#include "CleanTestSupport.h"

#include "controller/Protocol.h"

#include <QSet>

using namespace cleantest;

namespace {

// Checks that the controller already observes the answers to a request at the moment it posts that
// request. A wrapper around the fixture's bus keeps the set of current observations and stores a
// copy with each post, while forwarding the calls to the real test bus. The fixture rebuilds the
// controller on this wrapper, and each parameter case starts one action and names the request and
// the answers to look for. Requests and observations are both reduced to a "name|object" string,
// which is what lets the recorded posts and sets be compared with the protocol constants.
QString key(const char *name, const char *object)
{
    // The format must match the strings WatchedBus builds itself: name "A" and object "B" give
    // "A|B" in both places. A different separator here would make every lookup miss.
    return QString::fromLatin1(name) + QLatin1Char('|') + QString::fromLatin1(object);
}

// The bus as the controller sees it, noting which observations were held at the moment of each post: an
// answer that comes back before its observation is on the bus is lost on the real one.
class WatchedBus : public platform::NotificationCenter
{
public:
    // Only a reference is kept, so the wrapped bus has to outlive this object.
    explicit WatchedBus(platform::NotificationCenter &inner) : inner_(inner) {}
    void post(const QString &name, const QString &object, const QVariantMap &userInfo,
              bool deliverImmediately) override
    {
        // The copy is taken before forwarding, so whatever a handler adds or removes during the
        // inner post cannot change what is recorded. Later changes to held_ leave the stored set
        // as it was.
        heldAtPost.append({name + QLatin1Char('|') + object, held_});
        inner_.post(name, object, userInfo, deliverImmediately);
    }
    bool addObserver(const void *observer, const QString &handler, const QString &name, const QString &object,
                     platform::NotificationHandler fn) override
    {
        // The entry leaves out the observer and the handler, so two registrations for the same
        // name and object share one entry, and the first removal drops it.
        held_.insert(name + QLatin1Char('|') + object);
        return inner_.addObserver(observer, handler, name, object, std::move(fn));
    }
    void removeObserver(const void *observer, const QString &handler, const QString &name,
                        const QString &object) override
    {
        held_.remove(name + QLatin1Char('|') + object);
        inner_.removeObserver(observer, handler, name, object);
    }
    void removeObserver(const void *observer) override
    {
        // The set does not know which observer an entry belongs to, so it is emptied whole. This
        // matches the inner bus as long as a single observer registers through the wrapper.
        held_.clear();
        inner_.removeObserver(observer);
    }
    bool isObserving(const void *observer, const QString &handler, const QString &name,
                     const QString &object) const override
    {
        return inner_.isObserving(observer, handler, name, object);
    }

    // One pair per post, in posting order: the "name|object" of the post and the observations held
    // just before it was forwarded.
    QList<QPair<QString, QSet<QString>>> heldAtPost;

private:
    platform::NotificationCenter &inner_;
    QSet<QString> held_;
};

struct OrderCase
{
    // GoogleTest finds this friend through the argument's type and prints the case by its name in
    // failure messages.
    friend void PrintTo(const OrderCase &c, std::ostream *os) { *os << c.name; }
    const char *name;
    // The fixture is passed along for actions that need the test clock to move before their
    // request goes out.
    std::function<void(AppDelegate &, AppFixture &)> start;
    // Compared by name and object, not by address. The pointers here and in answers refer to
    // protocol objects that must outlive the case.
    const protocol::Request *request;
    std::vector<const protocol::Observation *> answers;
};

class ObservationOrder : public CleanFixture, public ::testing::WithParamInterface<OrderCase>
{
protected:
    ObservationOrder()
    {
        // The same controller on the watched bus.
        f.app.reset();
        // The members, watched among them, are built before this constructor body runs, so the
        // wrapper is ready to take the place of the fixture's own bus. The old controller is
        // destroyed first, so two never work on the same interface.
        Services services{f.scheduler, watched, f.local, f.workspace, f.alert, *f.defaults, [] {}, {}, false};
        f.app = std::make_unique<AppDelegate>(services, *f.interface);
    }
    ~ObservationOrder() override { f.app.reset(); } // it lets go of the watched bus on the way out
    // Derived members are destroyed before the inherited f. Without the reset in the destructor,
    // the controller would still hold this bus after it was gone.
    WatchedBus watched{f.bus};
};

// Gives the categories something to clean, since a page with a count of "0" stays closed. The
// totals agree with their parts: caches, cookies, history and downloads at 2 each make 8 internet
// issues, and the four recents at 2 each make 8 for the system history.
platform::Dictionary somethingEverywhere()
{
    return results({{"Junk Files", "2.50 MB"},
                    {"Junk Files Count", "10"},
                    {"Internet Issues Count", "8"},
                    {"Caches Count", "2"},
                    {"Cookies Count", "2"},
                    {"Internet History Count", "2"},
                    {"DownloadsHistory Count", "2"},
                    {"System History Count", "8"},
                    {"RecApps Count", "2"},
                    {"RecDocs Count", "2"},
                    {"RecPlaces Count", "2"},
                    {"RecServerList Count", "2"},
                    {"Trash Files Count", "4"},
                    {"Application Junks Count", "6"}});
}

} // namespace

TEST_P(ObservationOrder, EveryAnswerIsObservedBeforeItsRequestIsPosted)
{
    const OrderCase &c = GetParam();
    present(somethingEverywhere(), {"junkFilesCheck", "InternetIssuesCheck", "SystemHistoryCheck",
                                    "TrashFilesCheck", "AppsJunkCheck"});
    // The search below takes the first matching post, so one left from the setup would be judged
    // in place of the one the action makes.
    watched.heldAtPost.clear();
    c.start(app(), f);

    const QString request = key(c.request->name, c.request->object);
    const auto posted = std::find_if(watched.heldAtPost.cbegin(), watched.heldAtPost.cend(),
                                     [&](const auto &p) { return p.first == request; });
    // The assertion ends the test here when the request was never posted; going on would
    // dereference the end iterator.
    ASSERT_NE(posted, watched.heldAtPost.cend()) << request.toStdString();
    for (const protocol::Observation *answer : c.answers)
        EXPECT_TRUE(posted->second.contains(key(answer->name, answer->object))) << answer->object;
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ObservationOrder,
    ::testing::Values(OrderCase{"Scan",
                                [](AppDelegate &a, AppFixture &f) {
                                    a.scanIssues();
                                    // The scan's request is looked for after one second of test
                                    // time, while the other cases are checked straight after their
                                    // calls.
                                    f.advance(1.0);
                                },
                                &protocol::scan,
                                {&protocol::allScanCompleted, &protocol::systemScanCompleted,
                                 &protocol::browserScanCompleted, &protocol::recentsScanCompleted}},
                      OrderCase{"FixIssues",
                                [](AppDelegate &a, AppFixture &) { a.doTAVIMaintenance(nullptr); },
                                &protocol::plugin,
                                {&protocol::systemCleanCompleted, &protocol::browserCleanCompleted,
                                 &protocol::recentsCleanCompleted}},
                      OrderCase{"Junk",
                                [](AppDelegate &a, AppFixture &) {
                                    a.cleanJunkFiles(nullptr);
                                    a.performJunkFilesClean(nullptr);
                                },
                                &protocol::junkClean,
                                {&protocol::junkCleanCompleted}},
                      OrderCase{"Trash",
                                [](AppDelegate &a, AppFixture &) {
                                    a.cleanTrashFiles(nullptr);
                                    a.performTrashFilesClean(nullptr);
                                },
                                &protocol::trashClean,
                                {&protocol::trashCleanCompleted}},
                      OrderCase{"AppJunk",
                                [](AppDelegate &a, AppFixture &) {
                                    a.cleanAppJunkFiles(nullptr);
                                    a.performAppJunkFilesClean(nullptr);
                                },
                                &protocol::appJunkClean,
                                {&protocol::appJunkCleanCompleted}},
                      OrderCase{"InternetCache",
                                [](AppDelegate &a, AppFixture &) {
                                    // The same two calls serve the InternetDownloads case: one
                                    // clean posts both requests, and each case picks out its own
                                    // by name and object.
                                    a.cleanInternetIssuesFiles(nullptr);
                                    a.performInternetIssuesClean(nullptr);
                                },
                                &protocol::internetCacheClean,
                                {&protocol::cacheCleanCompleted}},
                      OrderCase{"InternetDownloads",
                                [](AppDelegate &a, AppFixture &) {
                                    a.cleanInternetIssuesFiles(nullptr);
                                    a.performInternetIssuesClean(nullptr);
                                },
                                &protocol::internetDownloadsClean,
                                {&protocol::downloadsCleanCompleted}},
                      OrderCase{"RecentApps",
                                [](AppDelegate &a, AppFixture &) {
                                    // As with the internet cases, one history clean posts the
                                    // requests for apps and documents, and RecentDocs repeats
                                    // these calls to check the other one.
                                    a.cleanSystemHistoryFiles(nullptr);
                                    a.performSystemHistoryClean(nullptr);
                                },
                                &protocol::recentAppsClean,
                                {&protocol::recAppsCleanCompleted}},
                      OrderCase{"RecentDocs",
                                [](AppDelegate &a, AppFixture &) {
                                    a.cleanSystemHistoryFiles(nullptr);
                                    a.performSystemHistoryClean(nullptr);
                                },
                                &protocol::recentDocsClean,
                                {&protocol::recDocsCleanCompleted}}),
    [](const auto &info) { return std::string(info.param.name); });
