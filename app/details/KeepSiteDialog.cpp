// SPDX-License-Identifier: GPL-3.0-or-later
#include "details/KeepSiteDialog.h"

#include "widgets/Theme.h"
#include "details/CookieSiteReader.h"

#include "platform/KeepList.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Lets the user type a site or pick one from a list that fills in while the dialog is open. The
// constructor starts the reader, whose result reaches showSites; typing narrows the list through
// filter, and choosing a row copies its site into the field. The field is therefore the single
// source for accept, which checks the text and stores the site before closing. The static ask
// wraps all this in one blocking call.
constexpr int SiteRole = Qt::UserRole + 1;
}

// The widgets are created without a parent; adding them to the layout hands them to the dialog,
// which then deletes them. The reader is a child from the start.
KeepSiteDialog::KeepSiteDialog(const QString &engine, platform::Scheduler &scheduler, QStringList kept,
                               QWidget *parent)
    : QDialog(parent), kept_(std::move(kept)), edit_(new QLineEdit), status_(new QLabel),
      suggestions_(new QTreeWidget), buttons_(new QDialogButtonBox),
      reader_(new CookieSiteReader(engine, scheduler, this))
{
    setWindowTitle(tr("Keep Signed In"));
    setPalette(theme::palette(theme::current()));
    auto *layout = new QVBoxLayout(this);

    auto *intro = new QLabel(tr("The cookies of the site and of its subdomains stay in every browser, so no "
                                "clean signs you out of it."));
    intro->setWordWrap(true);
    intro->setTextFormat(Qt::PlainText);
    auto *siteLabel = new QLabel(tr("&Site:"));
    siteLabel->setBuddy(edit_);
    edit_->setPlaceholderText(tr("example.com"));
    edit_->setAccessibleName(tr("Site"));
    status_->setWordWrap(true);
    status_->setTextFormat(Qt::PlainText);
    status_->setProperty("role", QStringLiteral("caption"));

    auto *listLabel = new QLabel(tr("Sites your browsers hold the most cookies of:"));
    listLabel->setBuddy(suggestions_);
    suggestions_->setHeaderLabels({tr("Site"), tr("Cookies"), tr("Browsers")});
    suggestions_->setRootIsDecorated(false);
    suggestions_->setUniformRowHeights(true);
    suggestions_->setAccessibleName(tr("Sites your browsers hold the most cookies of"));
    suggestions_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    suggestions_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    suggestions_->header()->setStretchLastSection(false);
    suggestions_->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);

    QPushButton *keep = buttons_->addButton(tr("Keep Signed In"), QDialogButtonBox::AcceptRole);
    buttons_->addButton(QDialogButtonBox::Cancel);
    // Matches the empty field; the textChanged handler below enables the button once there is more
    // than blanks.
    keep->setEnabled(false);

    layout->addWidget(intro);
    layout->addWidget(siteLabel);
    layout->addWidget(edit_);
    layout->addWidget(listLabel);
    layout->addWidget(suggestions_, 1);
    layout->addWidget(status_);
    layout->addWidget(buttons_);

    connect(buttons_, &QDialogButtonBox::accepted, this, &KeepSiteDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &KeepSiteDialog::reject);
    // textEdited fires for typing only, so picking a suggestion does not shrink the list to that
    // one row.
    connect(edit_, &QLineEdit::textEdited, this, &KeepSiteDialog::filter);
    // textChanged also fires for setText, so a picked suggestion enables the button as typing
    // does. An old message is cleared with the text it was about, but the notice that sites are
    // being looked for stays while the reader runs.
    connect(edit_, &QLineEdit::textChanged, this, [this, keep](const QString &text) {
        keep->setEnabled(!text.trimmed().isEmpty());
        if (!reader_->isReading())
            status_->clear();
    });
    // The item is null when the list is emptied, and a hidden row must not replace what the user
    // is typing.
    connect(suggestions_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item && !item->isHidden())
            edit_->setText(item->data(0, SiteRole).toString());
    });
    // The field is set first because accept reads the site from there; a suggestion thus passes
    // the same check as typed text.
    connect(suggestions_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        edit_->setText(item->data(0, SiteRole).toString());
        accept();
    });
    connect(reader_, &CookieSiteReader::sitesRead, this, &KeepSiteDialog::showSites);
    connect(reader_, &CookieSiteReader::failed, this, [this](const QString &why) {
        status_->setText(tr("No sites to suggest: %1. You can still type a site.").arg(why));
    });
    // Set before the reader starts, and after its signals are connected, so that an early result
    // or failure is neither missed nor overwritten by this notice.
    status_->setText(tr("Looking for the sites your browsers hold cookies of…"));
    resize(520, 440);
    reader_->start();
}

// Runs its own event loop until answered, so the scheduler must outlive the call. Cancelling gives
// an empty string.
QString KeepSiteDialog::ask(QWidget *parent, const QString &engine, platform::Scheduler &scheduler,
                            const QStringList &kept)
{
    KeepSiteDialog dialog(engine, scheduler, kept, parent);
    return dialog.exec() == QDialog::Accepted ? dialog.site() : QString();
}

// Returning without calling QDialog::accept keeps the dialog open. That happens for blank text,
// silently, and for text that names no site, with the reason shown and the text selected for
// retyping.
void KeepSiteDialog::accept()
{
    const QString typed = edit_->text().trimmed();
    if (typed.isEmpty())
        return;
    QString reason;
    const QString site = platform::keeplist::siteFromText(typed, &reason);
    if (site.isEmpty()) {
        status_->setText(tr("\"%1\" cannot be kept: %2.").arg(typed, reason));
        edit_->setFocus(Qt::OtherFocusReason);
        edit_->selectAll();
        return;
    }
    // Stored before closing, and only after the check, so site() is empty unless the dialog was
    // accepted.
    site_ = site;
    QDialog::accept();
}

// Replaces the suggestions with the sites read, leaving out those kept already; the comparison
// uses the ASCII form on both sides.
void KeepSiteDialog::showSites(const QList<logic::cookiesites::Site> &sites)
{
    suggestions_->clear();
    const QLocale locale;
    for (const logic::cookiesites::Site &s : sites) {
        if (kept_.contains(s.site))
            continue;
        auto *item = new QTreeWidgetItem(suggestions_);
        // A name in another script reads as written; the list keeps its ASCII form.
        item->setText(0, QUrl::fromAce(s.site.toLatin1()));
        item->setData(0, SiteRole, s.site);
        item->setToolTip(0, s.site);
        item->setText(1, locale.toString(s.cookies));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(2, locale.createSeparatedList(s.browsers));
    }
    // Also ends the notice that sites are being looked for. The count is taken after the kept
    // sites are left out, so a list made up of those alone gives the message too.
    status_->setText(suggestions_->topLevelItemCount() == 0
                         ? tr("Your browsers hold no cookies of sites that are not kept already.")
                         : QString());
    // The user may have typed while the sites were being read, and new rows start out visible.
    filter(edit_->text());
}

// Hides rows and does not remove them, so deleting text brings them back; blank text shows all.
// Either form of the name may match, in any case: a row shown as "bücher.example" is found by
// "BÜCH" and, through its stored form, by "xn--b".
void KeepSiteDialog::filter(const QString &text)
{
    const QString typed = text.trimmed();
    for (int i = 0; i < suggestions_->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = suggestions_->topLevelItem(i);
        item->setHidden(!typed.isEmpty() && !item->text(0).contains(typed, Qt::CaseInsensitive) &&
                        !item->data(0, SiteRole).toString().contains(typed, Qt::CaseInsensitive));
    }
}
