// SPDX-License-Identifier: GPL-3.0-or-later
#include "details/DetailsView.h"

#include "details/DetailsModel.h"

#include <QHeaderView>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

// Puts a disclosure button above a tree and shows or hides the tree with it. A click makes the
// button emit toggled, whose handler runs setOpen to bring the arrow, accessible name, tree and
// size policy into line, then hands the new state to the store if one is set. Calling setOpen
// directly does the same without reaching the store, because the button's signals are blocked
// meanwhile.
DetailsView::DetailsView(QWidget *parent)
    : QWidget(parent), model_(new DetailsModel(this)), toggle_(new QToolButton(this)),
      tree_(new QTreeView(this))
{
    toggle_->setText(tr("Details"));
    toggle_->setCheckable(true);
    toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle_->setArrowType(Qt::RightArrow);
    toggle_->setAutoRaise(true);
    toggle_->setCursor(Qt::PointingHandCursor);
    toggle_->setProperty("role", QStringLiteral("disclosure"));
    toggle_->setAccessibleName(tr("Show details"));

    tree_->setObjectName(QStringLiteral("detailsTree"));
    tree_->setModel(model_);
    tree_->setUniformRowHeights(true);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setTextElideMode(Qt::ElideMiddle); // the end of a path names what it is
    tree_->setAccessibleName(tr("Details of the last scan"));
    tree_->setMinimumHeight(64); // the header and two rows: the one-click page fits the smallest window
    // Off, because a stretched last section would override the resize mode that fits the size
    // column to its contents.
    tree_->header()->setStretchLastSection(false);
    tree_->header()->setSectionResizeMode(DetailsModel::LocationColumn, QHeaderView::Stretch);
    tree_->header()->setSectionResizeMode(DetailsModel::CountColumn, QHeaderView::ResizeToContents);
    tree_->header()->setSectionResizeMode(DetailsModel::SizeColumn, QHeaderView::ResizeToContents);
    tree_->setVisible(false);
    // Locations are few; every row is shown, so that a skipped entry or a note is not hidden in a branch.
    connect(model_, &QAbstractItemModel::modelReset, tree_, &QTreeView::expandAll);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(toggle_, 0, Qt::AlignLeft);
    layout->addWidget(tree_, 1);

    connect(toggle_, &QToolButton::toggled, this, [this](bool open) {
        setOpen(open);
        if (store_)
            store_(open);
    });
}

bool DetailsView::isOpen() const
{
    return toggle_->isChecked();
}

void DetailsView::setOpen(bool open)
{
    {
        // Without the block, setChecked would emit toggled and a state set by code would be stored
        // as if the user had chosen it.
        const QSignalBlocker block(toggle_);
        toggle_->setChecked(open);
    }
    toggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    toggle_->setAccessibleName(open ? tr("Hide details") : tr("Show details"));
    tree_->setVisible(open);
    // Closed, the height is capped at the size hint, so the layout gives spare room to the
    // neighbours; open, the tree takes it.
    setSizePolicy(QSizePolicy::Preferred, open ? QSizePolicy::Expanding : QSizePolicy::Maximum);
}
