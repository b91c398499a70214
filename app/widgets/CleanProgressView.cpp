// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/CleanProgressView.h"

#include "widgets/ElidedLabel.h"
#include "logic/CleanProgress.h"

#include <QProgressBar>
#include <QVBoxLayout>

#include <climits>

// Shows how far a clean is as a thin bar above a centred caption, and takes itself off the page
// when there is nothing to show. It starts hidden; show() fills both parts from a run and hides
// the page's own line, and clear() undoes that. The two can alternate any number of times.
CleanProgressView::CleanProgressView(QWidget *parent)
    : QWidget(parent), bar_(new QProgressBar(this)), caption_(new ElidedLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(4);
    bar_->setObjectName(QStringLiteral("cleanProgressBar"));
    bar_->setTextVisible(false);
    bar_->setFixedHeight(8);
    caption_->setObjectName(QStringLiteral("cleanProgressCaption"));
    caption_->setProperty("role", QStringLiteral("progress"));
    caption_->setTextFormat(Qt::PlainText);
    caption_->setAlignment(Qt::AlignCenter);
    layout->addWidget(bar_);
    layout->addWidget(caption_);
    setMaximumWidth(420);
    setMinimumWidth(160);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QWidget::hide();
}

void CleanProgressView::show(const logic::progress::Run &run)
{
    const qint64 total = run.total();
    if (total <= 0) {
        bar_->setRange(0, 0); // the scan counted nothing to measure against: busy
    } else {
        // A bar counts in int: very large runs are shown in thousandths.
        const bool scaled = total > INT_MAX;
        // A total of 3,000,000,000 exceeds INT_MAX, so the range becomes 0 to 1000 and
        // 1,500,000,000 done gives the value 500.
        bar_->setRange(0, scaled ? 1000 : int(total));
        bar_->setValue(scaled ? int(run.done() * 1000 / total) : int(run.done()));
    }
    caption_->setText(run.caption());
    bar_->setAccessibleName(accessibleName());
    bar_->setAccessibleDescription(run.caption());
    if (standsFor_)
        standsFor_->hide();
    // Qualified because show(run) hides the base class's show() by name.
    QWidget::show();
}

void CleanProgressView::setStandsFor(QWidget *line, Place place)
{
    // Held in a QPointer, so a line destroyed before this view reads as null in show() and
    // clear(). The loop below dereferences it, so it must not be null here.
    standsFor_ = line;
    for (QWidget *w : {static_cast<QWidget *>(this), line}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(place == Place::Column);
        w->setSizePolicy(policy);
    }
}

QSize CleanProgressView::sizeHint() const
{
    return {360, QWidget::sizeHint().height()};
}

void CleanProgressView::clear()
{
    QWidget::hide();
    bar_->reset();
    caption_->clear();
    if (standsFor_)
        standsFor_->show();
}
