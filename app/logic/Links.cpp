// SPDX-License-Identifier: GPL-3.0-or-later
#include "Links.h"

#include <QUrl>

namespace logic {

namespace {

bool isOrIsBelow(const QString &host, QLatin1String domain)
{
    return host == domain || host.endsWith(QLatin1Char('.') + domain);
}

} // namespace

bool isRealAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return false;
    QString host = url.host().toLower();
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    if (host.isEmpty())
        return false;
    static const QLatin1String unreachable[] = {
        // Names that never reach a real site (RFC 2606, RFC 6761).
        QLatin1String("example.com"),
        QLatin1String("example.net"),
        QLatin1String("example.org"),
        QLatin1String("example"),
        QLatin1String("test"),
        QLatin1String("invalid"),
        QLatin1String("localhost"),
        // Networks that have shut down: their pages are gone.
        QLatin1String("plus.google.com"),
    };
    for (QLatin1String domain : unreachable)
        if (isOrIsBelow(host, domain))
            return false;
    return true;
}

} // namespace logic
