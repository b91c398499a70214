// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace platform {

// A property-list dictionary that keeps its keys in insertion order.
// Values: QString, bool, qint64 (integers), double, QDateTime (UTC), QByteArray (data),
// QVariantList (arrays) and Dictionary (nested, as QVariant::fromValue).
class Dictionary
{
public:
    bool contains(const QString &key) const { return indexOf(key) >= 0; }
    QVariant value(const QString &key) const;
    // The value as text when it is a string; a null QString otherwise.
    QString string(const QString &key) const;
    void set(const QString &key, const QVariant &value);
    void remove(const QString &key);
    QStringList keys() const;
    int size() const { return int(items_.size()); }
    bool isEmpty() const { return items_.isEmpty(); }
    const QList<QPair<QString, QVariant>> &items() const { return items_; }
    bool operator==(const Dictionary &other) const { return items_ == other.items_; }

private:
    int indexOf(const QString &key) const;
    QList<QPair<QString, QVariant>> items_;
};

namespace plist {

// Parses XML or binary property-list data (a UTF-8 byte-order mark is skipped). No value on failure,
// nor for data nested more than 512 levels deep or (binary) expanding to more than a million nodes.
std::optional<QVariant> parse(const QByteArray &data);
// The top-level dictionary of data; no value when the data is empty, malformed or not a dictionary.
std::optional<Dictionary> dictionaryFromData(const QByteArray &data);
// The dictionary of a file; no value for a missing, empty or unreadable file, nor for anything but a
// regular file of at most 16 MB (a FIFO or a device is never opened for reading).
std::optional<Dictionary> readDictionary(const QString &path);
QByteArray toXml(const QVariant &root);
QByteArray toXml(const Dictionary &dictionary);
// The binary encoding (bplist00), as other programs may write it.
QByteArray toBinary(const Dictionary &dictionary);
// Writes an XML property list to a temporary file in the same folder, fsyncs it and renames it over
// path, with the owner and permissions of the file it replaces. A link at path is replaced itself, its
// target left as it was. On failure the old file is left as it was.
bool writeAtomically(const QString &path, const Dictionary &dictionary);
bool writeDataAtomically(const QString &path, const QByteArray &data);

} // namespace plist
} // namespace platform

Q_DECLARE_METATYPE(platform::Dictionary)
