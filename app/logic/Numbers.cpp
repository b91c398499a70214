// SPDX-License-Identifier: GPL-3.0-or-later
#include "logic/Numbers.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

namespace logic {

// Formats counts and size texts in the default locale. shownData() recognises a text by its
// pattern, sends whole numbers through shownCount() and rebuilds sizes from their parts;
// pluralCount() folds a 64-bit count into the int that translate() takes.
QString shownCount(qlonglong number)
{
    return QLocale().toString(number);
}

int pluralCount(qint64 number)
{
    if (number < 0)
        number = -number;
    // The last six digits stay, and larger counts get 1000000 added so that they do not pass for
    // small ones: 5000001 gives 1000001, not the singular 1.
    return int(number % 1000000 + (number >= 1000000 ? 1000000 : 0));
}

QString shownData(const QString &data)
{
    // Written as a number is written: "05" (a percentage the layout pads) is no count.
    static const QRegularExpression count(QStringLiteral(R"(^-?(0|[1-9]\d*)$)"));
    if (count.match(data).hasMatch()) {
        bool fits = false;
        // The pattern sets no limit on length, so a number beyond 64 bits gets this far; it is
        // then shown as it came.
        const qlonglong number = data.toLongLong(&fits);
        return fits ? shownCount(number) : data;
    }
    static const QRegularExpression size(QStringLiteral(R"(^(\(?)((?:0|[1-9]\d*)\.\d\d) ([KMG]B)(\)?)$)"));
    const QRegularExpressionMatch match = size.match(data);
    // Brackets come in pairs or not at all: "(12.50 MB" matches the pattern but is returned
    // unchanged.
    if (!match.hasMatch() || match.captured(1).isEmpty() != match.captured(4).isEmpty())
        return data;
    static const char *const units[] = {QT_TRANSLATE_NOOP("AppDelegate", "KB"),
                                        QT_TRANSLATE_NOOP("AppDelegate", "MB"),
                                        QT_TRANSLATE_NOOP("AppDelegate", "GB")};
    const QString unit = match.captured(3);
    const int which = unit == QLatin1String("KB") ? 0 : unit == QLatin1String("MB") ? 1 : 2;
    return match.captured(1) + QLocale().toString(match.captured(2).toDouble(), 'f', 2) + QLatin1Char(' ') +
           QCoreApplication::translate("AppDelegate", units[which]) + match.captured(4);
}

} // namespace logic
