// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Identity.h"

#include "platform/Scheduler.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <optional>

class QNetworkReply;

// Asks the online account whether it wants maintenance, leaves "doTaviOnOnline.dat" for the window when it
// does, and reports the outcome the window stores as "OCS" in "infoTransactional.plist":
//   GET  <Endpoint>/v1/maintenance?uid=<UID>&did=<DID>  ->  200 {"run": true|false}
//   POST <Endpoint>/v1/report  {"uid": "...", "did": "...", "ocs": "2"}  ->  any 2xx
// The account is asked right after start and then every "SOI" minutes; failed requests are retried with an
// exponential back-off that never waits longer than that interval. Identifiers never go to the log.
class OnlineAgent : public QObject
{
    Q_OBJECT
public:
    struct Paths
    {
        QString dataDirectory;
        QString configFile;    // INI file with Account/Endpoint
        QString machineIdFile; // normally /etc/machine-id
    };
    OnlineAgent(platform::Scheduler &scheduler, Paths paths, QObject *parent = nullptr);
    ~OnlineAgent() override;

    void start();
    // One consultation of the account (normally run by the agent's own timers).
    void consult();
    // Reports a stored outcome, if there is one and no report is under way or waiting for its retry.
    void checkOutcome();

    // The account's base address: https anywhere, plain http only to a loopback address; no user
    // information, query or fragment. `why` says what is wrong with a refused one.
    static std::optional<QUrl> endpointFrom(const QString &text, QString *why = nullptr);
    // Seconds before the next try after `failures` failures in a row, capped at `cap`.
    static double retryDelay(int failures, double cap);
    // The consultation interval of "SOI" in seconds ("5" minutes when missing or not one of the choices).
    double intervalSeconds() const;

    static constexpr int requestTimeoutMs = 15000;
    static constexpr double firstRetry = 30;       // seconds
    static constexpr double outcomeInterval = 5;   // seconds between looks for "OCS"
    static constexpr qint64 maximumAnswer = 65536; // bytes read of an answer

    const identity::Identifiers &identifiers() const { return ids_; }
    int consultFailures() const { return consultFailures_; }
    int reportFailures() const { return reportFailures_; }
    bool isConsulting() const { return !consultReply_.isNull(); }
    // The delay the next consultation was scheduled with.
    double nextConsultDelay() const { return nextConsultDelay_; }
    double nextReportDelay() const { return nextReportDelay_; }

Q_SIGNALS:
    void consulted(bool ok);
    void reported(bool ok);

private:
    std::optional<QUrl> endpoint();
    QString transactionalPath() const;
    void consultFinished(QNetworkReply *reply);
    void reportFinished(QNetworkReply *reply, const QString &outcome);
    void scheduleConsult(double seconds);
    QNetworkRequest request(const QUrl &url) const;

    platform::Scheduler &scheduler_;
    Paths paths_;
    identity::Identifiers ids_;
    QNetworkAccessManager network_;
    QPointer<QNetworkReply> consultReply_, reportReply_;
    platform::Timer consultTimer_, reportRetryTimer_, outcomeTimer_;
    int consultFailures_ = 0, reportFailures_ = 0;
    double nextConsultDelay_ = 0, nextReportDelay_ = 0;
    QString loggedEndpointProblem_; // said once, until it changes
};
