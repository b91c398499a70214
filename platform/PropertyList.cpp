#include "PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <plist/plist.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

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

} // namespace

std::optional<QVariant> parse(const QByteArray &input)
{
    QByteArray data = input;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    if (data.isEmpty() || data.size() > INT32_MAX)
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

std::optional<Dictionary> readDictionary(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return dictionaryFromData(file.readAll());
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

bool writeDataAtomically(const QString &path, const QByteArray &data)
{
    const QFileInfo info(path);
    const QByteArray dir = QFile::encodeName(info.absolutePath());
    QByteArray tmpl = QFile::encodeName(info.absoluteFilePath()) + ".XXXXXX";
    const int fd = mkstemp(tmpl.data());
    if (fd < 0)
        return false;
    // Keep the permissions of the file being replaced.
    struct stat st;
    const mode_t mode = ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    fchmod(fd, mode);
    bool ok = true;
    qsizetype written = 0;
    while (ok && written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        written += ok ? n : 0;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(tmpl.constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok) {
        ::unlink(tmpl.constData());
        return false;
    }
    // Make the rename itself durable.
    const int dirFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool writeAtomically(const QString &path, const Dictionary &dictionary)
{
    const QByteArray xml = toXml(dictionary);
    return !xml.isEmpty() && writeDataAtomically(path, xml);
}

} // namespace plist
} // namespace platform
