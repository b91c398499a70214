// SPDX-License-Identifier: GPL-3.0-or-later
#include "logic/CookieSites.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace logic::cookiesites {

// Turns the engine's JSON into a list of sites: a wrong outer shape gives no value at all, while a
// wrong entry costs only itself or the field concerned, so an empty list is still a valid answer.
std::optional<QList<Site>> parse(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue sites = document.object().value(QLatin1String("sites"));
    if (!sites.isArray())
        return std::nullopt;
    QList<Site> list;
    for (const QJsonValue &value : sites.toArray()) {
        // An element that is not an object becomes an empty one here, so its site is empty and it
        // is dropped below.
        const QJsonObject o = value.toObject();
        Site s;
        s.site = o.value(QLatin1String("site")).toString().trimmed();
        if (s.site.isEmpty())
            continue;
        // A missing or non-numeric field reads as 0 and does not drop the site.
        s.cookies = qint64(o.value(QLatin1String("cookies")).toDouble());
        s.kept = qint64(o.value(QLatin1String("kept")).toDouble());
        for (const QJsonValue &browser : o.value(QLatin1String("browsers")).toArray())
            if (browser.isString())
                s.browsers << browser.toString();
        list.append(s);
    }
    return list;
}

} // namespace logic::cookiesites
