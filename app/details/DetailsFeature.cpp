// SPDX-License-Identifier: GPL-3.0-or-later
#include "details/DetailsFeature.h"
#include "details/DetailsView.h"
#include "window/Pages.h"
#include "widgets/Widgets.h"
#include "details/DetailsModel.h"
#include "details/KeepListPage.h"
#include "details/KeepSiteDialog.h"
#include "logic/Numbers.h"

#include "contract/DataFiles.h"
#include "platform/Files.h"
#include "platform/KeepList.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QStackedWidget>
#include <QUrl>

namespace details = logic::details;
using ui::setHidden;

namespace {

QString openKey(const DetailsView *view)
{
    return view->objectName() + QStringLiteral("Open");
}

} // namespace

DetailsFeature::DetailsFeature(Controls controls, platform::UserDefaults &defaults,
                               std::function<QString()> engineProgram, platform::Scheduler &runner,
                               QObject *parent)
    : QObject(parent), c_(std::move(controls))
{
    QList<DetailsModel::Section> everyCategory;
    for (const CategoryList &c : c_.categories) {
        c.view->model()->setSections({{QString(), c.items}});
        everyCategory.append(
            {DetailsModel::itemTitle(c.items.size() == 1 ? c.items.first() : QString()), c.items});
        if (c.index == InternetIssues)
            everyCategory.last().title = tr("Internet Issues");
        if (c.index == SystemHistory)
            everyCategory.last().title = tr("System History");
    }
    DetailsView *byIndex[CategoryCount] = {};
    for (const CategoryList &c : c_.categories)
        byIndex[c.index] = c.view;
    byIndex[JunkFiles]->model()->setCountHeader(tr("Files"));
    byIndex[ApplicationJunk]->model()->setCountHeader(tr("Files"));
    byIndex[TrashFiles]->model()->setCountHeader(tr("Items"));
    byIndex[InternetIssues]->model()->setCountHeader(tr("Items"));
    byIndex[SystemHistory]->model()->setCountHeader(tr("Entries"));
    c_.oneClick->model()->setSections(everyCategory);
    c_.oneClick->model()->setCountHeader(tr("Items"));

    QList<DetailsView *> views;
    for (const CategoryList &c : c_.categories)
        views << c.view;
    views << c_.oneClick;
    for (DetailsView *view : views) {
        view->setOpen(defaults.boolValue(openKey(view)));
        view->setStateStore([&defaults, view](bool open) { defaults.setValue(openKey(view), open); });
    }

    keepListPage_ = new KeepListPage(c_.neverClean, platform::keeplist::filePath(), QDir::homePath(), this);
    // The suggestions come from the engine the window runs everywhere else.
    keepListPage_->setSiteChooser(
        [engineProgram = std::move(engineProgram), &runner](QWidget *parent, const QStringList &kept) {
            return KeepSiteDialog::ask(parent, engineProgram(), runner, kept);
        });
    // The never-clean header shows as chosen only while its page is shown; the other actions colour the
    // first three.
    connect(c_.settingsTabs, &QStackedWidget::currentChanged, this, [this](int page) {
        QFrame *header = c_.settingsBoxes[3];
        if (page < 0 || page >= 3 || !ui::fillColor(header).isValid())
            return;
        ui::setFillColor(header, ui::fillColor(c_.settingsBoxes[(page + 1) % 3]));
    });
    // The list is saved as it changes; the footer says what Apply is for on its page.
    connect(c_.settingsTabs, &QStackedWidget::currentChanged, this, [this](int page) {
        ui::setText(c_.settingsHint, page == int(SettingsTab::NeverClean)
                                         ? QT_TR_NOOP("This list is saved as you change it.")
                                         : QT_TR_NOOP("Changes take effect when you press Apply."));
    });
}

void DetailsFeature::showNeverClean()
{
    // The general tab's header's fill moved to this tab's.
    ui::setFillColor(c_.settingsBoxes[3], ui::fillColor(c_.settingsBoxes[0]));
    ui::setFillColor(c_.settingsBoxes[0], ui::fillColor(c_.settingsBoxes[1]));
    keepListPage_->reload();
    ui::selectPage(c_.settingsTabs, SettingsTab::NeverClean);
}

void DetailsFeature::updateUnitLabels()
{
    const struct
    {
        QLabel *field;
        QLabel *label;
        const char *unit; // its plural forms come from the translation (English's too)
    } rows[] = {
        {c_.internetField, c_.internetUnit, QT_TR_N_NOOP("item(s)")},
        {c_.historyField, c_.historyUnit, QT_TR_N_NOOP("entry(-ies)")},
        {c_.trashField, c_.trashUnit, QT_TR_N_NOOP("item(s)")},
        {c_.appJunkField, c_.appJunkUnit, QT_TR_N_NOOP("file(s)")},
    };
    for (const auto &row : rows) {
        // A text that is no count ("skipped", "Cleaned") leaves the unit as it is.
        const QString shown = ui::text(row.field);
        bool isCount = false;
        const qlonglong count = shown.toLongLong(&isCount);
        if (isCount) {
            const int plural = logic::pluralCount(count); // apart: lupdate cannot read a template in the call
            ui::setText(row.label, tr(row.unit, nullptr, plural));
        }
    }
    // The figures and their units line up whatever their texts: the descriptions give way instead.
    ui::fitColumn({c_.junkField, c_.internetField, c_.historyField, c_.trashField, c_.appJunkField,
                   c_.binaryField, c_.extensionField},
                  96);
    ui::fitColumn({c_.junkUnit, c_.internetUnit, c_.historyUnit, c_.trashUnit, c_.appJunkUnit}, 64);
}

