// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TempHome.h"

#include "platform/FileLock.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using platform::Dictionary;
namespace plist = platform::plist;

namespace {
// A binary property list as another process writes it: {"b": "x", "a": -5, "when": 2001-01-02}.
QByteArray binaryFixture()
{
    Dictionary d;
    // The keys are not in alphabetical order, so a reader or writer that sorts them is caught.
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
    // 2 to the power of 40 does not fit 32 bits, so a narrowing step on the way would lose it.
    d.set("big", qint64(1) << 40);
    d.set("real", 2.5);
    d.set("flag", false);
    // The time has whole seconds because a date in an XML property list carries no fraction.
    d.set("date", QDateTime(QDate(2026, 12, 20), QTime(10, 30, 5), QTimeZone::utc()));
    // The length is given because the data begins with a zero byte, at which a plain C string
    // would end.
    d.set("data", QByteArray("\x00\x01\xff", 3));
    d.set("list", QVariantList{QStringLiteral("one"), qint64(2)});
    // Dictionary is not a built-in variant type, so it goes in through fromValue and comes out
    // through value<Dictionary>().
    d.set("dict", QVariant::fromValue(nested));

    const auto back = plist::dictionaryFromData(plist::toXml(d));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->keys(),
              (QStringList{"zeta", "alpha", "big", "real", "flag", "date", "data", "list", "dict"}));
    EXPECT_EQ(back->string("zeta"), "Z");
    EXPECT_EQ(back->value("alpha").toLongLong(), -42);
    EXPECT_EQ(back->value("big").toLongLong(), qint64(1) << 40);
    EXPECT_DOUBLE_EQ(back->value("real").toDouble(), 2.5);
    // An integer 0 would also read as false, so the type itself is compared.
    EXPECT_EQ(back->value("flag").userType(), QMetaType::Bool);
    EXPECT_EQ(back->value("date").toDateTime(),
              QDateTime(QDate(2026, 12, 20), QTime(10, 30, 5), QTimeZone::utc()));
    EXPECT_EQ(back->value("data").toByteArray(), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(back->value("list").toList().size(), 2);
    EXPECT_TRUE(back->value("dict").value<Dictionary>().value("inner").toBool());
    // A negative number must be written with its sign. Taken as unsigned 64-bit, -42 would appear
    // as 18446744073709551574.
    EXPECT_TRUE(plist::toXml(d).contains("<integer>-42</integer>"));
}

TEST(PropertyList, ReadsBinaryAndByteOrderMark)
{
    const QByteArray binary = binaryFixture();
    // This makes sure the data really is binary; with XML the test would still pass below without
    // touching the binary reader.
    ASSERT_TRUE(binary.startsWith("bplist00"));
    const auto fromBinary = plist::dictionaryFromData(binary);
    ASSERT_TRUE(fromBinary);
    EXPECT_EQ(fromBinary->keys(), (QStringList{"b", "a", "when"}));
    EXPECT_EQ(fromBinary->string("b"), "x");

    // The three bytes EF BB BF have to go before the format is recognised. Offsets in a binary
    // list count from its first byte, so leaving the mark in would also shift them by three.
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
    // This is a valid property list, but its top object is an array, which does not count as a
    // dictionary.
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
    // Replacing a file puts a new one under the old name, and modes do not carry over by
    // themselves. Without copying 0600, private contents could become readable to others.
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
    // A path below a regular file fails for root too, because this is no question of permission.
    const QString blocked = ::geteuid() == 0 ? home.write("plainfile") + "/store.plist" : path;
    QString why;
    EXPECT_FALSE(plist::writeAtomically(blocked, d, &why));
    EXPECT_FALSE(why.isEmpty()) << "the system's reason";
    ::chmod(QFile::encodeName(dir).constData(), 0700);
    // The old contents must be whole, which rules out a writer that empties the file first and
    // fills it afterwards.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old contents");
}

namespace {

// A binary property list of arrays only: objects[i] lists the objects array i holds; object 0 is the top.
QByteArray binaryArrays(const std::vector<std::vector<quint32>> &objects)
{
    // Numbers in a binary property list are stored with the highest byte first: the value 258 in 4
    // bytes becomes 00 00 01 02.
    const auto bigEndian = [](QByteArray &out, quint64 v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            out += char((v >> (8 * i)) & 0xff);
    };
    QByteArray out = "bplist00";
    std::vector<quint64> offsets;
    for (const auto &refs : objects) {
        // Offsets count from the start of the data, so the first object is at 8, right behind the
        // header.
        offsets.push_back(quint64(out.size()));
        // The marker byte holds the type, 0xA for an array, in its upper half and the count in its
        // lower half: two references give 0xA2. The value 15 is reserved to say that the count
        // follows, so it is not available as a count.
        if (refs.size() < 15) {
            out += char(0xA0 | refs.size());
        } else {
            out += char(0xAF);
            // The count follows as an integer object of its own; 0x12 announces an integer of 4
            // bytes.
            out += char(0x12);
            bigEndian(out, refs.size(), 4);
        }
        // References are 4 bytes wide to match the reference size in the trailer. One byte could
        // not number the 30000 objects used below.
        for (quint32 ref : refs)
            bigEndian(out, ref, 4);
    }
    const quint64 table = quint64(out.size());
    for (quint64 offset : offsets)
        bigEndian(out, offset, 4);
    // The trailer is 32 bytes: six zero bytes, two sizes, then the number of objects, the index of
    // the top object and the position of the offset table. A reader finds it from the end of the
    // data, so nothing may be added after it.
    out += QByteArray(6, '\0');
    out += char(4); // offset size
    out += char(4); // reference size
    bigEndian(out, objects.size(), 8);
    bigEndian(out, 0, 8);
    bigEndian(out, table, 8);
    return out;
}

// Array i holds fanOut references to array i + 1, and the last one stays empty: chain(3, 2) gives
// {1,1}, {2,2}, {}. With two references the expanded size doubles at each step although the data
// stays small.
std::vector<std::vector<quint32>> chain(quint32 depth, int fanOut = 1)
{
    std::vector<std::vector<quint32>> objects(depth);
    // Written as i + 1 < depth because depth is unsigned: depth - 1 would wrap to a huge number
    // for zero.
    for (quint32 i = 0; i + 1 < depth; ++i)
        objects[i].assign(size_t(fanOut), i + 1);
    return objects;
}

QByteArray xmlArrays(int depth)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" +
           QByteArray("<array>").repeated(depth) + QByteArray("</array>").repeated(depth) + "</plist>\n";
}

} // namespace

