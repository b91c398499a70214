// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform::files {

// The per-user application-support folder ($XDG_DATA_HOME, default ~/.local/share). Looked up afresh
// at every call so a changed environment is honoured.
QString applicationSupportFolder();
QString makerFolder();   // .../Kalu Software
QString dataDirectory(); // .../Kalu Software/Kalu TAVI
QString resultsStorePath();
QString dataFile(const QString &name); // a file in the data directory

// What sits at a path: the same stamp means the same file, unchanged since.
struct FileStamp
{
    quint64 device = 0, inode = 0;
    qint64 modifiedNs = 0;
    bool operator==(const FileStamp &o) const = default;
};
std::optional<FileStamp> stamp(const QString &path);

// The whole of a regular file of at most maxBytes, links followed. A FIFO or a device is never opened for
// reading (it could block or never end). No value when the file is missing (why left empty) or refused (why
// says so: "larger than 64 KB", "not a regular file", or the system's error).
std::optional<QByteArray> readBounded(const QString &path, qint64 maxBytes, QString *why = nullptr);
// "64 KB", "16 MB": a cap as read in a message.
QString capText(qint64 bytes);

bool exists(const QString &path);
bool isDirectory(const QString &path);
// Each returns whether it succeeded and logs nothing; the callers go on either way.
// Creates one folder level; false when the parent is missing or the folder cannot be made.
bool createFolder(const QString &path);
// Creates a folder with every missing parent; true when it is there afterwards.
bool createFolderPath(const QString &path);
// Creates a new empty file; false when anything, even a symbolic link, is at the path already or the file
// cannot be made. A link is never followed, so nothing is created outside the folder.
bool createEmptyFile(const QString &path);
bool remove(const QString &path);

} // namespace platform::files
