// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logic/CookieSites.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class CookieSiteReader;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
namespace platform {
class Scheduler;
}

// Asks for a site to stay signed in to: typed, or picked from the sites the browsers hold the most cookies
// of (read from the engine while the dialog is open). A typed site is judged as the engine judges a "site:"
// line; one it would refuse is said in the dialog, which stays open.
class KeepSiteDialog : public QDialog
{
    Q_OBJECT
public:
    // engine: the engine's program; kept: the sites kept already, which are not suggested.
    KeepSiteDialog(const QString &engine, platform::Scheduler &scheduler, QStringList kept,
                   QWidget *parent = nullptr);

    // The site as the keep-list writes it (A-label form, lower case); empty until accepted.
    QString site() const { return site_; }
    // Shows the dialog until it is answered: the site to keep, or nothing.
    static QString ask(QWidget *parent, const QString &engine, platform::Scheduler &scheduler,
                       const QStringList &kept);

    // For tests and assistive tools: what the dialog shows.
    QLineEdit *siteField() const { return edit_; }
    QTreeWidget *suggestions() const { return suggestions_; }
    QLabel *status() const { return status_; }
    CookieSiteReader *reader() const { return reader_; }

    void accept() override;

private:
    void showSites(const QList<logic::cookiesites::Site> &sites);
    void filter(const QString &text);

    QStringList kept_;
    QString site_;
    QLineEdit *edit_;
    QLabel *status_;
    QTreeWidget *suggestions_;
    QDialogButtonBox *buttons_;
    CookieSiteReader *reader_;
};
