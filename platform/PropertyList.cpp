// SPDX-License-Identifier: GPL-3.0-or-later
#include "PropertyList.h"

#include "Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <plist/plist.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

int Dictionary::indexOf(const QString &key) const
{
    for (int i = 0; i < items_.size(); ++i) {
        if (items_.at(i).first == key)
            return i;
    }
    return -1;
}

QVariant Dictionary::value(const QString &key) const
{
    const int i = indexOf(key);
    return i < 0 ? QVariant() : items_.at(i).second;
}

QString Dictionary::string(const QString &key) const
{
    const QVariant v = value(key);
    return v.userType() == QMetaType::QString ? v.toString() : QString();
}

void Dictionary::set(const QString &key, const QVariant &value)
{
    const int i = indexOf(key);
    if (i < 0)
        items_.append({key, value});
    else
        items_[i].second = value;
}

void Dictionary::remove(const QString &key)
{
    const int i = indexOf(key);
    if (i >= 0)
        items_.removeAt(i);
}

QStringList Dictionary::keys() const
{
    QStringList list;
    for (const auto &item : items_)
        list << item.first;
    return list;
}

namespace plist {

namespace {

// Seconds between the Unix epoch and the property-list epoch (2001-01-01 UTC).
constexpr qint64 kEpochOffset = 978307200;

struct NodeDeleter
{
    void operator()(void *node) const { plist_free(static_cast<plist_t>(node)); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

QVariant toVariant(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return bool(b);
    }
    case PLIST_UINT: {
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        return qint64(u); // 2.2 keeps signed integers in this type
    }
    case PLIST_REAL: {
        double r = 0;
        plist_get_real_val(node, &r);
        return r;
    }
    case PLIST_STRING: {
        char *s = nullptr;
        plist_get_string_val(node, &s);
        const QString text = QString::fromUtf8(s ? s : "");
        free(s);
        return text;
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        if (sec == INT32_MIN)
            return QDateTime(); // outside the range the library can represent
        return QDateTime::fromMSecsSinceEpoch((qint64(sec) + kEpochOffset) * 1000 + usec / 1000,
                                              QTimeZone::utc());
    }
    case PLIST_DATA: {
        char *bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        QByteArray data(bytes, qsizetype(length));
        free(bytes);
        return data;
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t n = plist_array_get_size(node);
        for (uint32_t i = 0; i < n; ++i)
            list << toVariant(plist_array_get_item(node, i));
        return list;
    }
    case PLIST_DICT: {
        Dictionary dict;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char *key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &key, &value);
            if (!value) {
                free(key);
                break;
            }
            dict.set(QString::fromUtf8(key), toVariant(value));
            free(key);
        }
        free(it);
        return QVariant::fromValue(dict);
    }
    case PLIST_UID: {
        uint64_t u = 0;
        plist_get_uid_val(node, &u);
        return qint64(u);
    }
    default:
        return {};
    }
}

plist_t fromVariant(const QVariant &value)
{
    const int type = value.userType();
    if (type == qMetaTypeId<Dictionary>()) {
        plist_t dict = plist_new_dict();
        const Dictionary source = value.value<Dictionary>();
        for (const auto &[key, item] : source.items()) {
            if (plist_t child = fromVariant(item))
                plist_dict_set_item(dict, key.toUtf8().constData(), child);
        }
        return dict;
    }
    switch (type) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return plist_new_uint(uint64_t(value.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return plist_new_uint(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray data = value.toByteArray();
        return plist_new_data(data.constData(), uint64_t(data.size()));
    }
    case QMetaType::QDateTime: {
        const qint64 ms = value.toDateTime().toMSecsSinceEpoch();
        qint64 sec = ms / 1000 - kEpochOffset;
        // The 2.2 date type holds 32-bit seconds: clamp instead of wrapping round.
        sec = std::clamp<qint64>(sec, INT32_MIN + 1, INT32_MAX);
        return plist_new_date(int32_t(sec), int32_t((ms % 1000) * 1000));
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        plist_t array = plist_new_array();
        for (const QVariant &item : value.toList()) {
            if (plist_t child = fromVariant(item))
                plist_array_append_item(array, child);
        }
        return array;
    }
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (plist_t child = fromVariant(it.value()))
                plist_dict_set_item(dict, it.key().toUtf8().constData(), child);
        }
        return dict;
    }
    default:
        if (value.canConvert<QString>() && value.isValid())
            return plist_new_string(value.toString().toUtf8().constData());
        return nullptr;
    }
}

// The library parses nested containers by recursion: far deeper data (30,000 levels) overflows its
// stack. No settings or results list comes near this depth.
constexpr int kMaxDepth = 512;
// Binary lists can share an object between containers, so a few kilobytes could expand into billions
// of nodes; the library copies each share.
constexpr qint64 kMaxNodes = 1000000;

