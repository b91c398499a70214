// Writing the scan's keys into the results store the front end shares.
#include "EngineFixture.h"

#include "platform/PropertyList.h"

#include <gtest/gtest.h>

namespace {

const QList<QPair<QString, QVariant>> kValues = {
    {"Junk Files", QString("1.00 MB")},
    {"Junk Files Count", QString("3")},
    {"Browser junks", QVariantList{QString("Firefox")}},
};

} // namespace

TEST(ResultsStore, KeepsTheFrontEndsKeysAndReplacesTheEngines)
{
    EngineFixture f;
    platform::Dictionary before;
    before.set("OnOff", QString("YES"));
    before.set("Junk Files Count", QString("99"));
    before.set("DPValue", QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
    QDir().mkpath(f.home.dataDirectory());
    ASSERT_TRUE(platform::plist::writeAtomically(f.home.resultsStore(), before));

    ASSERT_TRUE(engine::writeResultsStore(f.env.resultsStorePath(), kValues));
    const auto after = platform::plist::readDictionary(f.home.resultsStore());
    ASSERT_TRUE(after);
    EXPECT_EQ(after->string("OnOff"), "YES");
    EXPECT_EQ(after->value("DPValue").toDateTime(), before.value("DPValue").toDateTime());
    EXPECT_EQ(after->string("Junk Files Count"), "3");
    EXPECT_EQ(after->string("Junk Files"), "1.00 MB");
    EXPECT_EQ(after->value("Browser junks").toList(), QVariantList{QString("Firefox")});
}

TEST(ResultsStore, ZeroByteOrMissingStoreBecomesTheEnginesKeys)
{
    for (bool create : {true, false}) {
        EngineFixture f;
        if (create)
            f.home.write(f.home.resultsStore(), {});
        ASSERT_TRUE(engine::writeResultsStore(f.env.resultsStorePath(), kValues));
        const auto after = platform::plist::readDictionary(f.home.resultsStore());
        ASSERT_TRUE(after) << create;
        EXPECT_EQ(after->keys(), (QStringList{"Junk Files", "Junk Files Count", "Browser junks"}));
    }
}

TEST(ResultsStore, UnreadableStoreIsKeptAsACopy)
{
    EngineFixture f;
    f.home.write(f.home.resultsStore(), "not a property list");
    ASSERT_TRUE(engine::writeResultsStore(f.env.resultsStorePath(), kValues));
    EXPECT_TRUE(platform::plist::readDictionary(f.home.resultsStore()));
    QFile copy(f.home.resultsStore() + ".unreadable");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "not a property list");
}