// The library parses nesting by recursion and copies shared binary objects: such data is refused before
// it gets there, ordinary nesting is not.
TEST(PropertyList, RefusesNestingAndExpansionBeyondTheCaps)
{
    // In the comment case a scan that counts the commented closing tags sees the depth go 1, 0, 1,
    // 0 and notices nothing, while the real depth reaches 30000. The cycle is an array that holds
    // itself. The 41 shared arrays would expand to 2 to the power of 40 copies of the last one.
    const std::pair<const char *, QByteArray> refused[] = {
        {"deep XML", xmlArrays(30000)},
        {"deep XML hiding behind comments",
         "<plist>" + QByteArray("<array><!-- </array> -->").repeated(30000)},
        {"deep binary", binaryArrays(chain(30000))},
        {"binary cycle", binaryArrays({{0}})},
        {"binary sharing doubling 40 times", binaryArrays(chain(41, 2))},
        {"binary reference out of range", binaryArrays({{7}})},
    };
    for (const auto &[name, data] : refused)
        EXPECT_FALSE(plist::parse(data)) << name;

    // Twenty keys are more than the marker byte can count, so an ordinary dictionary with a
    // separate count has to pass the same checks.
    Dictionary wide;
    for (int i = 0; i < 20; ++i)
        wide.set(QString("key %1").arg(i), QVariantList{qint64(i), QStringLiteral("v")});
    // These stay on the permitted side. The DOCTYPE has a ">" inside a comment, which must not end
    // the declaration early, and the commented <array> must not add depth. Doubling 10 times makes
    // 1024 copies of the last array, which is still accepted.
    const std::pair<const char *, QByteArray> accepted[] = {
        {"binary dictionary of 20 keys", plist::toBinary(wide)},
        {"XML with comments and a declaration", "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [ <!-- > --> ]>\n"
                                                "<plist><!-- <array> --><dict><key>a</key><string>x</string>"
                                                "</dict></plist>"},
        {"XML 100 deep", xmlArrays(100)},
        {"binary 100 deep", binaryArrays(chain(100))},
        {"binary sharing doubling 10 times", binaryArrays(chain(11, 2))},
    };
    for (const auto &[name, data] : accepted)
        EXPECT_TRUE(plist::parse(data)) << name;
}

