// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

// Entries of the desktop's small XML lists (XBEL bookmarks, GNOME Shell's application usage), found with
// their exact place in the text so that removing some leaves every other byte as it was.
namespace engine::xml {

struct Entry
{
    qsizetype begin = 0, end = 0; // the element's span in Document::text, tags included
    QString href;                 // the href attribute (XBEL)
    QString mimeType;             // type of the mime-type element inside it (XBEL)
};

struct Document
{
    QString path;
    QString text;
    QList<Entry> entries;
    struct stat status = {};    // of the file as read, to notice a replacement before the rewrite
    bool byteOrderMark = false; // the file starts with one; the rewrite keeps it
};

enum class Load { Ok, Missing, Refused };
// A list that is to be rewritten must also have no other hard link: the rewrite would leave the other
// name with the old entries.
enum class Use { Count, Rewrite };

// Reads path and finds the elements named `entry` (not nested in one another, in the root's namespace)
// of a document whose root is `root`. A link or anything but a regular file of a sensible size, an
// unreadable file, text that is not UTF-8 and malformed XML are Refused with a reason.
Load load(const QString &path, const QString &root, const QString &entry, Document *doc, QString *reason,
          Use use = Use::Count);

// Writes the document without the entries at `indices`, together with the line each stood on when
// nothing else shares it; atomically (temporary file in the same folder, fsync, rename), with the
// original's owner and permissions. Refuses when the file changed since it was read or has other links.
bool writeWithout(const Document &doc, const QList<int> &indices, QString *error);

} // namespace engine::xml
