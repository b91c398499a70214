// SPDX-License-Identifier: GPL-3.0-or-later
// Sign-ins kept for chosen sites: a keep-list "site:" line keeps the cookies of a domain and its subdomains,
// and only those, in every browser, in previews and cleans, and says so in the details.
#include "EngineFixture.h"
#include "StoreFixtures.h"

#include "engine/core/Report.h"
#include "engine/core/browsers/Sites.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using engine::Item;

namespace {

// Every cookie host as the browsers store them: a leading dot for a domain cookie.
const char *const kHosts[] = {
    ".example.com",          // kept
    "example.com",           // kept
    "sub.example.com",       // kept
    ".deep.sub.example.com", // kept
    "EXAMPLE.com",           // kept: hosts compare without case
    "notexample.com",        // not a subdomain
    "example.com.evil.org",  // not a subdomain either
    ".github.com",           // kept
    "other.org",
};
// Both numbers are counted by hand from kHosts: five hosts under example.com and one under
// github.com make 6, the other three make 3. A host added to the table needs one of them raised
// too, or the totals below stop matching.
constexpr int kKept = 6;
constexpr int kUnkept = 3;

// A home with one Firefox profile and two Chromium profiles, each cookie store filled with the
// same rows from kHosts. An expected total is therefore a count from the table times the number of
// stores read.
struct SitesHome : EngineFixture
{
    // The order matters: Firefox, then Chromium's Default, then Profile 1. The test of suggestions
    // picks the Default store as stores[1].
    QStringList stores; // each browser's cookie database
    SitesHome()
    {
        const QString firefox = path(".mozilla/firefox/p.default-release");
        file(".mozilla/firefox/p.default-release/prefs.js");
        stores << firefoxCookies(firefox + "/cookies.sqlite");
        // Chromium: a profile with its cookies in Network/, and one of an older release.
        file(".config/chromium/Default/Preferences");
        // SQLite creates a missing database file but not the folder around it, so Network has to
        // exist first.
        dir(".config/chromium/Default/Network");
        stores << chromiumCookies(path(".config/chromium/Default/Network/Cookies"));
        file(".config/chromium/Profile 1/Preferences");
        stores << chromiumCookies(path(".config/chromium/Profile 1/Cookies"));
    }
    // Creates the tables, then adds one row per host through further calls on the same file. Rows
    // go in one at a time in table order, which hostsLeft() relies on when it sorts by id.
    static QString firefoxCookies(const QString &db)
    {
        fixtures::makeDatabase(db, fixtures::browserSchema("firefox-cookies.sql").constData());
        int i = 0;
        for (const char *host : kHosts)
            fixtures::makeDatabase(
                db, QStringLiteral(
                        "INSERT INTO moz_cookies (name, value, host, path, lastAccessed, creationTime) "
                        "VALUES ('c%1', 'v', '%2', '/', 1, 1);")
                        .arg(i++)
                        .arg(QLatin1String(host))
                        .toUtf8()
                        .constData());
        return db;
    }
    static QString chromiumCookies(const QString &db)
    {
        fixtures::makeDatabase(db, fixtures::browserSchema("chromium-cookies.sql").constData());
        // arg() fills the lowest-numbered marker first, wherever it stands in the text. So i goes
        // to %1, the name, although %2, the host, comes earlier: the first row gets host
        // ".example.com" and name "c0".
        int i = 0;
        for (const char *host : kHosts)
            fixtures::makeDatabase(
                db,
                QStringLiteral("INSERT INTO cookies VALUES (1, '%2', '', 'c%1', 'v', x'', '/', 0, 1, 1, 1, "
                               "0, 1, 1, 0, 2, 443, 1, 0, 0);")
                    .arg(i++)
                    .arg(QLatin1String(host))
                    .toUtf8()
                    .constData());
        return db;
    }
    void keep(const QByteArray &contents) const { home.write(env.keepListFile, contents); }
    // Returns the hosts in the order they were inserted, so a test can compare them with kHosts as
    // a list. The text is split at commas, which no test host contains; an empty text would still
    // give a list of one empty string, not an empty list.
    QStringList hostsLeft(const QString &db) const
    {
        // The file name alone tells the two schemas apart: Chromium's stores end in "Cookies".
        const bool firefox = db.endsWith("cookies.sqlite");
        return fixtures::queryText(db, firefox ? "SELECT host FROM moz_cookies ORDER BY id"
                                               : "SELECT host_key FROM cookies ORDER BY rowid")
            .split(',');
    }
};

// Returns the count of the first entry kept for this site. A result of 0 covers both a missing
// entry and one that counts nothing.
qint64 keptFor(const engine::ItemResult &r, const QString &site)
{
    for (const engine::KeptEntries &k : r.kept)
        if (k.reason == "site" && k.site == site)
            return k.count;
    return 0;
}

} // namespace

