// SPDX-License-Identifier: GPL-3.0-or-later
#include "OnlineAgent.h"

#include "contract/Account.h"
#include "contract/DataFiles.h"
#include "platform/FileLock.h"
#include "platform/PropertyList.h"

#include <QDebug>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSettings>

#include <cmath>

namespace {
const QStringList kIntervals{QStringLiteral("5"),  QStringLiteral("10"), QStringLiteral("15"),
                             QStringLiteral("20"), QStringLiteral("25"), QStringLiteral("30"),
                             QStringLiteral("60")};

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// What went wrong, without the address (it carries the identifiers).
QString failureText(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::OperationCanceledError)
        return QStringLiteral("no answer in time");
    if (status != 0)
        return QStringLiteral("HTTP status %1").arg(status);
    return QStringLiteral("network error %1").arg(int(reply->error()));
}

QString withPath(const QUrl &base, QLatin1String path)
{
    return base.toString(QUrl::FullyEncoded) + path;
}
} // namespace

OnlineAgent::OnlineAgent(platform::Scheduler &scheduler, Paths paths, QObject *parent)
    : QObject(parent), scheduler_(scheduler), paths_(std::move(paths))
{
    network_.setTransferTimeout(requestTimeoutMs);
    // Certificates are checked against the system store (Qt's default); nothing here relaxes that.
    network_.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

OnlineAgent::~OnlineAgent()
{
    for (platform::Timer *t : {&consultTimer_, &reportRetryTimer_, &outcomeTimer_})
        t->invalidate();
}

void OnlineAgent::start()
{
    ids_ = identity::ensureFiles(paths_.dataDirectory, paths_.machineIdFile);
    outcomeTimer_ = scheduler_.every(outcomeInterval, [this] { checkOutcome(); });
    consult();
    checkOutcome();
}

std::optional<QUrl> OnlineAgent::endpointFrom(const QString &text, QString *why)
{
    const auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return refuse(QStringLiteral("no online account is set"));
    QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return refuse(QStringLiteral("the account address is not a valid address"));
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && isLoopbackHost(url.host())))
        return refuse(QStringLiteral("the account address must use https (plain http only on this machine)"));
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return refuse(QStringLiteral("the account address must not carry a user, a query or a fragment"));
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path);
    return url;
}

double OnlineAgent::retryDelay(int failures, double cap)
{
    if (failures <= 0)
        return cap;
    const double delay = firstRetry * std::pow(2.0, std::min(failures - 1, 30));
    return std::min(delay, cap);
}

QString OnlineAgent::transactionalPath() const
{
    return paths_.dataDirectory + QLatin1Char('/') + contract::files::infoTransactional;
}

double OnlineAgent::intervalSeconds() const
{
    const auto info = platform::plist::readDictionary(transactionalPath());
    const QString soi = info ? info->string(contract::files::keys::soi) : QString();
    return (kIntervals.contains(soi) ? soi.toInt() : 5) * 60.0;
}

std::optional<QUrl> OnlineAgent::endpoint()
{
    const QSettings settings(paths_.configFile, QSettings::IniFormat);
    QString why;
    auto url = endpointFrom(settings.value(QString(contract::account::endpointKey)).toString(), &why);
    if (url) {
        loggedEndpointProblem_.clear();
    } else if (why != loggedEndpointProblem_) {
        loggedEndpointProblem_ = why;
        qInfo().noquote() << "Online account idle:" << why << "(" + QString(contract::account::endpointKey)
                          << "in" << paths_.configFile + ")";
    }
    return url;
}

QNetworkRequest OnlineAgent::request(const QUrl &url) const
{
    QNetworkRequest r(url);
    r.setRawHeader("Accept", "application/json");
    r.setTransferTimeout(requestTimeoutMs);
    return r;
}

void OnlineAgent::scheduleConsult(double seconds)
{
    consultTimer_.invalidate();
    nextConsultDelay_ = seconds;
    consultTimer_ = scheduler_.after(seconds, [this] { consult(); });
}