// Only a regular file of a dictionary's size is read: a FIFO never blocks the reader, a device is not
// read without end.
TEST(PropertyList, ReadsNoFifoDeviceOrOversizedFile)
{
    TempHome home;
    const QString fifo = home.absolute("fifo.plist");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = home.absolute("zero.plist");
    // The link leads to a device that never reports an end of file, so a reader that waits for one
    // would not return.
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);
    Dictionary d;
    d.set("k", QString(17 * 1024 * 1024, QLatin1Char('x')));
    const QString huge = home.write("huge.plist", plist::toXml(d));
    // The read runs in a thread of its own with a limit of 10 seconds, so a reader that blocks
    // gives a failure and not a test run that hangs.
    for (const QString &path : {fifo, zero, huge}) {
        std::promise<bool> read;
        auto done = read.get_future();
        // The detached thread uses the promise by reference, so both ways through the loop wait
        // for the future before the promise goes out of scope.
        std::thread([&read, path] { read.set_value(bool(plist::readDictionary(path))); }).detach();
        // Opening the FIFO for writing lets a blocked open for reading return, and closing it
        // gives that reader an end of file. O_NONBLOCK keeps this open from blocking when nobody
        // is reading.
        if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Release the blocked reader before failing.
            ::close(::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK));
            done.wait();
            ADD_FAILURE() << "reading " << path.toStdString() << " blocked";
            continue;
        }
        EXPECT_FALSE(done.get()) << path.toStdString();
    }
}

TEST(PropertyList, AtomicWriteReplacesALinkNotItsTarget)
{
    TempHome home;
    const QString target = home.write("outside/target.plist", "the target");
    const QString linked = home.absolute("linked.plist");
    const QString dangling = home.absolute("dangling.plist");
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(linked).constData()), 0);
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(dangling).constData()), 0);
    Dictionary d;
    d.set("k", QStringLiteral("v"));
    // One link has a target and the other has none; in both cases the new file must take the place
    // of the link itself.
    for (const QString &path : {linked, dangling}) {
        ASSERT_TRUE(plist::writeAtomically(path, d)) << path.toStdString();
        struct stat st;
        // lstat looks at the name itself. stat would follow a link and report a regular file even
        // if the link were still there.
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << path.toStdString();
        EXPECT_EQ(plist::readDictionary(path)->string("k"), "v");
    }
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "the target");
    // Writing through the dangling link would have created this file.
    EXPECT_FALSE(QFileInfo::exists(home.absolute("nowhere")));
}

TEST(PropertyList, AtomicWriteKeepsTheOwnerWhenRunAsRoot)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    TempHome home;
    const QString path = home.write("store.plist", "old");
    // chown takes bare numbers, so no account with these ids has to exist. The replacement file is
    // made by root and has to be given back to them.
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 4321, 4322), 0);
    Dictionary d;
    d.set("k", QStringLiteral("v"));
    ASSERT_TRUE(plist::writeAtomically(path, d));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
}

