// SPDX-License-Identifier: GPL-3.0-or-later
#include "logic/ScanLogic.h"

#include "logic/Numbers.h"

#include <QCoreApplication>

#include <climits>

#include <limits>

#include <algorithm>

namespace logic {

// Supplies the steps of the scan's progress and decides, from result texts and ticked categories,
// whether there is anything to clean. Both allValuesZeroOrSkipped checks go through
// plainCategories and treat System History apart, since recentsClear() can settle it as well. The
// total functions stop at zero where a subtraction would go below it. No function here changes
// shared state, so they can be called in any order.
const std::array<ProgressStep, 7> &progressSteps()
{
    // Built once, on the first call. QT_TRANSLATE_NOOP only marks a text for extraction, so the
    // table holds the source texts and whoever shows them has to translate them.
    static const std::array<ProgressStep, 7> steps{{
        {0.2, QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "Junk Files")),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "Next To Scan : ")),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "Internet Issues"))},
        {0.4, QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "Internet Issues")),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "Next To Scan : ")),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "System History"))},
        {0.6, QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "System History")),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "Next To Scan : ")),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "Trash Files"))},
        {0.8, QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "Trash Files")),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "Next To Scan : ")),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "Application Junk Files"))},
        {1.0, QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "Application Junk Files")),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "Next To Scan : ")),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "Binary Cutter Files"))},
        {1.2, QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "Binary Cutter")),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "Next To Scan : ")),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "Extension Issues"))},
        {2.0, QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "Extension Issues")),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "Next : ")),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "Finishing Scan"))},
    }};
    return steps;
}

QString currentScanPrefix()
{
    return QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "Currently Scanning : "));
}

bool hasNothingToDo(const QString &resultText)
{
    // The match is exact: an empty text, like any other than these two, counts as something to do.
    return resultText == QLatin1String("0") || resultText == QLatin1String("skipped");
}

bool isZeroJunkSize(const QString &sizeText)
{
    // Expects the text in its unlocalized form; "0,00 KB", as some locales write it, would not
    // match.
    return sizeText == QLatin1String("0.00 KB") || sizeText == QLatin1String("0");
}

namespace {
bool recentsClear(const SelectionView &v)
{
    // Recent places and servers are not looked at, in line with issueTotal(), which subtracts
    // both.
    return v.recApps == QLatin1String("0") && v.recDocs == QLatin1String("0");
}
// The categories judged by their result text alone; System History and Extension Issues follow
// rules of their own in the functions below.
constexpr std::array<Category, 5> plainCategories{InternetIssues, JunkFiles, ApplicationJunk, TrashFiles,
                                                  BinaryCutter};
} // namespace

bool allValuesZeroOrSkipped(const SelectionView &v)
{
    for (Category c : plainCategories)
        if (!hasNothingToDo(v.results[c]))
            return false;
    // Extension Issues is not consulted, so an extension result does not keep this from being
    // true.
    return hasNothingToDo(v.results[SystemHistory]) || recentsClear(v);
}

bool allValuesZeroOrSkippedWithCB(const SelectionView &v)
{
    // A result counts only while its category is ticked: "12" under an unticked Junk Files is
    // passed over.
    for (Category c : plainCategories)
        if (!hasNothingToDo(v.results[c]) && v.ticked[c])
            return false;
    // Once ticked, Extension Issues counts as work whatever its result text says.
    if (v.ticked[ExtensionIssues])
        return false;
    return hasNothingToDo(v.results[SystemHistory]) || !v.ticked[SystemHistory] || recentsClear(v);
}

bool nothingSelected(const std::array<bool, CategoryCount> &ticked)
{
    return std::none_of(ticked.begin(), ticked.end(), [](bool t) { return t; });
}

// For example, 5 trash, 10 application junk, 20 history, 0 internet and 100 junk make 135; less 3
// places and 2 servers, the total is 130.
quint64 issueTotal(qint64 trash, qint64 appJunk, qint64 systemHistory, qint64 internet, qint64 junkCount,
                   qint64 recPlaces, qint64 recServerList)
{
    // Wrap-around arithmetic on purpose for absurd inputs; only the sign decides.
    const auto sum = static_cast<qint64>(
        static_cast<quint64>(trash) + static_cast<quint64>(appJunk) + static_cast<quint64>(systemHistory) +
        static_cast<quint64>(internet) + static_cast<quint64>(junkCount) - static_cast<quint64>(recPlaces) -
        static_cast<quint64>(recServerList));
    // A negative sum cast straight to unsigned would become a huge total.
    return sum < 0 ? 0 : static_cast<quint64>(sum);
}

int saturatedCount(long long value)
{
    // A plain cast would typically wrap 3000000000 to -1294967296; clamped, it gives 2147483647.
    return int(
        std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

quint64 reducedTotal(quint64 total, qint64 by)
{
    // A negative reduction raises the total: 10 reduced by -3 gives 13.
    if (by <= 0)
        return total + static_cast<quint64>(-by);
    // Compared before subtracting because the types are unsigned: 5 less 8 would wrap around, and
    // gives 0 instead.
    return static_cast<quint64>(by) >= total ? 0 : total - static_cast<quint64>(by);
}

QString issuesFixedText(quint64 total)
{
    // shownCount() takes a signed number, so a total above LLONG_MAX is capped first and cannot
    // show as negative.
    return QCoreApplication::translate("AppDelegate", "%1 Issues Fixed")
        .arg(shownCount(qlonglong(std::min<quint64>(total, quint64(LLONG_MAX)))));
}

QPoint popUpTopLeft(QSize screen, QSize window)
{
    // Lower-left origin: y = (SH - h) / 9 above the bottom; turned into a top edge.
    const int bottomGap = (screen.height() - window.height()) / 9;
    // On a 1920 by 1080 screen, a 300 by 180 window gets a gap of 900 / 9 = 100 and its top left
    // corner at (1620, 800).
    return {screen.width() - window.width(), screen.height() - bottomGap - window.height()};
}

} // namespace logic
