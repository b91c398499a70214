// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/browsers/Sites.h"

#include "engine/core/SafeFile.h"
#include "engine/core/browsers/SqliteDatabase.h"

#include <QUrl>

#include <algorithm>

namespace engine {

namespace {

bool isAddress(const QString &host)
{
    const QStringList parts = host.split(QLatin1Char('.'));
    return parts.size() == 4 && std::all_of(parts.begin(), parts.end(), [](const QString &part) {
               return !part.isEmpty() &&
                      std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
           });
}

// Every name from host up to its last label, at label boundaries: "a.b.c", "b.c", "c".
QStringList namesAbove(const QString &host)
{
    QStringList names;
    for (qsizetype at = 0; at < host.size();) {
        names << host.mid(at);
        const qsizetype dot = host.indexOf(QLatin1Char('.'), at);
        if (dot < 0)
            break;
        at = dot + 1;
    }
    return names;
}

} // namespace

// Takes off at most one dot at each end, so ".Example.COM." becomes "example.com". keptSiteOf
// compares names exactly, and relies on this form to match the keep-list's entries.
QString cookieHost(QStringView host)
{
    QString h = host.trimmed().toString().toLower();
    if (h.startsWith(QLatin1Char('.')))
        h.remove(0, 1);
    if (h.endsWith(QLatin1Char('.')))
        h.chop(1);
    return h;
}

QString keptSiteOf(QStringView host, const QSet<QString> &sites)
{
    if (sites.isEmpty())
        return {};
    // The names come longest first, so with both "example.com" and "mail.example.com" in sites, a
    // cookie of "a.mail.example.com" is credited to "mail.example.com".
    for (const QString &name : namesAbove(cookieHost(host)))
        if (sites.contains(name))
            return name;
    return {};
}

PublicSuffixes::PublicSuffixes(const QString &path)
{
    if (path.isEmpty())
        return;
    safefile::Options options;
    options.maxSize = 4 * 1024 * 1024;
    options.followLink = true; // Debian installs it through a link; it is only read
    const safefile::ReadResult file = safefile::read(path, options);
    // An unreadable list leaves both tables empty, and registrableDomain then falls back to its
    // last-label default.
    if (!file.ok())
        return;
    for (const QByteArray &raw : file.bytes.split('\n')) {
        // A rule is the first word of its line; "//" starts a comment.
        const QByteArray line = raw.trimmed().split(' ').value(0);
        if (line.isEmpty() || line.startsWith("//"))
            continue;
        QString rule = QString::fromUtf8(line);
        const bool wildcard = rule.startsWith(QLatin1String("*."));
        const bool exception = rule.startsWith(QLatin1Char('!'));
        rule.remove(0, wildcard ? 2 : exception ? 1 : 0);
        // The browsers store names in their ASCII form.
        const QString ascii = QString::fromLatin1(QUrl::toAce(rule)).toLower();
        // toAce gives an empty result for a name it cannot convert; such a rule is skipped.
        if (ascii.isEmpty())
            continue;
        if (wildcard)
            wildcards_.insert(ascii);
        else
            rules_.insert(ascii, exception ? Rule::Exception : Rule::Normal);
    }
}

// Finds the index of the public suffix in the list of names, then returns the name one label
// longer. "mail.example.co.uk" gives "mail.example.co.uk", "example.co.uk", "co.uk", "uk"; the
// rule "co.uk" sets suffix to 2, and names[1] is "example.co.uk". Expects host as cookieHost
// returns it, since the rules are stored in lower case.
QString PublicSuffixes::registrableDomain(const QString &host) const
{
    if (isAddress(host) || !host.contains(QLatin1Char('.')))
        return host;
    const QStringList names = namesAbove(host);
    // The public suffix is the longest name a rule makes one; with none, the last label.
    int suffix = int(names.size()) - 1;
    for (int i = 0; i < names.size(); ++i) {
        const auto rule = rules_.constFind(names[i]);
        if (rule != rules_.constEnd() && *rule == Rule::Exception) {
            suffix = i + 1; // "!city.kawasaki.jp": the name itself is registrable
            break;
        }
        if (rule != rules_.constEnd() && *rule == Rule::Normal) {
            suffix = i;
            break;
        }
        // A wildcard covers exactly one label in front of its name, so it is looked up by the
        // parent, names[i + 1].
        if (i + 1 < names.size() && wildcards_.contains(names[i + 1])) {
            suffix = i;
            break;
        }
    }
    // Suffix 0 means the whole host is a public suffix, with no longer name to return.
    return suffix == 0 ? host : names[suffix - 1];
}

CookieSites cookieSites(const QList<BrowserProfile> &profiles, const QSet<QString> &keptSites,
                        const PublicSuffixes &suffixes)
{
    CookieSites result;
    QHash<QString, CookieSite> bySite;
    for (const BrowserProfile &profile : profiles) {
        if (profile.kept)
            continue; // a kept profile's data is not looked at
        const bool firefox = profile.kind == BrowserKind::Firefox;
        for (const QString &file : cookieStoreFiles(profile)) {
            SqliteDatabase db;
            // A missing store is passed over silently; openStore has already put a refused one in
            // skipped.
            if (!openStore(db, file, result.skipped, SqliteDatabase::Access::Read))
                continue;
            QString error;
            const bool read = db.queryRows(
                firefox ? "SELECT host, count(*) FROM moz_cookies GROUP BY host"
                        : "SELECT host_key, count(*) FROM cookies GROUP BY host_key",
                [&](const QVariantList &row) {
                    const QString host = cookieHost(row.value(0).toString());
                    if (host.isEmpty())
                        return;
                    const qint64 n = row.value(1).toLongLong();
                    const QString site = suffixes.registrableDomain(host);
                    // Rows for "example.com", ".example.com" and "mail.example.com" meet in one
                    // entry, as do those of other profiles, so the counts are added up, not
                    // assigned.
                    CookieSite &entry = bySite[site];
                    entry.site = site;
                    entry.cookies += n;
                    // Tested on the full host, not on site, because the keep-list may name a
                    // subdomain. With "mail.example.com" kept, 3 of its cookies and 5 of
                    // "example.com" give cookies 8 and kept 3.
                    if (!keptSiteOf(host, keptSites).isEmpty())
                        entry.kept += n;
                    if (!entry.browsers.contains(profile.browser))
                        entry.browsers << profile.browser;
                },
                &error);
            if (!read)
                result.skipped << file + QStringLiteral(": ") + error;
        }
    }
    result.sites = bySite.values();
    // The hash yields its values in no fixed order; as each site occurs once, the name settles
    // every tie and the list comes out the same each time.
    std::sort(result.sites.begin(), result.sites.end(), [](const CookieSite &a, const CookieSite &b) {
        return a.cookies != b.cookies ? a.cookies > b.cookies : a.site < b.site;
    });
    return result;
}

} // namespace engine
