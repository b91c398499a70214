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
// Every dictionary file of the suite is small: the results store, the largest, is held to maxFileSize, the
// settings, identities, schedules and records the programs keep to maxSmallFileSize.
inline constexpr qint64 maxFileSize = 16LL * 1024 * 1024;
inline constexpr qint64 maxSmallFileSize = 64LL * 1024;
// The dictionary of a file; no value for a missing, empty or unreadable file, nor for anything but a
// regular file of at most maxBytes (a FIFO or a device is never opened for reading). why, when given, says
// why a file that is there was not read ("larger than 64 KB", "no property-list dictionary", ...); it is
// left empty for a missing file.
std::optional<Dictionary> readDictionary(const QString &path, qint64 maxBytes = maxFileSize,
                                         QString *why = nullptr);
QByteArray toXml(const QVariant &root);
QByteArray toXml(const Dictionary &dictionary);
// The binary encoding (bplist00), as other programs may write it.
QByteArray toBinary(const Dictionary &dictionary);
// Writes an XML property list to a temporary file in the same folder (".<name>.kalu-XXXXXX"), fsyncs it
// and renames it over path, with the owner and permissions of the file it replaces. A link at path is
// replaced itself, its target left as it was. On failure the old file is left as it was, no temporary
// file stays, and why (when given) holds the system's reason.
bool writeAtomically(const QString &path, const Dictionary &dictionary, QString *why = nullptr);
bool writeDataAtomically(const QString &path, const QByteArray &data, QString *why = nullptr);

// Removes the temporary files an atomic write of path left when its program was killed mid-write: only
// names of that form, plain files of this user's, older than minimumAgeSeconds (a younger one may be a
// write still under way). `young` counts those left for later.
struct TemporarySweep
{
    int removed = 0;
    int young = 0;
};
TemporarySweep removeStaleTemporaries(const QString &path, int minimumAgeSeconds = 60);

} // namespace plist
} // namespace platform

Q_DECLARE_METATYPE(platform::Dictionary)