TEST(EngineSites, KeptSitesCookiesStayInEveryBrowserAndAreNotCounted)
{
    SitesHome f;
    f.keep("site:example.com\nsite:github.com\n");
    const int browsers = int(f.stores.size());

    const engine::ScanResult scan = f.scan();
    EXPECT_EQ(scan.count(Item::Cookies), kUnkept * browsers);
    const engine::ItemResult &counted = scan.items.value(Item::Cookies);
    // Five hosts in three stores give 15, "EXAMPLE.com" among them; with github.com's 3 that makes
    // the 18 checked by keptCount().
    EXPECT_EQ(keptFor(counted, "example.com"), 5 * browsers);
    EXPECT_EQ(keptFor(counted, "github.com"), 1 * browsers);
    EXPECT_EQ(counted.keptCount(), kKept * browsers);
    EXPECT_EQ(scan.keepList.sites, QStringList({"example.com", "github.com"}));

    const engine::ItemResult cleaned = f.clean(Item::Cookies);
    EXPECT_EQ(cleaned.count, kUnkept * browsers);
    // The clean has to report the same kept entries as the preview did, site by site.
    EXPECT_EQ(cleaned.kept, counted.kept);
    for (const QString &db : f.stores) {
        SCOPED_TRACE(db.toStdString());
        EXPECT_EQ(f.hostsLeft(db), QStringList({".example.com", "example.com", "sub.example.com",
                                                ".deep.sub.example.com", "EXAMPLE.com", ".github.com"}));
        EXPECT_EQ(fixtures::queryText(db, "PRAGMA integrity_check"), "ok");
    }
    // The kept rows are still in the stores, so 0 shows that they are left out of the count, not
    // that the stores are empty.
    EXPECT_EQ(f.scan().count(Item::Cookies), 0);
}

TEST(EngineSites, TheDetailsSayHowManyCookiesWereKeptForWhichSite)
{
    SitesHome f;
    // Keeping a subdomain does not keep its parent: the example.com cookies go here.
    f.keep("site:sub.example.com\n");
    engine::KeepListState keepList;
    // The clean fills in keepList, which runDetails() then needs to name the sites.
    const auto results = f.engine().clean({Item::Cookies}, {}, &keepList);
    const QJsonObject details =
        engine::runDetails(engine::RunKind::Clean, {Item::Cookies}, results, keepList);
    EXPECT_EQ(details["keepList"]["sites"].toArray(), QJsonArray({"sub.example.com"}));
    const QJsonObject cookies = details["cookies"].toObject();
    // sub.example.com and deep.sub.example.com, in each of the three stores.
    EXPECT_EQ(cookies["keptCount"].toInt(), 6);
    EXPECT_EQ(cookies["kept"].toArray(),
              QJsonArray({QJsonObject{{"reason", "site"}, {"count", 6}, {"site", "sub.example.com"}}}));
    // Two of the nine hosts are kept, so 7 go from each of three stores: 21.
    EXPECT_EQ(cookies["removed"].toInt(), 3 * (int(std::size(kHosts)) - 2));
}

// A "site:" line that names no domain makes the list unusable: nothing is cleaned, cookies included.
TEST(EngineSites, ASiteLineThatCannotBeUnderstoodCleansNothing)
{
    SitesHome f;
    // The first line is valid on its own, yet the second one stops the whole clean, so even
    // other.org keeps its cookies.
    f.keep("site:example.com\nsite:*.github.com\n");
    const engine::ItemResult cleaned = f.clean(Item::Cookies);
    EXPECT_EQ(cleaned.count, 0);
    EXPECT_EQ(cleaned.skippedCount, 1);
    for (const QString &db : f.stores)
        EXPECT_EQ(f.hostsLeft(db).size(), int(std::size(kHosts)));
}

