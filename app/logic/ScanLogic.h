// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Pure rules of the scan, its presentation and the one-click selection: no outlets, no files.

#include "logic/Category.h"

#include <QPoint>
#include <QSize>
#include <QString>

#include <array>

namespace logic {

// One step of the timed progress walk on the scanning page; its texts are the English sources.
struct ProgressStep
{
    double delay; // seconds after the walk starts
    QString current;
    QString nextPrefix;
    QString next;
};
const std::array<ProgressStep, 7> &progressSteps();
QString currentScanPrefix(); // "Currently Scanning : "

// A result field that needs no cleaning: exactly "0" or exactly "skipped".
bool hasNothingToDo(const QString &resultText);
// The junk size field counts as zero for "0.00 KB" and "0".
bool isZeroJunkSize(const QString &sizeText);

// What the selection predicates look at: the seven result texts, the seven boxes and the two recent counts
// of the system history page.
struct SelectionView
{
    std::array<QString, CategoryCount> results;
    std::array<bool, CategoryCount> ticked{};
    QString recApps;
    QString recDocs;
};
// Nothing needs cleaning at all (extension issues and the boxes are not looked at).
bool allValuesZeroOrSkipped(const SelectionView &view);
// Nothing that is ticked needs cleaning; a ticked extension box always counts as work.
bool allValuesZeroOrSkippedWithCB(const SelectionView &view);
bool nothingSelected(const std::array<bool, CategoryCount> &ticked);

// The issue total: the four counts and the junk count, less the recent places and servers, which a
// fix-issues run leaves alone. Never wraps: a negative sum is 0.
quint64 issueTotal(qint64 trash, qint64 appJunk, qint64 systemHistory, qint64 internet, qint64 junkCount,
                   qint64 recPlaces, qint64 recServerList);
// A count as the 32-bit counters hold it: out-of-range values saturate instead of wrapping.
int saturatedCount(long long value);
// Lowers a total without wrapping below 0.
quint64 reducedTotal(quint64 total, qint64 by);
// "%llu Issues Fixed".
QString issuesFixedText(quint64 total);

// Where a pop-up goes (top-left, in top-left-origin screen coordinates): on the right edge of its screen,
// its lower edge one ninth of the free height above the bottom.
QPoint popUpTopLeft(QSize screen, QSize window);

} // namespace logic
