// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopEntry.h"

#include "PropertyList.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace platform {

// Keeps a desktop entry as its lines of text, so comments, blank lines, unknown keys and their
// order survive reading, changing and writing. value() and setValue() handle raw text; callers
// escape with escapeString() or quoteExecArgument() before storing, as autostart() does, and
// decode what they fetch. An Exec value has two layers, the quoting of its arguments and the
// file's string escapes: quoteExecArgument() writes both, and splitExec() removes the string
// escapes first, then the quoting.
std::optional<DesktopEntry> DesktopEntry::read(const QString &path)
{
    // Entries are a few kilobytes, translations and all; a file far larger is none and is not read whole.
    constexpr qint64 maxSize = 1024 * 1024;
    const QFileInfo info(path);
    // Tested before opening, since opening something like a named pipe could block. A path that
    // does not exist passes this test and fails at open(), without a warning.
    if (info.exists() && (!info.isFile() || info.size() > maxSize)) {
        qWarning().noquote() << "Desktop entry" << path << "is no regular file of at most 1 MB; not read";
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte beyond the limit is asked for, so a file that grew after the size check is still
    // noticed.
    const QByteArray bytes = file.read(maxSize + 1);
    if (bytes.size() > maxSize) {
        qWarning().noquote() << "Desktop entry" << path << "is larger than 1 MB; not read";
        return std::nullopt;
    }
    DesktopEntry entry;
    const QString text = QString::fromUtf8(bytes);
    entry.lines_ = text.split(QLatin1Char('\n'));
    // "a=1\n" splits into "a=1" and an empty string. The empty one is dropped because toText()
    // adds the final newline itself.
    if (!entry.lines_.isEmpty() && entry.lines_.last().isEmpty())
        entry.lines_.removeLast();
    return entry;
}

DesktopEntry DesktopEntry::autostart(const QString &name, const QString &programPath)
{
    DesktopEntry entry;
    entry.setValue(QStringLiteral("Type"), QStringLiteral("Application"));
    entry.setValue(QStringLiteral("Name"), escapeString(name));
    // Exec is a command line and needs argument quoting; TryExec is a plain string and gets only
    // the string escapes.
    entry.setValue(QStringLiteral("Exec"), quoteExecArgument(programPath));
    entry.setValue(QStringLiteral("TryExec"), escapeString(programPath));
    entry.setValue(QStringLiteral("Terminal"), QStringLiteral("false"));
    entry.setValue(QStringLiteral("X-GNOME-Autostart-enabled"), QStringLiteral("true"));
    return entry;
}

namespace {
bool isGroupHeader(const QString &line)
{
    // Blanks or a carriage return after the bracket are tolerated, but a line with blanks before
    // it is no header.
    return line.startsWith(QLatin1Char('[')) && line.trimmed().endsWith(QLatin1Char(']'));
}

// The key of a "key=value" line, or a null string.
QString keyOf(const QString &line)
{
    if (line.startsWith(QLatin1Char('#')) || isGroupHeader(line))
        return {};
    const int eq = line.indexOf(QLatin1Char('='));
    // QString treats null and empty as equal, so value() and setValue() must be given a non-empty
    // key, or comments and blank lines would match.
    return eq < 0 ? QString() : line.left(eq).trimmed();
}
} // namespace

// The first match wins, and only the first equals sign separates: "Exec=env A=1 app" gives "env
// A=1 app". Escapes are still in the result.
QString DesktopEntry::value(const QString &key, const QString &group) const
{
    bool inGroup = false;
    for (const QString &line : lines_) {
        if (isGroupHeader(line)) {
            inGroup = line.trimmed() == QLatin1Char('[') + group + QLatin1Char(']');
            continue;
        }
        if (inGroup && keyOf(line) == key)
            return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    }
    return {};
}

void DesktopEntry::setValue(const QString &key, const QString &value, const QString &group)
{
    const QString header = QLatin1Char('[') + group + QLatin1Char(']');
    int groupStart = -1, insertAt = -1;
    for (int i = 0; i < lines_.size(); ++i) {
        const QString &line = lines_.at(i);
        if (isGroupHeader(line)) {
            // The next header ends the group, so a key of the same name in a later group is not
            // touched.
            if (groupStart >= 0)
                break;
            if (line.trimmed() == header) {
                groupStart = i;
                insertAt = i + 1;
            }
            continue;
        }
        if (groupStart < 0)
            continue;
        if (keyOf(line) == key) {
            lines_[i] = key + QLatin1Char('=') + value;
            return;
        }
        // Blank lines do not move the insertion point, so a new key stays with its group. With the
        // header at 0, a key at 1, a blank at 2 and the next header at 3, it goes in at 2.
        if (!line.trimmed().isEmpty())
            insertAt = i + 1;
    }
    if (groupStart < 0) {
        if (!lines_.isEmpty() && !lines_.last().isEmpty())
            lines_ << QString();
        lines_ << header;
        insertAt = int(lines_.size());
    }
    lines_.insert(insertAt, key + QLatin1Char('=') + value);
}

QString DesktopEntry::toText() const
{
    return lines_.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

bool DesktopEntry::write(const QString &path) const
{
    return plist::writeDataAtomically(path, toText().toUtf8());
}

// Blanks inside the text stay as they are: " a b" becomes "\sa b".
QString DesktopEntry::escapeString(const QString &value)
{
    QString escaped;
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\'))
            escaped += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            escaped += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            escaped += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            escaped += QStringLiteral("\\r");
        else if (c == QLatin1Char(' ') && (i == 0 || i == value.size() - 1))
            escaped += QStringLiteral("\\s"); // readers trim the blanks around a value
        else
            escaped += c;
    }
    return escaped;
}

QString DesktopEntry::unescapeString(const QString &value)
{
    QString plain;
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // Both characters are consumed together, so an escaped backslash followed by n gives a
        // backslash and an n, not a newline. Unknown escapes keep their backslash, and so does one
        // that ends the text.
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar n = value.at(++i);
            if (n == QLatin1Char('s'))
                plain += QLatin1Char(' ');
            else if (n == QLatin1Char('n'))
                plain += QLatin1Char('\n');
            else if (n == QLatin1Char('t'))
                plain += QLatin1Char('\t');
            else if (n == QLatin1Char('r'))
                plain += QLatin1Char('\r');
            else if (n == QLatin1Char('\\'))
                plain += QLatin1Char('\\');
            else
                plain += QLatin1Char('\\') + QString(n);
        } else {
            plain += c;
        }
    }
    return plain;
}

