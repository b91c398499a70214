// SPDX-License-Identifier: GPL-3.0-or-later
#include "details/DetailsModel.h"

#include "widgets/Theme.h"

#include "contract/DataFiles.h"
#include "platform/SizeText.h"

#include <QColor>
#include <QLocale>
#include <QUrl>

namespace details = logic::details;

// Turns scan details into a tree that item views can show, with a location, a count and a size
// column. The nodes are owned from root_ downwards; setDetails() rebuilds them all from the stored
// sections and the details it is given, with addItem() filling in each item's rows. The view's
// queries only read the finished tree. Model indexes carry plain pointers to nodes, so the tree
// may be replaced only inside a model reset.
struct DetailsModel::Node
{
    Kind kind = Message;
    QString text;
    QString toolTip;
    qint64 count = -1; // -1: no value in that column
    qint64 bytes = -1;
    Node *parent = nullptr;
    int row = 0;
    std::vector<std::unique_ptr<Node>> children;

    Node *add(Kind k, const QString &t, qint64 c = -1, qint64 b = -1)
    {
        auto child = std::make_unique<Node>();
        child->kind = k;
        child->text = t;
        child->count = c;
        child->bytes = b;
        child->parent = this;
        // Taken before the push, so the first child gets row 0. Nodes are only appended, which
        // keeps this number equal to the position in the vector.
        child->row = int(children.size());
        children.push_back(std::move(child));
        // The pointer survives later additions: a growing vector moves the unique_ptrs, not the
        // nodes they own.
        return children.back().get();
    }
};

DetailsModel::DetailsModel(QObject *parent)
    : QAbstractItemModel(parent), countHeader_(tr("Files")), root_(std::make_unique<Node>())
{
    // Gives a new model its "No details" line, so a view has something to show before the first
    // scan is presented.
    setDetails(std::nullopt, QString());
}

// Defined here because unique_ptr needs the complete Node to delete it.
DetailsModel::~DetailsModel() = default;

// Only stores the list; the rows follow at the next setDetails().
void DetailsModel::setSections(const QList<Section> &sections)
{
    sections_ = sections;
}

void DetailsModel::setCountHeader(const QString &header)
{
    countHeader_ = header;
    emit headerDataChanged(Qt::Horizontal, CountColumn, CountColumn);
}

QString DetailsModel::itemTitle(const QString &item)
{
    // Holds the untranslated texts; tr() runs at each call, not once when the table is built.
    static const QHash<QString, const char *> titles{
        {QStringLiteral("junk"), QT_TR_NOOP("Junk Files")},
        {QStringLiteral("trash"), QT_TR_NOOP("Trash Files")},
        {QStringLiteral("appjunk"), QT_TR_NOOP("Application Junk Files")},
        {QStringLiteral("cache"), QT_TR_NOOP("Cache")},
        {QStringLiteral("cookies"), QT_TR_NOOP("Cookies")},
        {QStringLiteral("history"), QT_TR_NOOP("Internet History")},
        {QStringLiteral("downloads"), QT_TR_NOOP("Downloads History")},
        {QStringLiteral("recentapps"), QT_TR_NOOP("Recent Applications")},
        {QStringLiteral("recentdocs"), QT_TR_NOOP("Recent Documents")},
        {QStringLiteral("recentplaces"), QT_TR_NOOP("Recent Places")},
        {QStringLiteral("recentservers"), QT_TR_NOOP("Recent Server List")},
    };
    // An unknown key finds a null pointer and is returned as its own title, so an empty key gives
    // an empty title.
    const char *title = titles.value(item);
    return title ? tr(title) : item;
}

bool DetailsModel::measuredInBytes(const QString &item)
{
    // The others count rows of browser databases and entries of history lists, which have no size.
    static const QStringList files{QStringLiteral("junk"), QStringLiteral("cache"), QStringLiteral("trash"),
                                   QStringLiteral("appjunk")};
    return files.contains(item);
}

void DetailsModel::addItem(Node *to, const QString &key, const details::Item &item, const QString &home)
{
    {
        const bool sized = measuredInBytes(key);
        for (const details::Location &l : item.locations) {
            // The -1 leaves the size cell blank, where a 0 would read as a measured size.
            Node *row = to->add(DetailsModel::Location, details::shownPath(l.path, home), l.count,
                                sized ? l.bytes : -1);
            row->toolTip = l.path;
            if (!l.note.isEmpty())
                row->add(DetailsModel::Note, details::noteSentence(l.note, l.inUseBy));
        }
        if (item.skippedCount > 0) {
            Node *skipped =
                to->add(DetailsModel::Group, tr("Skipped (%1)").arg(details::grouped(item.skippedCount)));
            for (const details::Skipped &s : item.skipped) {
                const QString shown = details::shownPath(s.path, home);
                Node *row = skipped->add(DetailsModel::Skipped,
                                         s.reason.isEmpty() ? shown : tr("%1 (%2)").arg(shown, s.reason));
                row->toolTip = s.path;
            }
            // The count may exceed the paths listed: with 120 skipped and 100 listed, the last row
            // says "and 20 more".
            if (item.skippedCount > item.skipped.size())
                skipped->add(
                    DetailsModel::Message,
                    tr("and %1 more").arg(details::grouped(item.skippedCount - item.skipped.size())));
        }
        if (!item.kept.isEmpty()) {
            // Left on purpose, and not in the count: the sign-ins of kept sites, fresh trash.
            const QLocale locale;
            qint64 total = 0;
            for (const details::Kept &k : item.kept)
                total += k.count;
            // The total stands in the title and the group's count cell stays blank, so kept things
            // don't look like part of the item's count.
            Node *kept = to->add(DetailsModel::Group, tr("Kept (%1)").arg(locale.toString(total)));
            for (const details::Kept &k : item.kept)
                kept->add(DetailsModel::Note, keptText(k), k.count);
        }
        // An item with only skipped or kept entries already has a group here and doesn't get this
        // line.
        if (to->children.empty())
            to->add(DetailsModel::Message, tr("Nothing found"));
    }
}

