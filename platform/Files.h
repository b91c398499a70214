#pragma once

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

bool exists(const QString &path);
bool isDirectory(const QString &path);
// Creates one folder level; fails when the parent is missing. Errors are only reported.
bool createFolder(const QString &path);
bool createEmptyFile(const QString &path);
bool remove(const QString &path);

} // namespace platform::files