QStringList DesktopEntry::splitExec(const QString &exec)
{
    // First the string-value escapes of the file format, then the quoting of the Exec key.
    const QString value = unescapeString(exec);
    QStringList args;
    QString current;
    // hasArg tells an empty argument from none: app "" gives two arguments, the second empty,
    // while "app --open %U" gives just app and --open.
    bool inQuotes = false, hasArg = false;
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // Tested before the quoting, so field codes are removed inside quotes as well. A percent
        // sign that ends the text is kept as an ordinary character.
        if (c == QLatin1Char('%') && i + 1 < value.size()) {
            // "%%" is a percent sign; every field code (%f, %U, %i, %c, %k and the deprecated ones)
            // expands to nothing, since nothing is opened; an argument made of one vanishes with it.
            if (value.at(++i) == QLatin1Char('%')) {
                current += QLatin1Char('%');
                hasArg = true;
            }
        } else if (inQuotes) {
            // Within quotes a backslash makes the next character literal; outside them it is an
            // ordinary character.
            if (c == QLatin1Char('\\') && i + 1 < value.size()) {
                current += value.at(++i);
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('"')) {
            // Quotes may open in the middle of an argument: a"b c"d is the single argument "ab
            // cd".
            inQuotes = hasArg = true;
        } else if (c.isSpace()) {
            if (hasArg)
                args << current;
            current.clear();
            hasArg = false;
        } else {
            current += c;
            hasArg = true;
        }
    }
    // The last argument has no blank after it to store it; the text of an unclosed quote is stored
    // here too.
    if (hasArg)
        args << current;
    return args;
}

QString DesktopEntry::programOfExec(const QString &exec)
{
    const QStringList args = splitExec(exec);
    return args.isEmpty() ? QString() : args.first();
}

QString DesktopEntry::quoteExecArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument must be written as a pair of quotes, or splitExec() would find no argument
    // there.
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument)
        needsQuotes = needsQuotes || reserved.contains(c);
    // A percent sign would start a field code: it is written doubled, quoted or not.
    if (!needsQuotes)
        return QString(argument).replace(QLatin1Char('%'), QStringLiteral("%%"));
    QString quoted = QStringLiteral("\"");
    // A dollar sign is written as two backslashes and the sign: unescapeString() leaves one
    // backslash, which the quoting then removes. A backslash is written as four, which become two
    // and then one.
    for (const QChar c : argument) {
        if (c == QLatin1Char('%'))
            quoted += QStringLiteral("%%");
        else if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$'))
            quoted += QStringLiteral("\\\\") + c; // the quoting backslash, itself escaped for the file
        else if (c == QLatin1Char('\\'))
            quoted += QStringLiteral("\\\\\\\\");
        else
            quoted += c;
    }
    return quoted + QLatin1Char('"');
}

} // namespace platform
