// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/stat.h>

// Reading and rewriting files that other programs (or a hostile user) may have put in place. A file is
// taken only when it is what it claims: a regular file at the name itself (never through a symbolic
// link), never a FIFO or a device that could block the reader or never end, never beyond a size cap, and,
// where it is to be rewritten, with no other hard link sharing its contents.
namespace engine::safefile {

// Browser and desktop lists of heavy users run to a few megabytes; far more is not such a file.
constexpr qint64 kDefaultMaxSize = 64LL * 1024 * 1024;

enum class Status { Ok, Missing, Refused };
enum class Refusal { None, Link, NotRegular, MultiplyLinked, TooLarge, Unreadable };

struct Options
{
    qint64 maxSize = kDefaultMaxSize;
    bool singleLink = false; // required of a file that will be rewritten or truncated
    // Through a symbolic link to a regular file: only for files that are read, never rewritten, where a
    // link (a dotfile manager's) changes nothing that is done.
    bool followLink = false;
};

struct ReadResult
{
    Status status = Status::Missing;
    Refusal refusal = Refusal::None;
    QByteArray bytes;
    // Ok: the file as read. Refused: what stands at the name, when it could be examined (statKnown).
    struct stat st = {};
    bool statKnown = false;
    QString reason; // Refused: why, for the report ("is a symbolic link to /dev/zero")

    bool ok() const { return status == Status::Ok; }
};

// Reads the entry `name` of the folder dirfd (AT_FDCWD for a path).
ReadResult read(int dirfd, const char *name, const Options &options = {});
ReadResult read(const QString &path, const Options &options = {});

// Replaces the entry `name` of dirfd with a new file holding bytes: a temporary file beside it, fsynced,
// renamed over the name, the folder fsynced. `expected` is what stood at the name when it was read
// (nothing: no value); when that changed meanwhile nothing is written. Whatever stands at the name is
// replaced itself, never written through: a link is replaced by the file, its target stays as it was.
// A regular file's owner, group and mode pass to the new file; a new file gets newMode.
bool replace(int dirfd, const char *name, const QByteArray &bytes, const std::optional<struct stat> &expected,
             QString *error, mode_t newMode = 0644);

// The text of errno, for reports.
QString errnoText();

} // namespace engine::safefile
