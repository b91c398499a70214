// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/core/browsers/Browsers.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The sites whose cookies the keep-list keeps ("site:" lines), and which sites the browsers hold cookies of.
namespace engine {

// A cookie's host as the browsers store it (a leading dot for a domain cookie, any case), in the form the
// keep-list's sites have: lower case, without the leading or a trailing dot.
QString cookieHost(QStringView host);

// The site among sites that keeps the cookies of host: host itself or the nearest domain above it, on label
// boundaries ("sub.example.com" and ".example.com" are kept by "example.com", "notexample.com" and
// "example.com.evil.org" are not). Empty when none keeps it.
QString keptSiteOf(QStringView host, const QSet<QString> &sites);

// The public suffix list (publicsuffix.org, as Debian's publicsuffix package installs it): which part of a
// name a registry hands out, so that "mail.example.co.uk" is grouped under "example.co.uk".
class PublicSuffixes
{
public:
    // Reads the list at path (an empty or missing file: every suffix is one label long).
    explicit PublicSuffixes(const QString &path = {});
    // The domain registered under a public suffix that holds host ("example.co.uk" for
    // "mail.example.co.uk"); host itself when it is a public suffix, an address or a single label.
    QString registrableDomain(const QString &host) const;
    bool isEmpty() const { return rules_.isEmpty() && wildcards_.isEmpty(); }

private:
    enum class Rule { Normal, Exception };
    QHash<QString, Rule> rules_; // keyed by the rule's name ("!" taken off)
    QSet<QString> wildcards_;    // the names below which every label is a suffix ("*." taken off)
};

struct CookieSite
{
    QString site;       // a registrable domain, as a "site:" line names it
    qint64 cookies = 0; // the cookies of it and of its subdomains, in every browser
    qint64 kept = 0;    // of those, the ones the keep-list keeps
    QStringList browsers;
};

struct CookieSites
{
    QList<CookieSite> sites; // most cookies first, then by name
    QStringList skipped;     // stores that could not be read, "path: reason"
};

// Reads every cookie store of the profiles (read-only, as a scan does; a running browser's too, a kept
// profile's not) and groups its cookies by site.
CookieSites cookieSites(const QList<BrowserProfile> &profiles, const QSet<QString> &keptSites,
                        const PublicSuffixes &suffixes);

} // namespace engine
