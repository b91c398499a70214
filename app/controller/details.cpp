// SPDX-License-Identifier: GPL-3.0-or-later
// What the engine found and did, location by location: the details lists of the clean pages and the
// one-click page, the unit labels of the home rows, the freed line after a clean, and the never-clean list
// of the settings page.
#include "AppDelegate.h"
#include "Categories.h"
#include "DetailsModel.h"
#include "DetailsView.h"
#include "Interface.h"
#include "KeepListPage.h"
#include "KeepSiteDialog.h"
#include "Widgets.h"
#include "logic/Numbers.h"

#include "contract/DataFiles.h"
#include "platform/Bundle.h"
#include "platform/Files.h"
#include "platform/KeepList.h"
#include "platform/UserDefaults.h"

#include "ui_MainWindow.h"
#include "ui_OverlayWindow.h"
#include "ui_PopUpAutoScheduleCompleted.h"
#include "ui_PopUpOnlineCompleted.h"
#include "ui_SettingsPage.h"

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

void AppDelegate::setUpDetails()
{
    const Ui::MainWindow &m = interface().mainForm();
    const Ui::OverlayWindow &o = interface().overlayForm();
    const Ui::SettingsPage &s = interface().settingsForm();
    junkDetailsView = o.junkDetailsView;
    internetDetailsView = o.internetDetailsView;
    historyDetailsView = o.historyDetailsView;
    trashDetailsView = o.trashDetailsView;
    appJunkDetailsView = o.appJunkDetailsView;
    doTaviDetailsView = o.doTaviDetailsView;
    junkUnitLabel = m.junkUnitLabel;
    internetUnitLabel = m.internetUnitLabel;
    historyUnitLabel = m.historyUnitLabel;
    trashUnitLabel = m.trashUnitLabel;
    appJunkUnitLabel = m.appJunkUnitLabel;
    binaryUnitLabel = m.binaryUnitLabel;
    extensionUnitLabel = m.extensionUnitLabel;
    homeFreedLabel = m.homeFreedLabel;
    autoFreedLabel = interface().autoCompletedForm().autoFreedLabel;
    onlineFreedLabel = interface().onlineCompletedForm().onlineFreedLabel;
    autoKeptLabel = interface().autoCompletedForm().autoKeptLabel;
    onlineKeptLabel = interface().onlineCompletedForm().onlineKeptLabel;

    QList<DetailsModel::Section> everyCategory;
    for (const CategoryInfo &c : categories()) {
        if (!c.detailsView)
            continue;
        DetailsView *view = this->*c.detailsView;
        view->model()->setSections({{QString(), c.detailsItems}});
        everyCategory.append(
            {DetailsModel::itemTitle(c.detailsItems.size() == 1 ? c.detailsItems.first() : QString()),
             c.detailsItems});
        if (c.index == InternetIssues)
            everyCategory.last().title = tr("Internet Issues");
        if (c.index == SystemHistory)
            everyCategory.last().title = tr("System History");
    }
    junkDetailsView->model()->setCountHeader(tr("Files"));
    appJunkDetailsView->model()->setCountHeader(tr("Files"));
    trashDetailsView->model()->setCountHeader(tr("Items"));
    internetDetailsView->model()->setCountHeader(tr("Items"));
    historyDetailsView->model()->setCountHeader(tr("Entries"));
    doTaviDetailsView->model()->setSections(everyCategory);
    doTaviDetailsView->model()->setCountHeader(tr("Items"));

    for (DetailsView *view : {junkDetailsView, internetDetailsView, historyDetailsView, trashDetailsView,
                              appJunkDetailsView, doTaviDetailsView}) {
        view->setOpen(services().defaults.boolValue(openKey(view)));
        view->setStateStore([this, view](bool open) { services().defaults.setValue(openKey(view), open); });
    }

    keepListPage = new KeepListPage({s.neverCleanList, s.neverCleanRemoveButton, s.neverCleanScanButton,
                                     s.neverCleanStatus, s.keepSignedInList, s.keepSignedInRemoveButton},
                                    platform::keeplist::filePath(), QDir::homePath(), this);
    // The suggestions come from the engine the window runs everywhere else.
    keepListPage->setSiteChooser([this](QWidget *parent, const QStringList &kept) {
        return KeepSiteDialog::ask(parent, platform::bundle::executablePath(PrivacyCleanerPath), scheduler(),
                                   kept);
    });
    // The never-clean header shows as chosen only while its page is shown; the other actions colour the
    // first three.
    connect(settingsTabView, &QStackedWidget::currentChanged, this, [this](int page) {
        QFrame *boxes[] = {setBox1, setBox2, setBox3};
        QFrame *header = interface().settingsForm().setBox4;
        if (page < 0 || page >= 3 || !ui::fillColor(header).isValid())
            return;
        ui::setFillColor(header, ui::fillColor(boxes[(page + 1) % 3]));
    });
    // The list is saved as it changes; the footer says what Apply is for on its page.
    connect(settingsTabView, &QStackedWidget::currentChanged, this, [this](int page) {
        ui::setText(interface().settingsForm().settingsHint,
                    page == int(SettingsTab::NeverClean)
                        ? QT_TR_NOOP("This list is saved as you change it.")
                        : QT_TR_NOOP("Changes take effect when you press Apply."));
    });
}

