// SPDX-License-Identifier: GPL-3.0-or-later
#include "CleanProgress.h"

#include "ScanDetails.h"
#include "logic/Numbers.h"

#include "contract/ResultsStore.h"

#include <QCoreApplication>

#include <algorithm>

namespace logic::progress {

// Turns the engine's progress reports into a position in an ordered list of parts, and that
// position into numbers and a caption. report() moves current_ forward and keeps currentDone_
// within the current part; done() adds the totals of the parts before it, and caption() sets that
// against total(). finish() overrides the position: from then on done() equals total() and reports
// are ignored.
Run::Run(QStringList requests, QList<Part> parts) : requests_(std::move(requests)), parts_(std::move(parts))
{
}

void Run::report(const QString &item, qint64 done)
{
    if (finished_)
        return;
    // The search starts at current_, so a late report for an earlier item finds no match and the
    // run does not move back.
    for (int i = current_; i < parts_.size(); ++i) {
        if (parts_[i].item != item)
            continue;
        // The count belongs to one part; without the reset, the max below would carry the previous
        // part's count into the new one. Within a part of 10, reports of 4, 3 and 12 give 4, 4 and
        // 10.
        if (i != current_)
            currentDone_ = 0;
        current_ = i;
        // A folder's files may outnumber the items the scan counted (a trashed folder is one item).
        currentDone_ = std::clamp<qint64>(std::max(done, currentDone_), 0, parts_[i].total);
        return;
    }
}

void Run::finish()
{
    finished_ = true;
}

qint64 Run::total() const
{
    qint64 sum = 0;
    for (const Part &p : parts_)
        sum += p.total;
    return sum;
}

qint64 Run::done() const
{
    if (finished_)
        return total();
    qint64 sum = currentDone_;
    // Parts passed over without a report count in full: totals of 10, 20 and 5, with current_ at 1
    // and currentDone_ at 7, give 17.
    for (int i = 0; i < current_ && i < parts_.size(); ++i)
        sum += parts_[i].total;
    return sum;
}

QString Run::category() const
{
    // A run without parts has current_ at 0 and nothing to index, hence the check.
    return current_ < parts_.size() ? parts_[current_].category : QString();
}

QString Run::caption() const
{
    const qint64 all = total();
    if (all <= 0)
        return category();
    const int plural = pluralCount(all); // computed apart: lupdate cannot read a template in the call
    const QString counts = QCoreApplication::translate("AppDelegate", "%1 of %2 item(s)", nullptr, plural)
                               .arg(details::grouped(done()), details::grouped(all));
    return finished_ ? counts : QCoreApplication::translate("AppDelegate", "%1 · %2").arg(counts, category());
}

QString countKey(const QString &item)
{
    namespace key = contract::store;
    static const QList<std::pair<QLatin1String, QLatin1String>> keys{
        {QLatin1String("junk"), key::junkFilesCount},
        {QLatin1String("trash"), key::trashFilesCount},
        {QLatin1String("appjunk"), key::applicationJunksCount},
        {QLatin1String("cache"), key::cachesCount},
        {QLatin1String("cookies"), key::cookiesCount},
        {QLatin1String("history"), key::internetHistoryCount},
        {QLatin1String("downloads"), key::downloadsHistoryCount},
        {QLatin1String("recentapps"), key::recAppsCount},
        {QLatin1String("recentdocs"), key::recDocsCount},
        {QLatin1String("recentplaces"), key::recPlacesCount},
        {QLatin1String("recentservers"), key::recServerListCount},
    };
    for (const auto &[name, k] : keys)
        if (item == name)
            return k;
    return {};
}

} // namespace logic::progress