// A first pass over XML text that only follows the element nesting. Comments, processing
// instructions, CDATA and declarations are skipped; a '>' inside a quoted attribute value is not an
// end of tag. Never underestimates: a stray end tag does not take the depth below zero.
bool xmlWithinLimits(const QByteArray &data)
{
    const char *p = data.constData();
    const char *const end = p + data.size();
    const auto startsWith = [&](const char *text) {
        const size_t n = std::strlen(text);
        return size_t(end - p) >= n && std::memcmp(p, text, n) == 0;
    };
    const auto skipPast = [&](size_t from, const char *marker) {
        const char *const hit = std::search(p + from, end, marker, marker + std::strlen(marker));
        return hit == end ? end : hit + std::strlen(marker);
    };
    // The end of the tag starting at p, quotes and, for declarations, bracketed subsets heeded.
    const auto tagEnd = [&](bool declaration) {
        char quote = 0;
        int brackets = 0;
        for (const char *q = p + 1; q < end; ++q) {
            if (quote) {
                quote = *q == quote ? 0 : quote;
            } else if (*q == '"' || *q == '\'') {
                quote = *q;
            } else if (declaration && (*q == '[' || *q == ']')) {
                brackets += *q == '[' ? 1 : -1;
            } else if (*q == '>' && brackets <= 0) {
                return q;
            }
        }
        return end;
    };
    int depth = 0;
    while (p < end && (p = static_cast<const char *>(std::memchr(p, '<', size_t(end - p))))) {
        if (startsWith("<!--")) {
            p = skipPast(4, "-->");
        } else if (startsWith("<![CDATA[")) {
            p = skipPast(9, "]]>");
        } else if (startsWith("<?")) {
            p = skipPast(2, "?>");
        } else {
            const bool declaration = startsWith("<!");
            const bool closing = startsWith("</");
            const char *const close = tagEnd(declaration);
            if (closing)
                depth = std::max(0, depth - 1);
            else if (!declaration && (close == end || close[-1] != '/') && ++depth > kMaxDepth)
                return false;
            p = close == end ? end : close + 1;
        }
    }
    return true;
}

quint64 bigEndian(const uchar *p, int bytes)
{
    quint64 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Walks the object graph of a binary list from its top object (its trailer gives the offset table and
// the sizes of offsets and references), without the library: depth and node count within the caps, every
// offset and reference inside the data.
bool binaryWithinLimits(const QByteArray &data)
{
    const auto *d = reinterpret_cast<const uchar *>(data.constData());
    const quint64 size = quint64(data.size());
    constexpr quint64 kHeader = 8, kTrailer = 32;
    if (size < kHeader + kTrailer)
        return false;
    const uchar *trailer = d + size - kTrailer;
    const int offsetSize = trailer[6], refSize = trailer[7];
    const quint64 count = bigEndian(trailer + 8, 8), top = bigEndian(trailer + 16, 8),
                  table = bigEndian(trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || count == 0 || top >= count ||
        table < kHeader || table >= size - kTrailer ||
        count > (size - kTrailer - table) / quint64(offsetSize))
        return false;
    std::vector<std::pair<quint64, int>> pending{{top, 1}};
    qint64 nodes = 1;
    while (!pending.empty()) {
        const auto [index, depth] = pending.back();
        pending.pop_back();
        if (depth > kMaxDepth)
            return false;
        const quint64 at = bigEndian(d + table + index * quint64(offsetSize), offsetSize);
        if (at < kHeader || at >= table)
            return false;
        const int type = d[at] >> 4;
        constexpr int kArray = 0xA, kSet = 0xC, kDict = 0xD;
        if (type != kArray && type != kSet && type != kDict)
            continue;
        quint64 n = d[at] & 0xF, pos = at + 1;
        if (n == 0xF) { // the count follows as an integer object
            if (pos >= table || (d[pos] >> 4) != 0x1 || (d[pos] & 0xF) > 3)
                return false;
            const int bytes = 1 << (d[pos] & 0xF);
            if (pos + 1 + quint64(bytes) > table)
                return false;
            n = bigEndian(d + pos + 1, bytes);
            pos += 1 + quint64(bytes);
        }
        const quint64 refs = type == kDict ? 2 * n : n;
        if (n > table || pos + refs * quint64(refSize) > table)
            return false;
        for (quint64 i = 0; i < refs; ++i) {
            const quint64 ref = bigEndian(d + pos + i * quint64(refSize), refSize);
            if (ref >= count || ++nodes > kMaxNodes)
                return false;
            pending.push_back({ref, depth + 1});
        }
    }
    return true;
}

// Checked before the library sees the data.
bool withinLimits(const QByteArray &data)
{
    return data.startsWith("bplist") ? binaryWithinLimits(data) : xmlWithinLimits(data);
}

} // namespace

std::optional<QVariant> parse(const QByteArray &input)
{
    QByteArray data = input;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    if (data.isEmpty() || data.size() > INT32_MAX || !withinLimits(data))
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(data.constData(), uint32_t(data.size()), &root);
    if (!root)
        return std::nullopt;
    Node guard(root);
    return toVariant(root);
}

std::optional<Dictionary> dictionaryFromData(const QByteArray &data)
{
    const auto root = parse(data);
    if (!root || root->userType() != qMetaTypeId<Dictionary>())
        return std::nullopt;
    return root->value<Dictionary>();
}

std::optional<Dictionary> readDictionary(const QString &path, qint64 maxBytes, QString *why)
{
    const auto data = files::readBounded(path, maxBytes, why);
    if (!data)
        return std::nullopt;
    auto dictionary = dictionaryFromData(*data);
    if (!dictionary && why)
        *why = data->isEmpty() ? QStringLiteral("empty") : QStringLiteral("no property-list dictionary");
    return dictionary;
}

namespace {
// Serializes root with one of the library's writers and hands back the bytes.
QByteArray serialize(const QVariant &root, void (*write)(plist_t, char **, uint32_t *),
                     void (*release)(char *))
{
    plist_t node = fromVariant(root);
    if (!node)
        return {};
    Node guard(node);
    char *bytes = nullptr;
    uint32_t length = 0;
    write(node, &bytes, &length);
    QByteArray out(bytes, qsizetype(length));
    release(bytes);
    return out;
}
} // namespace

QByteArray toXml(const QVariant &root)
{
    return serialize(root, plist_to_xml, plist_to_xml_free);
}

QByteArray toXml(const Dictionary &dictionary)
{
    return toXml(QVariant::fromValue(dictionary));
}

QByteArray toBinary(const Dictionary &dictionary)
{
    return serialize(QVariant::fromValue(dictionary), plist_to_bin, plist_to_bin_free);
}

namespace {
// Temporary files of an atomic write: ".<name>.kalu-XXXXXX" beside the file, a name no user file has.
const char *const kTemporaryInfix = ".kalu-";
constexpr int kTemporaryRandom = 6; // the XXXXXX of mkostemp

QByteArray temporaryTemplate(const QFileInfo &info)
{
    return QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName()) + kTemporaryInfix +
           QByteArray(kTemporaryRandom, 'X');
}
} // namespace