void AppDelegate::neverCleanSettings(QObject *sender)
{
    // The general tab's colours, then its header's fill moved to this tab's.
    generalSettings(sender);
    ui::setFillColor(interface().settingsForm().setBox4, ui::fillColor(setBox1));
    ui::setFillColor(setBox1, ui::fillColor(setBox2));
    keepListPage->reload();
    ui::selectPage(settingsTabView, SettingsTab::NeverClean);
}

void AppDelegate::addNeverCleanFolder(QObject * /*sender*/)
{
    keepListPage->choose(true);
}

void AppDelegate::addNeverCleanFile(QObject * /*sender*/)
{
    keepListPage->choose(false);
}

void AppDelegate::removeNeverClean(QObject * /*sender*/)
{
    keepListPage->removeSelected();
}

void AppDelegate::addKeepSignedInSite(QObject * /*sender*/)
{
    keepListPage->chooseSite();
}

void AppDelegate::removeKeepSignedInSite(QObject * /*sender*/)
{
    keepListPage->removeSelectedSites();
}

void AppDelegate::updateUnitLabels()
{
    const struct
    {
        QLabel *field;
        QLabel *label;
        const char *unit; // its plural forms come from the translation (English's too)
    } rows[] = {
        {InternetIssuestf, internetUnitLabel, QT_TR_N_NOOP("item(s)")},
        {SystemHistoryFilestf, historyUnitLabel, QT_TR_N_NOOP("entry(-ies)")},
        {TrashFilestf, trashUnitLabel, QT_TR_N_NOOP("item(s)")},
        {ApplicationJunkFilestf, appJunkUnitLabel, QT_TR_N_NOOP("file(s)")},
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
    ui::fitColumn({JunkFilestf, InternetIssuestf, SystemHistoryFilestf, TrashFilestf, ApplicationJunkFilestf,
                   BinaryCutterFilestf, ExtensionIssuestf},
                  96);
    ui::fitColumn({junkUnitLabel, internetUnitLabel, historyUnitLabel, trashUnitLabel, appJunkUnitLabel}, 64);
}

void AppDelegate::presentDetails()
{
    const std::optional<details::Details> found =
        details::read(platform::files::dataFile(contract::files::scanDetails),
                      path.isEmpty() ? platform::files::resultsStorePath() : path);
    const QString home = QDir::homePath();
    for (const CategoryInfo &c : categories())
        if (c.detailsView)
            (this->*c.detailsView)->model()->setDetails(found, home);
    doTaviDetailsView->model()->setDetails(found, home);
    // Every clean from these pages removes nothing newer than this scan, and no more of the trash than it
    // counted.
    shownScanStarted = found ? found->scanStarted : QString();
    shownScanOlderThanDays = found ? found->olderThanDays : 0;

    // The junk field shows a size; its unit says how many files that is, when the details know.
    const qint64 junkFiles = found ? found->items.value(QStringLiteral("junk")).count : 0;
    ui::setText(junkUnitLabel, junkFiles > 0 ? details::filesText(junkFiles) : QString());

    // A new scan: what an earlier clean freed is no longer news, and its file no longer counts.
    freedSinceScan = {};
    freedReported = false;
    cleanDetailsSeen = platform::files::stamp(platform::files::dataFile(contract::files::cleanDetails));
    for (QLabel *label : {homeFreedLabel, autoFreedLabel, onlineFreedLabel, autoKeptLabel, onlineKeptLabel}) {
        ui::setText(label, QString());
        setHidden(label, true);
    }
}

void AppDelegate::reportFreed()
{
    const QString file = platform::files::dataFile(contract::files::cleanDetails);
    const std::optional<platform::files::FileStamp> stamp = platform::files::stamp(file);
    // A new clean's details, or again the last one read since the scan (what it says still stands).
    std::optional<details::Details> last;
    if (stamp && (stamp != cleanDetailsSeen || freedReported))
        last = details::read(file);
    if (last && stamp != cleanDetailsSeen) {
        cleanDetailsSeen = stamp;
        const details::Freed freed = details::freed(*last);
        freedSinceScan.items += freed.items;
        freedSinceScan.bytes += freed.bytes;
        freedReported = true;
        if (last->items.contains(QStringLiteral("junk")))
            ui::setText(junkUnitLabel, QString());
        // What an automatic run left on purpose, said in its completed pop-up.
        const QString kept = keptText(details::keptSummary(*last));
        for (QLabel *label : {autoKeptLabel, onlineKeptLabel}) {
            ui::setText(label, kept);
            setHidden(label, kept.isEmpty());
        }
    }
    updateUnitLabels();
    QString line = freedText();
    // The engine removed nothing: what the user keeps could not be known.
    if (freedReported && last && !last->keepListUnusable.isEmpty())
        line = tr("Nothing was cleaned: your Never Clean list %1.").arg(last->keepListUnusable);
    for (QLabel *label : {homeFreedLabel, autoFreedLabel, onlineFreedLabel}) {
        ui::setText(label, line);
        setHidden(label, line.isEmpty());
    }
}

QString AppDelegate::keptText(const details::KeptSummary &kept)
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

QString AppDelegate::freedText() const
{
    return freedReported ? details::freedLine(freedSinceScan) : QString();
}
