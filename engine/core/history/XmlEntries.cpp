#include "engine/core/history/XmlEntries.h"

#include "engine/core/browsers/PathChecks.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace engine::xml {

namespace {

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The span to cut for an entry: with its indentation and line break when it has its line to itself.
std::pair<qsizetype, qsizetype> cutSpan(const QString &text, const Entry &e)
{
    qsizetype start = e.begin;
    while (start > 0 && isBlank(text.at(start - 1)))
        --start;
    if (start > 0 && text.at(start - 1) != QLatin1Char('\n'))
        return {e.begin, e.end};
    qsizetype stop = e.end;
    while (stop < text.size() && isBlank(text.at(stop)))
        ++stop;
    if (stop < text.size() && text.at(stop) == QLatin1Char('\r'))
        ++stop;
    if (stop < text.size() && text.at(stop) == QLatin1Char('\n'))
        return {start, stop + 1};
    return {e.begin, e.end};
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// Temporary file beside the original, fsync, rename over it, fsync the folder: a reader sees the old
// file or the new one, never a part.
bool replaceAtomically(const QString &path, const struct stat &expected, const QByteArray &bytes,
                       QString *error)
{
    const QFileInfo info(path);
    const QByteArray name = QFile::encodeName(info.fileName());
    const int dir =
        open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        *error = errnoText();
        return false;
    }
    const auto fail = [&](const QString &why) {
        *error = why;
        close(dir);
        return false;
    };
    struct stat now;
    if (fstatat(dir, name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(now, expected))
        return fail(QStringLiteral("changed while it was being cleaned"));
    static std::atomic<unsigned> counter{0};
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = "." + name + ".kalu-" + QByteArray::number(getpid()) + "-" + QByteArray::number(counter++);
        fd = openat(dir, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return fail(errnoText());
    const bool written = fchmod(fd, expected.st_mode & 07777) == 0 && writeAll(fd, bytes) && fsync(fd) == 0;
    const QString writeError = errnoText();
    close(fd);
    if (!written || renameat(dir, temp.constData(), dir, name.constData()) != 0) {
        const QString why = written ? errnoText() : writeError;
        unlinkat(dir, temp.constData(), 0);
        return fail(why);
    }
    fsync(dir);
    close(dir);
    return true;
}

} // namespace

Load load(const QString &path, const QString &root, const QString &entry, Document *doc, QString *reason)
{
    QByteArray bytes;
    switch (paths::readFile(path, &bytes, reason, &doc->status)) {
    case paths::Read::Missing:
        return Load::Missing;
    case paths::Read::Refused:
        return Load::Refused;
    case paths::Read::Ok:
        break;
    }
    doc->path = path;
    doc->text = QString::fromUtf8(bytes);
    doc->entries.clear();
    // Entries are cut out of the decoded text; that is lossless only for valid UTF-8.
    if (doc->text.toUtf8() != bytes) {
        *reason = QStringLiteral("not UTF-8 text");
        return Load::Refused;
    }
    if (doc->text.trimmed().isEmpty())
        return Load::Ok;
    QXmlStreamReader reader(doc->text);
    int depth = 0, entryDepth = 0;
    Entry current;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1 && reader.name() != root) {
                *reason = QStringLiteral("not a %1 document").arg(root);
                return Load::Refused;
            }
            // The list's own elements carry no namespace; metadata inside may use any name.
            if (entryDepth == 0 && reader.name() == entry && reader.namespaceUri().isEmpty()) {
                entryDepth = depth;
                current = Entry();
                // The reader stands just past the start tag, which holds no other '<' (attribute values
                // cannot), so the last '<' before is where it begins.
                current.begin = doc->text.lastIndexOf(QLatin1Char('<'), reader.characterOffset() - 1);
                current.href = reader.attributes().value(QStringLiteral("href")).toString();
            } else if (entryDepth > 0 && reader.name() == QLatin1String("mime-type") &&
                       current.mimeType.isEmpty()) {
                current.mimeType = reader.attributes().value(QStringLiteral("type")).toString();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == entryDepth) {
                current.end = reader.characterOffset();
                entryDepth = 0;
                // Guard the text edit: the span must be exactly the element.
                if (current.begin < 0 ||
                    !QStringView(doc->text).mid(current.begin).startsWith(QLatin1Char('<') + entry) ||
                    doc->text.at(current.end - 1) != QLatin1Char('>')) {
                    *reason = QStringLiteral("could not locate the entries");
                    return Load::Refused;
                }
                doc->entries << current;
            }
            --depth;
        }
    }
    if (reader.hasError()) {
        *reason =
            QStringLiteral("malformed XML (line %1: %2)").arg(reader.lineNumber()).arg(reader.errorString());
        doc->entries.clear();
        return Load::Refused;
    }
    return Load::Ok;
}

bool writeWithout(const Document &doc, const QList<int> &indices, QString *error)
{
    QList<int> sorted = indices;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QString text;
    text.reserve(doc.text.size());
    qsizetype from = 0;
    for (int i : sorted) {
        const auto [start, stop] = cutSpan(doc.text, doc.entries.at(i));
        text += QStringView(doc.text).mid(from, std::max<qsizetype>(0, start - from));
        from = std::max(from, stop);
    }
    text += QStringView(doc.text).mid(from);
    return replaceAtomically(doc.path, doc.status, text.toUtf8(), error);
}

} // namespace engine::xml