QString DetailsModel::keptText(const details::Kept &kept)
{
    namespace d = contract::details;
    const QLocale locale;
    const QString days = kept.days == 1 ? tr("a day") : tr("%1 days").arg(locale.toString(kept.days));
    // fromAce() turns a host name in its ASCII form ("xn--...") back into readable Unicode.
    if (kept.reason == d::keptSite)
        return tr("Cookies of %1, which you stay signed in to").arg(QUrl::fromAce(kept.site.toLatin1()));
    if (kept.reason == d::keptRecentlyTrashed)
        return tr("Trashed less than %1 ago").arg(days);
    if (kept.reason == d::keptUndated)
        return tr("Without a deletion date");
    if (kept.reason == d::keptNewerThanScan)
        return tr("Changed after the scan began: left for the next scan");
    // A reason not matched above is shown as it came rather than dropped.
    return kept.reason;
}

void DetailsModel::setDetails(const std::optional<details::Details> &found, const QString &home)
{
    // Views must let go of their indexes before the next line destroys the nodes these point to.
    beginResetModel();
    root_ = std::make_unique<Node>();
    if (!found) {
        root_->add(Message, tr("No details for this scan"));
    } else {
        for (const Section &section : sections_) {
            // A section without a title adds no level of its own: its rows hang directly from the
            // root.
            Node *under = root_.get();
            if (!section.title.isEmpty()) {
                qint64 count = 0, bytes = 0;
                bool sized = true; // a size only where every item has one
                for (const QString &key : section.items) {
                    // value() gives a default-built item for a key the details lack, so a missing
                    // item needs no special case.
                    count += found->items.value(key).count;
                    bytes += found->items.value(key).bytes;
                    // One unmeasured item is enough to blank the sum: "cache" with "cookies" shows
                    // no size, since the cache's bytes alone would pass for the whole.
                    sized = sized && measuredInBytes(key);
                }
                under = root_->add(Group, section.title, count, sized ? bytes : -1);
            }
            for (const QString &key : section.items) {
                const details::Item item = found->items.value(key);
                Node *to = under;
                // Several items get a group each; a single one puts its rows straight under the
                // section, whose title is enough to name it.
                if (section.items.size() > 1)
                    to =
                        under->add(Group, itemTitle(key), item.count, measuredInBytes(key) ? item.bytes : -1);
                addItem(to, key, item, home);
            }
        }
    }
    endResetModel();
}

DetailsModel::Node *DetailsModel::nodeOf(const QModelIndex &index) const
{
    // An invalid index stands for the invisible root, as Qt's models have it. The cast relies on
    // index() and parent() storing a Node in each index they create.
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : root_.get();
}

QModelIndex DetailsModel::index(int row, int column, const QModelIndex &parent) const
{
    const Node *node = nodeOf(parent);
    if (row < 0 || column < 0 || column >= ColumnCount || row >= int(node->children.size()))
        return {};
    return createIndex(row, column, node->children[size_t(row)].get());
}

QModelIndex DetailsModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    const Node *up = nodeOf(child)->parent;
    // The root has no index, so top-level rows report an invalid parent.
    if (!up || up == root_.get())
        return {};
    // Parents are always given in column 0, the one column rowCount() lets have children. For a
    // note under the third location this yields row 2.
    return createIndex(up->row, 0, const_cast<Node *>(up));
}

int DetailsModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    return int(nodeOf(parent)->children.size());
}

int DetailsModel::columnCount(const QModelIndex & /*parent*/) const
{
    return ColumnCount;
}

QVariant DetailsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const Node *node = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case LocationColumn:
            return node->text;
        case CountColumn:
            // Only a negative count is blank; a real 0 is still printed.
            return node->count < 0 ? QVariant() : details::grouped(node->count);
        case SizeColumn:
            // The sign is tested first, because -1 cast to quint64 would become
            // 18446744073709551615 bytes.
            return node->bytes < 0 ? QVariant() : platform::sizetext::drive(quint64(node->bytes));
        }
        return {};
    case Qt::ToolTipRole:
        return index.column() == LocationColumn && !node->toolTip.isEmpty() ? node->toolTip : QVariant();
    case Qt::TextAlignmentRole:
        return index.column() == LocationColumn ? QVariant() : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        // Explanatory rows are muted; groups and locations fall through to the view's own colour.
        if (node->kind == Note || node->kind == Skipped || node->kind == Message)
            return theme::shown(QColor(0x6b, 0x74, 0x80)); // the window's muted text
        return {};
    case KindRole:
        // Lets a view or delegate tell the kinds of row apart without parsing their text.
        return int(node->kind);
    }
    return {};
}

QVariant DetailsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case LocationColumn:
        return tr("Location");
    case CountColumn:
        // The one heading that varies by page; setCountHeader() announces its change.
        return countHeader_;
    case SizeColumn:
        return tr("Size");
    }
    return {};
}
