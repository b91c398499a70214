#include "support/TempHome.h"

#include "platform/PropertyList.h"

#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::Dictionary;
namespace plist = platform::plist;

namespace {
// A binary property list as another process writes it: {"b": "x", "a": -5, "when": 2001-01-02}.
QByteArray binaryFixture()
{
    Dictionary d;
    d.set("b", QStringLiteral("x"));
    d.set("a", qint64(-5));
    d.set("when", QDateTime(QDate(2001, 1, 2), QTime(0, 0), QTimeZone::utc()));
    return plist::toBinary(d);
}
} // namespace

TEST(PropertyList, XmlRoundTripKeepsTypesAndKeyOrder)
{
    Dictionary nested;
    nested.set("inner", true);
    Dictionary d;
    d.set("zeta", QStringLiteral("Z"));
    d.set("alpha", qint64(-42));
    d.set("big", qint64(1) << 40);
    d.set("real", 2.5);
    d.set("flag", false);
    d.set("date", QDateTime(QDate(2026, 12, 20), QTime(10, 30, 5), QTimeZone::utc()));
    d.set("data", QByteArray("\x00\x01\xff", 3));
    d.set("list", QVariantList{QStringLiteral("one"), qint64(2)});
    d.set("dict", QVariant::fromValue(nested));

    const auto back = plist::dictionaryFromData(plist::toXml(d));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->keys(),
              (QStringList{"zeta", "alpha", "big", "real", "flag", "date", "data", "list", "dict"}));
    EXPECT_EQ(back->string("zeta"), "Z");
    EXPECT_EQ(back->value("alpha").toLongLong(), -42);
    EXPECT_EQ(back->value("big").toLongLong(), qint64(1) << 40);
    EXPECT_DOUBLE_EQ(back->value("real").toDouble(), 2.5);
    EXPECT_EQ(back->value("flag").userType(), QMetaType::Bool);
    EXPECT_EQ(back->value("date").toDateTime(),
              QDateTime(QDate(2026, 12, 20), QTime(10, 30, 5), QTimeZone::utc()));
    EXPECT_EQ(back->value("data").toByteArray(), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(back->value("list").toList().size(), 2);
    EXPECT_TRUE(back->value("dict").value<Dictionary>().value("inner").toBool());
    EXPECT_TRUE(plist::toXml(d).contains("<integer>-42</integer>"));
}

TEST(PropertyList, ReadsBinaryAndByteOrderMark)
{
    const QByteArray binary = binaryFixture();
    ASSERT_TRUE(binary.startsWith("bplist00"));
    const auto fromBinary = plist::dictionaryFromData(binary);
    ASSERT_TRUE(fromBinary);
    EXPECT_EQ(fromBinary->keys(), (QStringList{"b", "a", "when"}));
    EXPECT_EQ(fromBinary->string("b"), "x");

    const auto withBom = plist::dictionaryFromData("\xEF\xBB\xBF" + binaryFixture());
    ASSERT_TRUE(withBom);
    EXPECT_EQ(withBom->value("a").toLongLong(), -5);
    EXPECT_EQ(withBom->value("when").toDateTime().date(), QDate(2001, 1, 2));
}

TEST(PropertyList, NoDictionaryForMissingEmptyOrForeignFiles)
{
    TempHome home;
    EXPECT_FALSE(plist::readDictionary(home.absolute("missing.plist")));
    EXPECT_FALSE(plist::readDictionary(home.write("empty.plist")));
    EXPECT_FALSE(plist::readDictionary(home.write("json.plist", "{\"a\": 1}")));
    EXPECT_FALSE(plist::readDictionary(home.write("array.plist", plist::toXml(QVariant(QVariantList{1})))));
}

TEST(PropertyList, DatesOutsideTheLibraryRangeDoNotWrap)
{
    Dictionary d;
    d.set("far", QDateTime(QDate(2200, 1, 1), QTime(0, 0), QTimeZone::utc()));
    const auto back = plist::dictionaryFromData(plist::toXml(d));
    ASSERT_TRUE(back);
    // Clamped to the last representable second instead of turning into a date before 2001.
    EXPECT_GT(back->value("far").toDateTime().date().year(), 2060);
}

TEST(PropertyList, AtomicWriteReplacesWholeFileAndKeepsModes)
{
    TempHome home;
    const QString path = home.write("store.plist", "old");
    ::chmod(QFile::encodeName(path).constData(), 0600);
    Dictionary d;
    d.set("k", QStringLiteral("v"));
    ASSERT_TRUE(plist::writeAtomically(path, d));
    EXPECT_EQ(plist::readDictionary(path)->string("k"), "v");
    struct stat st;
    ::stat(QFile::encodeName(path).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(PropertyList, FailedWriteLeavesTheOldFile)
{
    TempHome home;
    const QString dir = home.mkdir("locked");
    const QString path = home.write("locked/store.plist", "old contents");
    // The folder refuses new files, so the temporary file cannot be made; root ignores modes, so use a
    // path whose folder is a file instead when running as root.
    ::chmod(QFile::encodeName(dir).constData(), 0500);
    Dictionary d;
    d.set("k", QStringLiteral("v"));
    const QString blocked = ::geteuid() == 0 ? home.write("plainfile") + "/store.plist" : path;
    EXPECT_FALSE(plist::writeAtomically(blocked, d));
    ::chmod(QFile::encodeName(dir).constData(), 0700);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old contents");
}
