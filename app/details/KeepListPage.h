// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QLabel;
class QListView;
class QStandardItemModel;
class QWidget;

// The "Never clean" list of the settings page over the keep-list file: the kept paths (with "~" for the
// home), the lines the engine cannot understand, greyed with their reason, and adding and removing paths;
// beside it the "Keep signed in to" list of the file's "site:" lines, with adding and removing sites.
// The file is read as the engine reads it, and rewritten whole and atomically where a link there leads,
// every other line kept as the user wrote it. While the list cannot be used the page says that nothing is
// cleaned.
class KeepListPage : public QObject
{
    Q_OBJECT
public:
    struct Controls
    {
        QListView *list;
        QAbstractButton *remove;
        QAbstractButton *scan; // offered once the list changed
        QLabel *status;
        QListView *sites;
        QAbstractButton *removeSite;
    };
    // Asks the user for paths to keep: a folder, or files. Returns absolute paths; none when cancelled.
    using Chooser = std::function<QStringList(QWidget *parent, bool folder)>;
    // Asks the user for a site to stay signed in to, suggesting none of kept. Returns the text given; empty
    // when cancelled.
    using SiteChooser = std::function<QString(QWidget *parent, const QStringList &kept)>;

    KeepListPage(Controls controls, QString file, QString home, QObject *parent = nullptr);

    void setChooser(Chooser chooser) { chooser_ = std::move(chooser); }
    void setSiteChooser(SiteChooser chooser) { siteChooser_ = std::move(chooser); }
    static QStringList chooseWithDialog(QWidget *parent, bool folder);

    // Shows the file as it is now.
    void reload();
    void choose(bool folder);
    void add(const QStringList &paths);
    void removeSelected();
    void chooseSite();
    // Keeps the site a text names, as the engine reads a "site:" line; a text that names none is refused
    // and said. False when nothing was saved.
    bool addSite(const QString &text);
    void removeSelectedSites();

    QString file() const { return file_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool rewrite(const std::function<QByteArray(const QByteArray &)> &change);
    void updateRemove();
    QStringList keptSites() const;
    // Rewrites the file without the lines of the rows selected in view (their role's data).
    void removeSelectedOf(QListView *view, int role,
                          const std::function<QByteArray(const QByteArray &, const QString &)> &without);

    Controls controls_;
    QString file_;
    QString home_;
    QStandardItemModel *model_;
    QStandardItemModel *sitesModel_;
    Chooser chooser_;
    SiteChooser siteChooser_;
};
