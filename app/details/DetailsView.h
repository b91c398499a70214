// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <functional>

class DetailsModel;
class QToolButton;
class QTreeView;

// A clean page's details: a toggle and, below it, the tree of the last scan's details. Collapsed until the
// user opens it; the state is kept by whoever sets the store.
class DetailsView : public QWidget
{
    Q_OBJECT
public:
    explicit DetailsView(QWidget *parent = nullptr);

    DetailsModel *model() const { return model_; }
    QToolButton *toggle() const { return toggle_; }
    QTreeView *tree() const { return tree_; }

    bool isOpen() const;
    void setOpen(bool open);
    // Called with the new state whenever the user opens or closes the list.
    void setStateStore(std::function<void(bool)> store) { store_ = std::move(store); }

private:
    DetailsModel *model_;
    QToolButton *toggle_;
    QTreeView *tree_;
    std::function<void(bool)> store_;
};
