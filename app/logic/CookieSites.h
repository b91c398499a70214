// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The sites the browsers hold cookies of, as the engine lists them ("--cookie-sites --json"): most cookies
// first, each a domain a "site:" line of the keep-list can name.
namespace logic::cookiesites {

struct Site
{
    QString site;
    qint64 cookies = 0;
    qint64 kept = 0; // of those, the ones the keep-list keeps already
    QStringList browsers;
};

// The engine's answer; none when it is not one (not JSON, no list of sites). Entries without a site are left
// out; the engine's order is kept.
std::optional<QList<Site>> parse(const QByteArray &json);

} // namespace logic::cookiesites
