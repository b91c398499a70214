// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the scan's keys into the results store the front end shares.
#include "EngineFixture.h"

#include "platform/PropertyList.h"

#include <gtest/gtest.h>

namespace {

// Every test here passes these same entries to the engine's writer. The count of 3 differs from
// the 99 an older store holds, so a replaced value can be told from one left alone, and the list
// shows that values other than strings survive the trip through the file. Their order matters too:
// one test compares the store's keys with it.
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
    // This key is also in kValues, so the old 99 has to give way to 3, while the two keys around
    // it are absent there and have to survive.
    before.set("Junk Files Count", QString("99"));
    // A date rather than a string, so the merge also has to carry a typed value through reading
    // and rewriting.
    before.set("DPValue", QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
    QDir().mkpath(f.home.dataDirectory());
    ASSERT_TRUE(platform::plist::writeAtomically(f.home.resultsStore(), before));

    ASSERT_TRUE(engine::writeResultsStore(f.env.resultsStorePath(), kValues));
    const auto after = platform::plist::readDictionary(f.home.resultsStore());
    ASSERT_TRUE(after);
    EXPECT_EQ(after->string("OnOff"), "YES");
    // A lost or mistyped entry would come back as an invalid date-time, which does not equal the
    // valid one set above.
    EXPECT_EQ(after->value("DPValue").toDateTime(), before.value("DPValue").toDateTime());
    EXPECT_EQ(after->string("Junk Files Count"), "3");
    EXPECT_EQ(after->string("Junk Files"), "1.00 MB");
    EXPECT_EQ(after->value("Browser junks").toList(), QVariantList{QString("Firefox")});
}

TEST(ResultsStore, ZeroByteOrMissingStoreBecomesTheEnginesKeys)
{
    // The first pass leaves a file of zero bytes, the second no file at all. Each pass builds its
    // own fixture, so the store written by the first does not serve the second.
    for (bool create : {true, false}) {
        EngineFixture f;
        if (create)
            f.home.write(f.home.resultsStore(), {});
        ASSERT_TRUE(engine::writeResultsStore(f.env.resultsStorePath(), kValues));
        const auto after = platform::plist::readDictionary(f.home.resultsStore());
        ASSERT_TRUE(after) << create;
        // List equality covers order and length: the keys come in the order of kValues, and no
        // extra key has slipped in.
        EXPECT_EQ(after->keys(), (QStringList{"Junk Files", "Junk Files Count", "Browser junks"}));
    }
}

TEST(ResultsStore, UnreadableStoreIsKeptAsACopy)
{
    EngineFixture f;
    f.home.write(f.home.resultsStore(), "not a property list");
    // Content that does not parse is no failure of the write: the call succeeds and the old bytes
    // move to a file beside the store.
    ASSERT_TRUE(engine::writeResultsStore(f.env.resultsStorePath(), kValues));
    EXPECT_TRUE(platform::plist::readDictionary(f.home.resultsStore()));
    QFile copy(f.home.resultsStore() + ".unreadable");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "not a property list");
}