void OnlineAgent::consult()
{
    consultTimer_.invalidate();
    if (consultReply_)
        return;
    const auto base = endpoint();
    if (!base) {
        scheduleConsult(intervalSeconds()); // a setting made later is seen at the next interval
        return;
    }
    QUrl url(withPath(*base, contract::account::maintenancePath), QUrl::StrictMode);
    url.setQuery(QStringLiteral("uid=") + QString::fromLatin1(QUrl::toPercentEncoding(ids_.uid)) +
                     QStringLiteral("&did=") + QString::fromLatin1(QUrl::toPercentEncoding(ids_.did)),
                 QUrl::StrictMode);
    QNetworkReply *reply = network_.get(request(url));
    consultReply_ = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { consultFinished(reply); });
}

void OnlineAgent::consultFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    consultReply_.clear();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    std::optional<bool> run;
    if (reply->error() == QNetworkReply::NoError && status == 200) {
        const QJsonDocument answer = QJsonDocument::fromJson(reply->read(maximumAnswer));
        const QJsonValue value = answer.object().value(QStringLiteral("run"));
        if (value.isBool())
            run = value.toBool();
    }
    if (!run) {
        ++consultFailures_;
        const double delay = retryDelay(consultFailures_, intervalSeconds());
        qInfo().noquote() << "Online account not reached:"
                          << (reply->error() == QNetworkReply::NoError && status == 200
                                  ? QStringLiteral("unexpected answer")
                                  : failureText(reply))
                          << QStringLiteral("; next try in %1 s").arg(delay);
        scheduleConsult(delay);
        Q_EMIT consulted(false);
        return;
    }
    consultFailures_ = 0;
    if (*run) {
        QFile flag(paths_.dataDirectory + QLatin1Char('/') + contract::files::onlineFlag);
        if (!flag.exists()) {
            qInfo().noquote() << "Maintenance requested by the online account";
            if (!flag.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                qWarning().noquote() << "Could not create the online run's flag:" << flag.errorString();
        }
    }
    scheduleConsult(intervalSeconds());
    Q_EMIT consulted(true);
}

void OnlineAgent::checkOutcome()
{
    if (reportReply_ || reportRetryTimer_.isPending())
        return;
    const auto info = platform::plist::readDictionary(transactionalPath());
    const QString outcome = info ? info->string(contract::files::keys::ocs) : QString();
    if (outcome.isEmpty())
        return;
    const auto base = endpoint();
    if (!base)
        return; // kept until an account is set
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("uid"), ids_.uid},
                                                      {QStringLiteral("did"), ids_.did},
                                                      {QStringLiteral("ocs"), outcome}})
                                .toJson(QJsonDocument::Compact);
    QNetworkRequest r = request(QUrl(withPath(*base, contract::account::reportPath), QUrl::StrictMode));
    r.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = network_.post(r, body);
    reportReply_ = reply;
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, outcome] { reportFinished(reply, outcome); });
}

void OnlineAgent::reportFinished(QNetworkReply *reply, const QString &outcome)
{
    reply->deleteLater();
    reportReply_.clear();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        ++reportFailures_;
        nextReportDelay_ = retryDelay(reportFailures_, intervalSeconds());
        qInfo().noquote() << "Outcome not reported:" << failureText(reply)
                          << QStringLiteral("; next try in %1 s").arg(nextReportDelay_);
        reportRetryTimer_ = scheduler_.after(nextReportDelay_, [this] { checkOutcome(); });
        Q_EMIT reported(false);
        return;
    }
    reportFailures_ = 0;
    qInfo().noquote() << "Outcome" << outcome << "reported to the online account";
    // Only the outcome just reported goes; one the window stored meanwhile stays for the next report.
    platform::plist::updateLocked(transactionalPath(), [&outcome](platform::Dictionary &d) {
        if (d.string(contract::files::keys::ocs) != outcome)
            return false;
        d.remove(contract::files::keys::ocs);
        return true;
    });
    Q_EMIT reported(true);
}