// A profile the keep-list keeps is not read for suggestions; a running browser's stores are read, read-only.
TEST(EngineSites, TheSitesHoldingTheMostCookiesAreListedBySite)
{
    SitesHome f;
    f.keep("site:github.com\n~/.config/chromium/Profile 1\n");
    // Chromium marks a running browser with a link named SingletonLock that points to host-pid.
    // This test's own pid is used because that process is certain to be alive.
    fixtures::symlink(QStringLiteral("%1-%2").arg(fixtures::hostName()).arg(getpid()),
                      f.path(".config/chromium/SingletonLock"));
    const QByteArray before = fixtures::readAll(f.stores[1]);
    // The suffix list has to be set before engine() is called. With "org" as a suffix,
    // example.com.evil.org is grouped under evil.org and not under example.com.
    f.env.publicSuffixFile = f.home.write("public_suffix_list.dat", "// test list\norg\ncom\n");

    const engine::CookieSites sites = f.engine().cookieSites();
    EXPECT_TRUE(sites.skipped.isEmpty()) << sites.skipped.join('\n').toStdString();
    // Profile 1 is left out, so two stores count. example.com leads with 10 cookies; the other
    // four sites have 2 each and follow by name.
    ASSERT_EQ(sites.sites.size(), 5);
    EXPECT_EQ(sites.sites[0].site, "example.com");
    EXPECT_EQ(sites.sites[0].cookies, 5 * 2);
    EXPECT_EQ(sites.sites[0].browsers, QStringList({"Firefox", "Chromium"}));
    EXPECT_EQ(sites.sites[1].site, "evil.org");
    EXPECT_EQ(sites.sites[1].cookies, 2);
    EXPECT_EQ(sites.sites[2].site, "github.com");
    // A site already on the keep-list is still listed, with its kept cookies counted.
    EXPECT_EQ(sites.sites[2].kept, 2);
    EXPECT_EQ(sites.sites[3].site, "notexample.com");
    EXPECT_EQ(sites.sites[4].site, "other.org");
    EXPECT_EQ(fixtures::readAll(f.stores[1]), before); // the running browser's store as it was
}

TEST(EngineSites, PublicSuffixesGroupNamesUnderWhatIsRegistered)
{
    TempHome home;
    const engine::PublicSuffixes list(home.write(
        "list.dat", "// comment\ncom\nuk\nco.uk\n*.ck\n!www.ck\n// ===\n\xe5\x85\xac\xe5\x8f\xb8.cn\ncn\n"));
    const struct
    {
        const char *host, *site;
    } cases[] = {
        {"mail.example.co.uk", "example.co.uk"},
        {"example.co.uk", "example.co.uk"},
        {"co.uk", "co.uk"},
        {"a.b.example.com", "example.com"},
        {"a.b.ck", "a.b.ck"},
        {"www.ck", "www.ck"},
        {"x.www.ck", "www.ck"},
        {"shop.xn--55qx5d.cn", "shop.xn--55qx5d.cn"},
        {"a.shop.xn--55qx5d.cn", "shop.xn--55qx5d.cn"},
        {"host.internal", "host.internal"}, // no rule: the last label is the suffix
        {"localhost", "localhost"},
        {"192.168.1.10", "192.168.1.10"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(list.registrableDomain(c.host), c.site) << c.host;
    // Without a list the last label counts as the suffix, so "uk" leaves co.uk.
    EXPECT_EQ(engine::PublicSuffixes().registrableDomain("mail.example.co.uk"), "co.uk");
}

// keptSiteOf() returns the matching entry of the set, not the host it was asked about, and an
// empty string when none matches.
TEST(EngineSites, AHostIsKeptOnLabelBoundariesOnly)
{
    const QSet<QString> sites{"example.com", "a.b.org"};
    EXPECT_EQ(engine::keptSiteOf(u"example.com", sites), "example.com");
    // A leading dot and the case of letters make no difference.
    EXPECT_EQ(engine::keptSiteOf(u".Sub.EXAMPLE.com", sites), "example.com");
    EXPECT_EQ(engine::keptSiteOf(u"x.a.b.org", sites), "a.b.org");
    EXPECT_TRUE(engine::keptSiteOf(u"notexample.com", sites).isEmpty());
    EXPECT_TRUE(engine::keptSiteOf(u"example.com.evil.org", sites).isEmpty());
    // Matching goes down from a kept site, not up: a.b.org in the set does not keep its parent
    // b.org.
    EXPECT_TRUE(engine::keptSiteOf(u"b.org", sites).isEmpty());
    EXPECT_TRUE(engine::keptSiteOf(u"com", sites).isEmpty());
    EXPECT_TRUE(engine::keptSiteOf(u"", sites).isEmpty());
}