namespace {

// The tags are balanced, 30000 opened and 30000 closed under the one key, so the depth is what
// sets this apart from an ordinary store.
QByteArray deeplyNested()
{
    return "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict><key>k</key>" +
           QByteArray("<array>").repeated(30000) + QByteArray("</array>").repeated(30000) +
           "</dict></plist>\n";
}

// OnOff is not among kValues, so finding it after a write proves that the old store was read and
// merged.
QByteArray frontEndStore()
{
    platform::Dictionary d;
    d.set("OnOff", QString("YES"));
    return platform::plist::toXml(d);
}

struct StoreCase
{
    // Also used as the test's name suffix, so it must be unique and hold only letters, digits or
    // underscores, as GoogleTest requires.
    const char *name;
    // Puts something at the store's path; returns a file outside the store that must stay as it is.
    QString (*make)(const EngineFixture &f);
    bool keptAside; // the old store is kept as plist.plist.unreadable with its bytes
    // True when OnOff from the old store must still be there afterwards; false means the result
    // holds no trace of it.
    bool frontEndKeysKept;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const StoreCase &c, std::ostream *os)
{
    *os << c.name;
}

class HostileStore : public ::testing::TestWithParam<StoreCase>
{
};

// The marker keeps a file that cannot be opened from passing for an empty one in the comparisons.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

// Whatever stands in the store's place, the scan's keys arrive in a regular file there, nothing is read
// or written through a link, and a store that cannot be read is kept for the user.
TEST_P(HostileStore, BecomesARegularStoreAndLosesNothing)
{
    const StoreCase &c = GetParam();
    EngineFixture f;
    // The directory has to exist before make runs, since mkfifo, symlink and link do not create
    // parent directories.
    QDir().mkpath(f.home.dataDirectory());
    const QString store = f.home.resultsStore();
    const QString outside = c.make(f);
    const QByteArray outsideBefore = outside.isEmpty() ? QByteArray() : contents(outside);
    // lstat looks at the entry itself and not at a link's target. Only a regular file is read
    // here: opening the pipe would wait for a writer, and reading /dev/zero would never end.
    struct stat before;
    const bool regularBefore =
        lstat(QFile::encodeName(store).constData(), &before) == 0 && S_ISREG(before.st_mode);
    const QByteArray storeBefore = regularBefore ? contents(store) : QByteArray();

    QString error;
    QStringList notes;
    ASSERT_TRUE(engine::writeResultsStore(store, kValues, &error, &notes)) << error.toStdString();
    // Each case has to tell the user exactly one thing, also when no copy is kept.
    EXPECT_EQ(notes.size(), 1) << notes.join('\n').toStdString();

    struct stat st;
    // With stat, a link left in place and pointing to a regular file would pass the next check.
    ASSERT_EQ(lstat(QFile::encodeName(store).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    const auto after = platform::plist::readDictionary(store);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->string("Junk Files Count"), "3");
    EXPECT_EQ(after->contains("OnOff"), c.frontEndKeysKept);
    // Only the two cases that share a file with another path return one; for the others there is
    // nothing to compare.
    if (!outside.isEmpty()) {
        EXPECT_EQ(contents(outside), outsideBefore) << "written through to " << outside.toStdString();
    }
    EXPECT_EQ(QFileInfo::exists(store + ".unreadable"), c.keptAside);
    if (c.keptAside) {
        // The cases kept aside both start as regular files, so storeBefore holds their real bytes.
        EXPECT_EQ(contents(store + ".unreadable"), storeBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stores, HostileStore,
    ::testing::Values(StoreCase{"Fifo",
                                [](const EngineFixture &f) {
                                    // With no writer on the pipe, a plain blocking open for
                                    // reading would hang the test.
                                    mkfifo(QFile::encodeName(f.home.resultsStore()).constData(), 0600);
                                    return QString();
                                },
                                false, false},
                      StoreCase{"LinkToDevZero",
                                [](const EngineFixture &f) {
                                    f.symlink("/dev/zero", f.home.resultsStore());
                                    return QString();
                                },
                                false, false},
                      StoreCase{"DanglingLink",
                                [](const EngineFixture &f) {
                                    // The target is never created, so a check that follows the
                                    // link reports no file although the name is taken.
                                    f.symlink(f.home.root() + "/nowhere", f.home.resultsStore());
                                    return QString();
                                },
                                false, false},
                      StoreCase{"LinkToAnotherStore",
                                [](const EngineFixture &f) {
                                    // The target is a good store with OnOff in it. Expecting that
                                    // key to be missing afterwards shows that the link was not
                                    // followed for reading either.
                                    const QString target =
                                        f.home.write(f.home.root() + "/outside/plist.plist", frontEndStore());
                                    f.symlink(target, f.home.resultsStore());
                                    return target;
                                },
                                false, false},
                      StoreCase{"HardLinkedStore",
                                [](const EngineFixture &f) {
                                    f.home.write(f.home.resultsStore(), frontEndStore());
                                    const QString other = f.home.root() + "/outside-link.plist";
                                    // Both names now share one inode, so writing in place would
                                    // change the other file as well. The store itself is regular
                                    // and readable, which is why this is the one case whose
                                    // front-end keys are kept.
                                    link(QFile::encodeName(f.home.resultsStore()).constData(),
                                         QFile::encodeName(other).constData());
                                    return other;
                                },
                                false, true},
                      StoreCase{"NestedThirtyThousandDeep",
                                [](const EngineFixture &f) {
                                    f.home.write(f.home.resultsStore(), deeplyNested());
                                    return QString();
                                },
                                true, false},
                      StoreCase{"LargerThanAStore",
                                [](const EngineFixture &f) {
                                    // 17 * 1024 * 1024 is 17825792 spaces ahead of the store's
                                    // text, and all of them must turn up again in the copy.
                                    f.home.write(f.home.resultsStore(),
                                                 QByteArray(17 * 1024 * 1024, ' ') + frontEndStore());
                                    return QString();
                                },
                                true, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ResultsStore, EveryUnreadableStoreGetsACopyOfItsOwn)
{
    EngineFixture f;
    const QString store = f.home.resultsStore();
    // With the plain name and .1 both taken, the next free name is .2, and neither earlier copy
    // may be overwritten.
    f.home.write(store + ".unreadable", "an earlier copy");
    f.home.write(store + ".unreadable.1", "another earlier copy");
    f.home.write(store, "not a property list");
    QStringList notes;
    ASSERT_TRUE(engine::writeResultsStore(store, kValues, nullptr, &notes));
    // The whole text is pinned: the store appears with its full path, the copy by file name only.
    EXPECT_EQ(notes,
              QStringList{store + ": not a property-list dictionary; kept as plist.plist.unreadable.2"});
    EXPECT_EQ(contents(store + ".unreadable"), "an earlier copy");
    EXPECT_EQ(contents(store + ".unreadable.1"), "another earlier copy");
    EXPECT_EQ(contents(store + ".unreadable.2"), "not a property list");
    EXPECT_TRUE(platform::plist::readDictionary(store));
}

TEST(ResultsStore, KeepsTheStoresOwnerAndMode)
{
    EngineFixture f;
    const QString store = f.home.write(f.home.resultsStore(), frontEndStore());
    const QByteArray native = QFile::encodeName(store);
    chmod(native.constData(), 0600);
    // As root (an administrator's sudo) the store belongs to someone else and must stay theirs.
    const bool root = geteuid() == 0;
    if (root) {
        // User and group differ, so mixing up the two would show.
        ASSERT_EQ(chown(native.constData(), 4321, 4322), 0);
    }
    struct stat before, after;
    ASSERT_EQ(stat(native.constData(), &before), 0);
    ASSERT_TRUE(engine::writeResultsStore(store, kValues));
    ASSERT_EQ(stat(native.constData(), &after), 0);
    // The mask drops the file type and keeps the permission bits together with setuid, setgid and
    // sticky, so none of those may be added.
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    // Keeping owner and mode must not cost the merge: the old key is still there.
    EXPECT_EQ(platform::plist::readDictionary(store)->string("OnOff"), "YES");
}

// A store that can neither be read nor kept aside stays as it is: no results rather than a lost file.
TEST(ResultsStore, StoreThatCannotBeKeptIsLeftAsItWas)
{
    EngineFixture f;
    const QString store = f.home.write(f.home.resultsStore(), "someone's unreadable store");
    const QByteArray native = QFile::encodeName(store);
    // Not readable, and (protected hard links) not to be linked by anyone but its owner.
    chmod(native.constData(), 0);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(native.constData(), 4321, 4321), 0);
    }
    // Starts as true, so the false expected in the root branch can only come from the call.
    bool written = true;
    QString error;
    // Root normally reads a file whatever its mode, so mode 0 alone would not make the store
    // unreadable for it.
    withoutPermissionOverride([&] { written = engine::writeResultsStore(store, kValues, &error); });
    struct stat st;
    ASSERT_EQ(lstat(native.constData(), &st), 0);
    const bool ownerCanLink = geteuid() != 0; // an ordinary user owns the store and may link it
    if (ownerCanLink) {
        EXPECT_TRUE(written) << error.toStdString();
        EXPECT_TRUE(QFileInfo::exists(store + ".unreadable"));
    } else {
        EXPECT_FALSE(written);
        EXPECT_TRUE(error.contains("no copy could be kept")) << error.toStdString();
        EXPECT_EQ(st.st_uid, 4321u);
        // sizeof counts the terminating null, hence the 1 taken off: 27 - 1 = 26 bytes. The size
        // comes from lstat, which needs no read permission on the file.
        EXPECT_EQ(st.st_size, qint64(sizeof "someone's unreadable store" - 1));
        EXPECT_FALSE(QFileInfo::exists(store + ".unreadable"));
    }
    chmod(native.constData(), 0600);
}

// A store its owner cannot read is kept aside once, and replaced by one the next scan reads: a second scan
// makes no second copy.
TEST(ResultsStore, UnreadableStoreIsKeptOnceAndReplacedByAReadableOne)
{
    EngineFixture f;
    // The content is a valid store, so only the mode set below makes it unreadable.
    const QString store = f.home.write(f.home.resultsStore(), frontEndStore());
    const QByteArray native = QFile::encodeName(store);
    ASSERT_EQ(chmod(native.constData(), 0), 0);
    withoutPermissionOverride([&] {
        for (int scan = 0; scan < 2; ++scan) {
            SCOPED_TRACE(scan);
            QStringList notes;
            ASSERT_TRUE(engine::writeResultsStore(store, kValues, nullptr, &notes));
            // Scan 0 sets the old store aside and notes it; scan 1 meets the replacement and has
            // nothing to say. A replacement that took over mode 0 would be set aside in its turn,
            // giving a second note and a copy named .1.
            EXPECT_EQ(notes.size(), scan == 0 ? 1 : 0) << notes.join('\n').toStdString();
            EXPECT_TRUE(platform::plist::readDictionary(store)); // readable without root's rights
        }
    });
    EXPECT_TRUE(QFileInfo::exists(store + ".unreadable"));
    EXPECT_FALSE(QFileInfo::exists(store + ".unreadable.1"));
    struct stat st;
    ASSERT_EQ(stat(native.constData(), &st), 0);
    // Only the owner's read and write bits are required; the other bits are left open.
    EXPECT_EQ(st.st_mode & 0600, 0600u);
    chmod(QFile::encodeName(store + ".unreadable").constData(), 0600);
}
