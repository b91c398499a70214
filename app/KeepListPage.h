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
// home), the lines the engine cannot understand, greyed with their reason, and adding and removing paths.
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
    };
    // Asks the user for paths to keep: a folder, or files. Returns absolute paths; none when cancelled.
    using Chooser = std::function<QStringList(QWidget *parent, bool folder)>;

    KeepListPage(Controls controls, QString file, QString home, QObject *parent = nullptr);

    void setChooser(Chooser chooser) { chooser_ = std::move(chooser); }
    static QStringList chooseWithDialog(QWidget *parent, bool folder);

    // Shows the file as it is now.
    void reload();
    void choose(bool folder);
    void add(const QStringList &paths);
    void removeSelected();

    QString file() const { return file_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool rewrite(const std::function<QByteArray(const QByteArray &)> &change);
    void updateRemove();

    Controls controls_;
    QString file_;
    QString home_;
    QStandardItemModel *model_;
    Chooser chooser_;
};