TEST(PropertyList, ReadsAreHeldToTheirCapAndSayWhy)
{
    TempHome home;
    const QString fifo = home.absolute("fifo.plist");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    Dictionary d;
    d.set("k", QStringLiteral("v"));
    const QByteArray xml = plist::toXml(d);
    struct Case
    {
        const char *what;
        QString path;
        // The text is compared whole, so these strings must match the reader's messages exactly.
        const char *why; // empty: read (or missing)
    };
    // A missing file gives neither a dictionary nor a reason. Blanks after the XML do no harm, so
    // they serve as filling: "full.plist" is exactly maxSmallFileSize bytes and is still read,
    // while "big.plist" is longer by the size of the XML.
    const Case cases[] = {
        {"missing", home.absolute("missing.plist"), ""},
        {"a folder", home.mkdir("folder.plist"), "not a regular file"},
        {"a FIFO", fifo, "not a regular file"},
        {"beyond the cap", home.write("big.plist", xml + QByteArray(plist::maxSmallFileSize, ' ')),
         "larger than 64 KB"},
        {"exactly the cap",
         home.write("full.plist", xml + QByteArray(plist::maxSmallFileSize - xml.size(), ' ')), ""},
        {"empty", home.write("empty.plist"), "empty"},
        {"no property list", home.write("text.plist", "text"), "no property-list dictionary"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from "stale" shows that the reader clears the text when it has no reason to
        // give.
        QString why = "stale";
        const auto read = plist::readDictionary(c.path, plist::maxSmallFileSize, &why);
        EXPECT_EQ(why, QString::fromLatin1(c.why));
        // A dictionary is expected when no reason is named and the file exists; the second
        // condition sets the missing file apart.
        EXPECT_EQ(read.has_value(), QString::fromLatin1(c.why).isEmpty() && QFileInfo(c.path).exists());
    }
}

TEST(PropertyList, LockedUpdatesSayWhyTheyWroteNothing)
{
    TempHome home;
    Dictionary d;
    d.set("k", QStringLiteral("v"));
    const QString good = home.write("good.plist", plist::toXml(d));
    // The callback's result says whether there is something to write: true here, false in the
    // second call below.
    const auto set = [](Dictionary &x) {
        x.set("n", QStringLiteral("1"));
        return true;
    };
    QString why = "stale";
    EXPECT_FALSE(plist::updateLocked(home.absolute("missing.plist"), set, plist::Missing::Skip, &why));
    EXPECT_EQ(why, "") << "nothing to change is no failure";
    EXPECT_FALSE(plist::updateLocked(
        good, [](Dictionary &) { return false; }, plist::Missing::Skip, &why));
    EXPECT_EQ(why, "");
    // Missing::Create applies to a file that is absent. One with other contents is refused, not
    // replaced.
    EXPECT_FALSE(plist::updateLocked(home.write("text.plist", "text"), set, plist::Missing::Create, &why));
    EXPECT_EQ(why, "no property-list dictionary");
    // The earlier update of this file left its lock file behind, so removing it must succeed. A
    // folder in its place then cannot be opened as a lock file, not even by root.
    ASSERT_TRUE(QFile::remove(platform::FileLock::lockPathFor(good)));
    ASSERT_TRUE(QDir().mkdir(platform::FileLock::lockPathFor(good)));
    EXPECT_FALSE(plist::updateLocked(good, set, plist::Missing::Skip, &why));
    EXPECT_TRUE(why.startsWith("cannot open its lock file")) << why.toStdString();
}

// A program killed in the middle of an atomic write leaves its temporary file; the next start removes
// those, and only those.
TEST(PropertyList, LeftoversOfInterruptedWritesGoAndNothingElse)
{
    TempHome home;
    const QString store = home.write("data/store.plist", "<plist/>");
    // Makes a file whose access and modification times lie age seconds in the past: 3600 is an
    // hour old, 0 is new.
    const auto file = [&](const QString &name, qint64 age) {
        const QString path = home.write("data/" + name, "<?xml");
        const timespec times[2] = {{time(nullptr) - age, 0}, {time(nullptr) - age, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
        return path;
    };
    // The one file that meets all conditions: a dot, the store's own name, ".kalu-" and six
    // letters or digits, and old enough.
    const QString leftover = file(".store.plist.kalu-Ab12Cd", 3600);
    // The position matters: the hard link below is made from kept[5], so an entry added before it
    // would shift the index.
    const QStringList kept{
        file(".store.plist.kalu-Young1", 0),     // may be a write under way
        file("store.plist.backup", 3600),        // the user's
        file(".store.plist.kalu-toolong", 3600), // not of this form
        file(".store.plist.kalu-Ab-2Cd", 3600),
        file(".other.plist.kalu-Ab12Cd", 3600), // another file's
        file(".store.plist.kalu-Hard12", 3600), // has a second name
        home.mkdir("data/.store.plist.kalu-Dir123"),
    };
    // A second name for the same file raises its link count to two, which marks it as more than a
    // forgotten temporary.
    ASSERT_EQ(::link(QFile::encodeName(kept[5]).constData(),
                     QFile::encodeName(home.absolute("data/second")).constData()),
              0);
    // A symbolic link with a fitting name leads to an old file; neither the link nor its target
    // may go.
    const QString target = file("target", 3600);
    ASSERT_TRUE(QFile::link(target, home.absolute("data/.store.plist.kalu-Link12")));
    // Stays empty unless the test runs as root, and the check at the end then passes without
    // looking for a file.
    QString foreign;
    if (::geteuid() == 0) { // only root can make another user's file here
        foreign = file(".store.plist.kalu-Other1", 3600);
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 4321, 4321), 0);
    }
    const plist::TemporarySweep sweep = plist::removeStaleTemporaries(store);
    EXPECT_EQ(sweep.removed, 1);
    // Just the new file with a fitting name counts as young. What is kept for other reasons
    // appears in neither number.
    EXPECT_EQ(sweep.young, 1);
    EXPECT_FALSE(QFileInfo::exists(leftover));
    for (const QString &path : kept)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_TRUE(QFileInfo(home.absolute("data/.store.plist.kalu-Link12")).isSymLink());
    EXPECT_TRUE(foreign.isEmpty() || QFileInfo::exists(foreign));
    EXPECT_TRUE(QFileInfo::exists(store));
}

TEST(PropertyList, AtomicWriteThatCannotKeepTheOwnerLeavesTheFileAsItWas)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root gives a rewritten file back to its owner";
    TempHome home;
    const QString path = home.write("store.plist", "old");
    const QByteArray native = QFile::encodeName(path);
    ASSERT_EQ(::chown(native.constData(), 4321, 4322), 0);
    // Root in a user namespace that maps only root: uid 4321 has no name there, so the file cannot be
    // given back to it, as on a file system that refuses chown.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit in all cases, so it neither runs destructors on the parent's
    // test folder nor reports test results a second time.
    if (child == 0) {
        // The kernel takes an id map in a single write, so the text is not sent in pieces. If the
        // open fails, fd is -1 and the result is false.
        const auto put = [](const char *file, const QByteArray &text) {
            const int fd = ::open(file, O_WRONLY);
            const bool ok = fd >= 0 && ::write(fd, text.constData(), size_t(text.size())) == text.size();
            return ::close(fd) == 0 && ok;
        };
        // "0 0 1" maps one id, 0 inside to 0 outside. "deny" has to be written before gid_map, as
        // it is refused once that map is set. The exit code carries the outcome: 3 for no
        // namespace, 1 for a write that reported success, 0 for the expected refusal.
        if (::unshare(CLONE_NEWUSER) != 0 || !put("/proc/self/uid_map", "0 0 1") ||
            !put("/proc/self/setgroups", "deny") || !put("/proc/self/gid_map", "0 0 1"))
            ::_exit(3);
        ::_exit(plist::writeDataAtomically(path, "new") ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code to read.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "no user namespace can be made here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write reported success";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "old");
    struct stat st;
    ASSERT_EQ(::stat(native.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    // Hidden files are counted because the temporary files begin with a dot; store.plist must be
    // the single file left.
    EXPECT_EQ(QDir(home.home()).entryList(QDir::Files | QDir::Hidden).size(), 1)
        << "a temporary file was left";
}
