// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PropertyList.h"

#include <QString>

#include <functional>

namespace platform {

// An advisory lock (flock) on a lock file, held for the object's lifetime. Every program that changes a
// shared dictionary file takes the lock on "<file>.lock" first, so no writer loses another's change.
class FileLock
{
public:
    // Waits up to timeoutMs for the lock; the lock file is created when missing.
    explicit FileLock(const QString &lockPath, int timeoutMs = 3000);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    bool isLocked() const { return fd_ >= 0; }
    // Why the lock was not taken.
    QString error() const { return error_; }

    static QString lockPathFor(const QString &file);

private:
    int fd_ = -1;
    QString error_;
};

namespace plist {

enum class Missing { Skip, Create };

// Under the file's lock: a fresh read, the change, an atomic write. A missing or unreadable file is left
// alone (false) unless `missing` is Create, which starts from an empty dictionary for a missing file only.
// The change may return false to write nothing. On a failure (the lock, a file there that cannot be read,
// the write) why says what failed; it stays empty when nothing needed writing. Without why the failure is
// logged here.
bool updateLocked(const QString &path, const std::function<bool(Dictionary &)> &change,
                  Missing missing = Missing::Skip, QString *why = nullptr);

} // namespace plist
} // namespace platform
