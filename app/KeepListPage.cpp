// SPDX-License-Identifier: GPL-3.0-or-later
#include "KeepListPage.h"

#include "logic/ScanDetails.h"
#include "platform/KeepList.h"
#include "platform/PropertyList.h"

#include <QAbstractButton>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPalette>
#include <QStandardItemModel>

namespace {

// The full path behind a row. The visible text can differ from it ("~" for the home), so removal
// goes by this value; rows for ignored lines leave it unset.
constexpr int PathRole = Qt::UserRole + 1;
const QString kNextScan = QStringLiteral("Saved. Changes take effect at the next scan.");

// A keep-list is a few lines; a file far beyond that is none, and reading it whole would take the memory.
constexpr qint64 kMaxSize = 1024 * 1024;

// Both members are empty for a missing or empty file, so only the refusal tells a usable result
// from a failed one.
struct Contents
{
    QByteArray bytes;
    QString refusal; // why the file is not read; it is then never rewritten either
};

Contents contentsOf(const QString &file)
{
    const QFileInfo info(file);
    // No file yet means an empty list, not an error, so the first path can be added.
    if (!info.exists())
        return {};
    if (!info.isFile()) // a FIFO would block the window
        return {{}, QStringLiteral("is not a regular file")};
    const QString tooLarge = QStringLiteral("is larger than 1 MB");
    if (info.size() > kMaxSize)
        return {{}, tooLarge};
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("cannot be read (%1)").arg(f.errorString())};
    // Asks for one byte past the limit, 1,048,577 in all, so a file that grew after the size check
    // is refused instead of cut off. A cut-off text would lose its tail at the next rewrite.
    QByteArray bytes = f.read(kMaxSize + 1);
    if (bytes.size() > kMaxSize)
        return {{}, tooLarge};
    return {bytes, {}};
}

QString refusalText(const QString &file, const QString &refusal)
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside the file name is left
    // as it is.
    return QStringLiteral("\"%1\" %2, so it is not read, nor changed here.").arg(file, refusal);
}

} // namespace

KeepListPage::KeepListPage(Controls controls, QString file, QString home, QObject *parent)
    : QObject(parent), controls_(controls), file_(std::move(file)), home_(std::move(home)),
      model_(new QStandardItemModel(this)), chooser_(&KeepListPage::chooseWithDialog)
{
    // The model comes first: setModel() gives the view a new selection model, and the connection
    // below must be to that one.
    controls_.list->setModel(model_);
    // The status can quote a file name, which must not be taken for markup.
    controls_.status->setTextFormat(Qt::PlainText);
    connect(controls_.list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &KeepListPage::updateRemove);
    controls_.list->installEventFilter(this);
    reload();
}

QStringList KeepListPage::chooseWithDialog(QWidget *parent, bool folder)
{
    QFileDialog dialog(parent,
                       folder ? QStringLiteral("Never Clean a Folder") : QStringLiteral("Never Clean Files"),
                       QDir::homePath());
    // A folder is picked singly, files may be several at once.
    dialog.setFileMode(folder ? QFileDialog::Directory : QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::ShowDirsOnly, folder);
    dialog.setOption(QFileDialog::DontResolveSymlinks); // keep the path the user picked
    // Caches and histories live in hidden folders.
    dialog.setFilter(dialog.filter() | QDir::Hidden);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Never Clean"));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

// Rebuilds the rows from the file: kept paths first, then the ignored lines. On a refusal the list
// stays empty and the status says why.
void KeepListPage::reload()
{
    const Contents contents = contentsOf(file_);
    model_->clear();
    if (!contents.refusal.isEmpty()) {
        qWarning().noquote() << "Keep-list" << file_ << contents.refusal << "- not read";
        controls_.status->setText(refusalText(file_, contents.refusal));
        // Clearing the model resets the selection without a selectionChanged signal, so the button
        // is updated by hand here and at the end.
        updateRemove();
        return;
    }
    const platform::keeplist::List list = platform::keeplist::parse(contents.bytes, home_);
    for (const QString &path : list.paths) {
        auto *item = new QStandardItem(logic::details::shownPath(path, home_));
        item->setData(path, PathRole);
        item->setToolTip(path);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        model_->appendRow(item);
    }
    const QBrush grey = controls_.list->palette().brush(QPalette::Disabled, QPalette::Text);
    for (const platform::keeplist::Refused &refused : list.refused) {
        auto *item = new QStandardItem(QStringLiteral("%1 (line %2: %3)")
                                           .arg(refused.text.trimmed())
                                           .arg(refused.line)
                                           .arg(refused.reason));
        item->setForeground(grey);
        item->setToolTip(QStringLiteral("This line is ignored: %1").arg(refused.reason));
        // Without flags the row cannot be selected, so an ignored line never reaches
        // removeSelected().
        item->setFlags(Qt::NoItemFlags);
        model_->appendRow(item);
    }
    updateRemove();
}

void KeepListPage::choose(bool folder)
{
    add(chooser_(controls_.list->window(), folder));
}

// Relative paths are skipped and the others tidied first: "/data/a/../b/" is added as "/data/b".
// An empty list, as after a cancelled dialog, changes nothing and so writes nothing.
void KeepListPage::add(const QStringList &paths)
{
    rewrite([&](QByteArray contents) {
        for (const QString &path : paths)
            if (QDir::isAbsolutePath(path))
                contents = platform::keeplist::withPath(contents, QDir::cleanPath(path), home_);
        return contents;
    });
}

void KeepListPage::removeSelected()
{
    // The paths are copied out before the rewrite, because its reload() clears the model and with
    // it these indexes.
    QStringList paths;
    for (const QModelIndex &index : controls_.list->selectionModel()->selectedIndexes())
        if (const QString path = index.data(PathRole).toString(); !path.isEmpty())
            paths << path;
    if (paths.isEmpty())
        return;
    rewrite([&](QByteArray contents) {
        for (const QString &path : paths)
            contents = platform::keeplist::withoutPath(contents, path, home_);
        return contents;
    });
}

// Applies a change to the file as it is now, not to the rows shown, so edits made elsewhere since
// the last reload() are kept. Returns false if the file is refused or cannot be saved, true also
// when there was nothing to change.
bool KeepListPage::rewrite(const std::function<QByteArray(const QByteArray &)> &change)
{
    const Contents contents = contentsOf(file_);
    if (!contents.refusal.isEmpty()) {
        // Puts the reason for the refusal on the page.
        reload();
        return false;
    }
    const QByteArray &before = contents.bytes;
    const QByteArray after = change(before);
    // Adding a path that leaves the bytes the same ends here: no write, no message, no scan offer.
    if (after == before)
        return true;
    // The folder may not exist before the first save; if it cannot be made, the write is not
    // tried.
    const bool written =
        QDir().mkpath(QFileInfo(file_).absolutePath()) && platform::plist::writeDataAtomically(file_, after);
    // Runs after a failed write too, so the rows show what is on disk. The messages below come
    // later because reload() may set the status itself.
    reload();
    if (!written) {
        controls_.status->setText(QStringLiteral("The list could not be saved to \"%1\".").arg(file_));
        return false;
    }
    controls_.status->setText(kNextScan);
    controls_.scan->setVisible(true);
    return true;
}

bool KeepListPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == controls_.list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->matches(QKeySequence::Delete)) {
        // The key is consumed even with nothing selected; removeSelected() then returns at once.
        removeSelected();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void KeepListPage::updateRemove()
{
    controls_.remove->setEnabled(controls_.list->selectionModel()->hasSelection());
}