void DetailsFeature::present(const QString &resultsStore)
{
    const std::optional<details::Details> found =
        details::read(platform::files::dataFile(contract::files::scanDetails), resultsStore);
    const QString home = QDir::homePath();
    for (const CategoryList &c : c_.categories)
        c.view->model()->setDetails(found, home);
    c_.oneClick->model()->setDetails(found, home);
    // Every clean from these pages removes nothing newer than this scan, and no more of the trash than it
    // counted.
    shownScanStarted_ = found ? found->scanStarted : QString();
    shownScanOlderThanDays_ = found ? found->olderThanDays : 0;

    // The junk field shows a size; its unit says how many files that is, when the details know.
    const qint64 junkFiles = found ? found->items.value(QStringLiteral("junk")).count : 0;
    ui::setText(c_.junkUnit, junkFiles > 0 ? details::filesText(junkFiles) : QString());

    // A new scan: what an earlier clean freed is no longer news, and its file no longer counts.
    freedSinceScan_ = {};
    freedReported_ = false;
    cleanDetailsSeen_ = platform::files::stamp(platform::files::dataFile(contract::files::cleanDetails));
    for (QLabel *label : {c_.homeFreed, c_.autoFreed, c_.onlineFreed, c_.autoKept, c_.onlineKept}) {
        ui::setText(label, QString());
        setHidden(label, true);
    }
}

void DetailsFeature::reportFreed()
{
    const QString file = platform::files::dataFile(contract::files::cleanDetails);
    const std::optional<platform::files::FileStamp> stamp = platform::files::stamp(file);
    // A new clean's details, or again the last one read since the scan (what it says still stands).
    std::optional<details::Details> last;
    if (stamp && (stamp != cleanDetailsSeen_ || freedReported_))
        last = details::read(file);
    if (last && stamp != cleanDetailsSeen_) {
        cleanDetailsSeen_ = stamp;
        const details::Freed freed = details::freed(*last);
        freedSinceScan_.items += freed.items;
        freedSinceScan_.bytes += freed.bytes;
        freedReported_ = true;
        if (last->items.contains(QStringLiteral("junk")))
            ui::setText(c_.junkUnit, QString());
        // What an automatic run left on purpose, said in its completed pop-up.
        const QString kept = keptText(details::keptSummary(*last));
        for (QLabel *label : {c_.autoKept, c_.onlineKept}) {
            ui::setText(label, kept);
            setHidden(label, kept.isEmpty());
        }
    }
    updateUnitLabels();
    QString line = freedText();
    // The engine removed nothing: what the user keeps could not be known.
    if (freedReported_ && last && !last->keepListUnusable.isEmpty())
        line = tr("Nothing was cleaned: your Never Clean list %1.").arg(last->keepListUnusable);
    for (QLabel *label : {c_.homeFreed, c_.autoFreed, c_.onlineFreed}) {
        ui::setText(label, line);
        setHidden(label, line.isEmpty());
    }
}

QString DetailsFeature::keptText(const details::KeptSummary &kept)
{
    const QLocale locale;
    const QString days = kept.days == 1 ? tr("a day") : tr("%1 days").arg(locale.toString(kept.days));
    QStringList parts;
    if (kept.recentTrash == 1)
        parts << tr("1 item trashed less than %1 ago").arg(days);
    else if (kept.recentTrash > 1)
        parts << tr("%1 items trashed less than %2 ago").arg(locale.toString(kept.recentTrash), days);
    if (kept.undatedTrash == 1)
        parts << tr("1 item in the trash without a deletion date");
    else if (kept.undatedTrash > 1)
        parts << tr("%1 items in the trash without a deletion date").arg(locale.toString(kept.undatedTrash));
    if (!kept.sites.isEmpty()) {
        // A few by name, most cookies first; a long list would crowd the pop-up.
        constexpr int named = 3;
        QStringList sites;
        for (const auto &[site, cookies] : kept.sites.mid(0, named))
            sites << QUrl::fromAce(site.toLatin1());
        const qsizetype others = kept.sites.size() - sites.size();
        if (others == 1)
            sites << tr("1 other site");
        else if (others > 1)
            sites << tr("%1 other sites").arg(locale.toString(others));
        parts << tr("the sign-ins of %1").arg(locale.createSeparatedList(sites));
    }
    return parts.isEmpty() ? QString() : tr("Kept %1.").arg(locale.createSeparatedList(parts));
}

QString DetailsFeature::freedText() const
{
    return freedReported_ ? details::freedLine(freedSinceScan_) : QString();
}