bool writeDataAtomically(const QString &path, const QByteArray &data, QString *why)
{
    const auto fail = [why](int error) {
        if (why)
            *why = qt_error_string(error);
        return false;
    };
    const QFileInfo info(path);
    const QByteArray dir = QFile::encodeName(info.absolutePath());
    const QByteArray native = QFile::encodeName(path);
    QByteArray tmpl = temporaryTemplate(info);
    const int fd = mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    // Keep the owner and permissions of the file being replaced. What stands at the path is looked at
    // itself: a link there is replaced by the rename, never written through or taken after.
    // Only root can give a file away, which is when it matters: an ordinary user's new file is theirs.
    struct stat st;
    mode_t mode = 0644;
    bool owned = true;
    if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        mode = st.st_mode & 07777;
        struct stat mine;
        // Root that cannot give the file back writes nothing: the user's file would become root's.
        if (::fstat(fd, &mine) == 0 && (mine.st_uid != st.st_uid || mine.st_gid != st.st_gid))
            owned = ::fchown(fd, st.st_uid, st.st_gid) == 0 || ::geteuid() != 0;
    }
    bool ok = owned && ::fchmod(fd, mode) == 0;
    qsizetype written = 0;
    while (ok && written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        written += ok ? n : 0;
    }
    ok = ok && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(tmpl.constData(), native.constData()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(tmpl.constData());
        return fail(error);
    }
    // Make the rename itself durable.
    const int dirFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool writeAtomically(const QString &path, const Dictionary &dictionary, QString *why)
{
    const QByteArray xml = toXml(dictionary);
    if (xml.isEmpty()) {
        if (why)
            *why = QStringLiteral("nothing to write");
        return false;
    }
    return writeDataAtomically(path, xml, why);
}

TemporarySweep removeStaleTemporaries(const QString &path, int minimumAgeSeconds)
{
    TemporarySweep sweep;
    const QFileInfo info(path);
    const QString prefix = QLatin1Char('.') + info.fileName() + QLatin1String(kTemporaryInfix);
    const QDir folder(info.absolutePath());
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const QString &name : folder.entryList(
             {prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        const QString random = name.mid(prefix.size());
        if (random.size() != kTemporaryRandom || !std::all_of(random.begin(), random.end(), [](QChar c) {
                return c.unicode() < 128 && c.isLetterOrNumber();
            }))
            continue;
        // Only a plain file of this user's that no other name shares, left long enough ago that no write
        // of any program can still be under way.
        const QByteArray native = QFile::encodeName(folder.filePath(name));
        struct stat st;
        if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
            st.st_nlink != 1)
            continue;
        if (now - qint64(st.st_mtim.tv_sec) < minimumAgeSeconds) {
            ++sweep.young;
            continue;
        }
        if (::unlink(native.constData()) == 0)
            ++sweep.removed;
    }
    return sweep;
}

} // namespace plist
} // namespace platform
