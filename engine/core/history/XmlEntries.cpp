// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/history/XmlEntries.h"

#include "engine/core/SafeFile.h"
#include "engine/core/UniqueFd.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace engine::xml {

namespace {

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

// The byte-order mark some editors put at the start of a UTF-8 file.
const QByteArray kByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

} // namespace

Load load(const QString &path, const QString &root, const QString &entry, Document *doc, QString *reason,
          Use use)
{
    safefile::Options options;
    options.singleLink = use == Use::Rewrite;
    safefile::ReadResult file = safefile::read(path, options);
    switch (file.status) {
    case safefile::Status::Missing:
        return Load::Missing;
    case safefile::Status::Refused:
        *reason = file.reason;
        return Load::Refused;
    case safefile::Status::Ok:
        break;
    }
    QByteArray &bytes = file.bytes;
    doc->status = file.st;
    doc->byteOrderMark = bytes.startsWith(kByteOrderMark);
    if (doc->byteOrderMark)
        bytes.remove(0, kByteOrderMark.size());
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
    QString listNamespace, entryTag;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1) {
                if (reader.name() != root) {
                    *reason = QStringLiteral("not a %1 document").arg(root);
                    return Load::Refused;
                }
                listNamespace = reader.namespaceUri().toString();
            }
            // The list's own elements share the root's namespace (none, or a default one declared on
            // the root); metadata inside may use any name.
            if (entryDepth == 0 && depth > 1 && reader.name() == entry &&
                reader.namespaceUri() == listNamespace) {
                entryDepth = depth;
                entryTag = QLatin1Char('<') + reader.qualifiedName().toString();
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
                if (current.begin < 0 || !QStringView(doc->text).mid(current.begin).startsWith(entryTag) ||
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
    if (doc.status.st_nlink > 1) {
        *error = QStringLiteral("has other hard links");
        return false;
    }
    const QFileInfo info(doc.path);
    const UniqueFd dir(
        open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) {
        *error = safefile::errnoText();
        return false;
    }
    const QByteArray bytes = (doc.byteOrderMark ? kByteOrderMark : QByteArray()) + text.toUtf8();
    return safefile::replace(dir.get(), QFile::encodeName(info.fileName()).constData(), bytes, doc.status,
                             error);
}

} // namespace engine::xml
