// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logic/ScanDetails.h"

#include <QAbstractItemModel>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// The details of the last scan as a tree for a clean page or the one-click page: where every counted
// entry lives (files and size), what was skipped and why, and a sentence for a browser left alone.
class DetailsModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Column { LocationColumn, CountColumn, SizeColumn, ColumnCount };
    // What a row is; the view styles notes, skipped entries and messages apart from locations.
    enum Kind { Group, Location, Note, Skipped, Message };
    static constexpr int KindRole = Qt::UserRole + 1;

    // Items of the details shown together; a titled section is a row of its own, an untitled one puts its
    // items at the top. An item is a row of its own when its section holds more than one.
    struct Section
    {
        QString title;
        QStringList items; // "junk", "cache", ...
    };

    explicit DetailsModel(QObject *parent = nullptr);
    ~DetailsModel() override;

    void setSections(const QList<Section> &sections);
    void setCountHeader(const QString &header);
    // Fills the tree; no details shows the one row "No details for this scan".
    void setDetails(const std::optional<logic::details::Details> &details, const QString &home);

    static QString itemTitle(const QString &item);
    // Whether an item of the details files counts files (with a size) rather than rows or entries.
    static bool measuredInBytes(const QString &item);
    // A row of what a run kept on purpose: "Cookies of example.com, which you stay signed in to".
    static QString keptText(const logic::details::Kept &kept);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Node;
    Node *nodeOf(const QModelIndex &index) const;
    static void addItem(Node *to, const QString &key, const logic::details::Item &item, const QString &home);

    QList<Section> sections_;
    QString countHeader_;
    std::unique_ptr<Node> root_;
};
