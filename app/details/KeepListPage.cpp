// SPDX-License-Identifier: GPL-3.0-or-later
#include "details/KeepListPage.h"

#include "widgets/Theme.h"

#include "logic/ScanDetails.h"
#include "platform/KeepList.h"
#include "platform/PropertyList.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPalette>
#include <QStandardItemModel>
#include <QUrl>

#include <unistd.h>

namespace {

// Shows the keep-list file in two list views and turns the user's additions and removals into
// rewrites of that file. Edits go through rewrite, which loads the file afresh, applies a function
// to its bytes, saves the result and calls reload to fill both models again. The models are thus a
// picture of the file and are not edited themselves. Rows carry the entry as the list holds it in
// a role beside the text shown, and removal and the duplicate check work from that role.
constexpr int PathRole = Qt::UserRole + 1;
constexpr int SiteRole = Qt::UserRole + 2;
// Only marked for translation here; rewrite looks it up with tr(), which finds it because the
// context given is the class name.
const char *const kNextScan =
    QT_TRANSLATE_NOOP("KeepListPage", "Saved. Changes take effect at the next scan.");

// Read as the engine reads it, without blocking on a FIFO in its place.
platform::keeplist::File loaded(const QString &file, const QString &home)
{
    return platform::keeplist::load(file, home, getuid());
}

// What the engine does while the list cannot be used, said on the page.
QString nothingCleaned(const platform::keeplist::File &list)
{
    // Both values go in with one arg call, so a "%1" inside a path is left as it is and not filled
    // in.
    return KeepListPage::tr("Nothing is cleaned while the list %1. Mend it in \"%2\".")
        .arg(list.unusable(), list.path);
}

} // namespace

// The views get their models before the loop, since setModel replaces the selection model that the
// loop connects to. The built-in file dialog is the chooser until setChooser replaces it; the site
// chooser has no such default.
KeepListPage::KeepListPage(Controls controls, QString file, QString home, QObject *parent)
    : QObject(parent), controls_(controls), file_(std::move(file)), home_(std::move(home)),
      model_(new QStandardItemModel(this)), sitesModel_(new QStandardItemModel(this)),
      chooser_(&KeepListPage::chooseWithDialog)
{
    controls_.list->setModel(model_);
    controls_.sites->setModel(sitesModel_);
    // Messages quote paths and typed text, which must not be rendered as markup.
    controls_.status->setTextFormat(Qt::PlainText);
    for (QListView *view : {controls_.list, controls_.sites}) {
        connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &KeepListPage::updateRemove);
        view->installEventFilter(this);
    }
    reload();
}

QStringList KeepListPage::chooseWithDialog(QWidget *parent, bool folder)
{
    QFileDialog dialog(parent, folder ? tr("Never Clean a Folder") : tr("Never Clean Files"),
                       QDir::homePath());
    dialog.setPalette(theme::palette(theme::current()));
    dialog.setFileMode(folder ? QFileDialog::Directory : QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::ShowDirsOnly, folder);
    dialog.setOption(QFileDialog::DontResolveSymlinks); // keep the path the user picked
    // Caches and histories live in hidden folders.
    dialog.setFilter(dialog.filter() | QDir::Hidden);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, tr("Never Clean"));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

// Rebuilds both models from the file. The status label is touched only when the list is unusable,
// so otherwise an earlier message stays; callers with a message of their own set it after this
// call.
void KeepListPage::reload()
{
    const platform::keeplist::File file = loaded(file_, home_);
    const platform::keeplist::List &list = file.list;
    if (!file.unusable().isEmpty())
        controls_.status->setText(nothingCleaned(file));
    model_->clear();
    sitesModel_->clear();
    for (const QString &site : list.sites) {
        // A name in another script reads as written; the file holds its ASCII form.
        auto *item = new QStandardItem(QUrl::fromAce(site.toLatin1()));
        // The role keeps the ASCII form that removal and the duplicate check compare with; the
        // text shown may differ from it.
        item->setData(site, SiteRole);
        item->setToolTip(site);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        sitesModel_->appendRow(item);
    }
    for (const QString &path : list.paths) {
        auto *item = new QStandardItem(logic::details::shownPath(path, home_));
        // The full path, since the text shown is shortened for reading and would not do for
        // finding the line again.
        item->setData(path, PathRole);
        item->setToolTip(path);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        model_->appendRow(item);
    }
    const QBrush grey = controls_.list->palette().brush(QPalette::Disabled, QPalette::Text);
    for (const platform::keeplist::Refused &refused : list.refused) {
        auto *item = new QStandardItem(
            tr("%1 (line %2: %3)").arg(refused.text.trimmed()).arg(refused.line).arg(refused.reason));
        item->setForeground(grey);
        item->setToolTip(
            tr("This line cannot be understood (%1): nothing is cleaned until it is mended or removed")
                .arg(refused.reason));
        // Such a row cannot be selected and has no path or site role, so removal and keptSites
        // pass over it.
        item->setFlags(Qt::NoItemFlags);
        // A refused "site:" line shows among the sites, where the user looks for it.
        const bool site = refused.text.trimmed().startsWith(platform::keeplist::sitePrefix);
        (site ? sitesModel_ : model_)->appendRow(item);
    }
    // Clearing the models drops the selection without a selectionChanged signal, so the buttons
    // are brought up to date here.
    updateRemove();
}

void KeepListPage::choose(bool folder)
{
    add(chooser_(controls_.list->window(), folder));
}

void KeepListPage::add(const QStringList &paths)
{
    // Each path is added to the result of the one before, so several paths make one save. Relative
    // paths are skipped, and cleaning turns "/a/b/../c/" into "/a/c" before it is written. An
    // empty list, as from a cancelled dialog, changes nothing.
    rewrite([&](QByteArray contents) {
        for (const QString &path : paths)
            if (QDir::isAbsolutePath(path))
                contents = platform::keeplist::withPath(contents, QDir::cleanPath(path), home_);
        return contents;
    });
}

void KeepListPage::removeSelected()
{
    removeSelectedOf(controls_.list, PathRole, [this](const QByteArray &contents, const QString &path) {
        return platform::keeplist::withoutPath(contents, path, home_);
    });
}

// Shared by both lists: role says where a row keeps its entry, and without removes one entry from
// the contents. All selected entries go in a single rewrite, and with none selected the file is
// not even read.
void KeepListPage::removeSelectedOf(
    QListView *view, int role, const std::function<QByteArray(const QByteArray &, const QString &)> &without)
{
    QStringList lines;
    for (const QModelIndex &index : view->selectionModel()->selectedIndexes())
        if (const QString line = index.data(role).toString(); !line.isEmpty())
            lines << line;
    if (lines.isEmpty())
        return;
    rewrite([&](QByteArray contents) {
        for (const QString &line : lines)
            contents = without(contents, line);
        return contents;
    });
}

void KeepListPage::chooseSite()
{
    // Calling an empty std::function would throw, so without a site chooser the request does
    // nothing.
    if (!siteChooser_)
        return;
    const QString text = siteChooser_(controls_.sites->window(), keptSites());
    if (!text.trimmed().isEmpty())
        addSite(text);
}

// Text passes two checks before the file is touched: it must name a site, and that site must not
// be among the rows shown. The comparison uses the form siteFromText returns, not the text as
// typed.
bool KeepListPage::addSite(const QString &text)
{
    QString reason;
    const QString site = platform::keeplist::siteFromText(text.trimmed(), &reason);
    if (site.isEmpty()) {
        controls_.status->setText(tr("\"%1\" was not added: %2.").arg(text.trimmed(), reason));
        return false;
    }
    if (keptSites().contains(site)) {
        controls_.status->setText(
            tr("You stay signed in to %1 already.").arg(QUrl::fromAce(site.toLatin1())));
        return false;
    }
    return rewrite([&](const QByteArray &contents) { return platform::keeplist::withSite(contents, site); });
}

void KeepListPage::removeSelectedSites()
{
    removeSelectedOf(controls_.sites, SiteRole, &platform::keeplist::withoutSite);
}

// Read from the model, so it reflects the last reload; refused lines have no site data and are
// left out.
QStringList KeepListPage::keptSites() const
{
    QStringList sites;
    for (int row = 0; row < sitesModel_->rowCount(); ++row)
        if (const QString site = sitesModel_->item(row)->data(SiteRole).toString(); !site.isEmpty())
            sites << site;
    return sites;
}

// Returns true also when change leaves the bytes as they were; then nothing is written, the status
// stays and no scan is offered. False means that the file was refused or could not be saved.
bool KeepListPage::rewrite(const std::function<QByteArray(const QByteArray &)> &change)
{
    // Loaded again and not taken from the models, so that edits made to the file since the last
    // reload are kept.
    const platform::keeplist::File file = loaded(file_, home_);
    // Only a refusal stops the edit. A list that is unusable for another reason can still be
    // changed here, which is why usability is tested again after the save.
    if (!file.refusal.isEmpty()) {
        // Its lines could not be kept as they are: the user mends the file first.
        controls_.status->setText(nothingCleaned(file));
        return false;
    }
    const QByteArray before = file.contents;
    const QByteArray after = change(before);
    if (after == before)
        return true;
    // Where a dotfile manager's link leads: the list stays where the user keeps it.
    const QString target = platform::keeplist::writePath(file_);
    // The folder is created first, as the list may not exist yet; if that fails, no write is
    // tried.
    const bool written = QDir().mkpath(QFileInfo(target).absolutePath()) &&
                         platform::plist::writeDataAtomically(target, after);
    // Runs after a failed save too, so the rows show what the file really holds. It comes before
    // the messages below because it may set the status itself.
    reload();
    if (!written) {
        controls_.status->setText(tr("The list could not be saved to \"%1\".").arg(target));
        return false;
    }
    // Asks about the file as saved, so the user is not promised an effect at the next scan while
    // the list still blocks cleaning.
    const platform::keeplist::File saved = loaded(file_, home_);
    controls_.status->setText(
        saved.unusable().isEmpty()
            ? tr(kNextScan)
            : tr("Saved, but nothing is cleaned while the list %1.").arg(saved.unusable()));
    controls_.scan->setVisible(true);
    return true;
}

// Makes the Delete key act as the remove button of the list that has the focus. The key is
// consumed even when nothing is selected; other events go on to the view.
bool KeepListPage::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == controls_.list || watched == controls_.sites) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->matches(QKeySequence::Delete)) {
        if (watched == controls_.list)
            removeSelected();
        else
            removeSelectedSites();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void KeepListPage::updateRemove()
{
    controls_.remove->setEnabled(controls_.list->selectionModel()->hasSelection());
    controls_.removeSite->setEnabled(controls_.sites->selectionModel()->hasSelection());
}
