// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Identity.h"

#include "FolderWatch.h"
#include "LogOnce.h"
#include "RetryingWrite.h"

#include "platform/Files.h"
#include "platform/PropertyList.h"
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
//   POST <Endpoint>/v1/report  {"uid": "...", "did": "...", "ocs": "2", "rid": "..."}  ->  any 2xx
// The account is asked right after start and then every "SOI" minutes; failed requests are retried with an
// exponential back-off that never waits longer than that interval. Identifiers never go to the log.
//
// A request, its answer included, takes at most 15 s, and an answer is held to 64 KB as it arrives. A report
// is sent at least once: the agent remembers in memory which outcome it reported, so a failure to remove
// "OCS" afterwards never sends it again, but a report that was acknowledged just before the agent was
// stopped is sent again at the next start, with the same "rid".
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

    // Clears what an interrupted write left, makes the identity files, watches the data directory for an
    // outcome and asks the account.
    void start();
    // One consultation of the account (normally run by the agent's own timers).
    void consult();
    // Reports a stored outcome, if there is one that was not reported yet and no report is under way or
    // waiting for its retry.
    void checkOutcome();

    // The account's base address: https anywhere, plain http only to a loopback address; no user
    // information, query or fragment. `why` says what is wrong with a refused one.
    static std::optional<QUrl> endpointFrom(const QString &text, QString *why = nullptr);
    // The "run" of a maintenance answer: a JSON object with a boolean "run" and no member given twice.
    static std::optional<bool> runFrom(const QByteArray &answer, QString *why = nullptr);
    // The report's "rid": the same for the same outcome of the same file, whichever time it is sent.
    static QString reportId(const identity::Identifiers &ids, const QString &outcome,
                            const platform::files::FileStamp &file);
    // Seconds before the next try after `failures` failures in a row, capped at `cap`.
    static double retryDelay(int failures, double cap);
    // The consultation interval of "SOI" in seconds ("5" minutes when missing or not one of the choices).
    double intervalSeconds();

    static constexpr double requestTimeout = 15;         // seconds for a whole request, answer included
    static constexpr double firstRetry = 30;             // seconds
    static constexpr double outcomeInterval = 5;         // seconds between looks for "OCS"
    static constexpr qint64 maximumAnswer = 65536;       // bytes of an answer
    static constexpr qint64 readBuffer = 16384;          // bytes Qt holds of an answer before it is read
    static constexpr qint64 maximumSettingsFile = 65536; // bytes of OnlineCommunication.conf

    const identity::Identifiers &identifiers() const { return ids_; }
    int consultFailures() const { return consultFailures_; }
    int reportFailures() const { return reportFailures_; }
    bool isConsulting() const { return !consult_.reply.isNull(); }
    // The delay the next consultation was scheduled with.
    double nextConsultDelay() const { return nextConsultDelay_; }
    double nextReportDelay() const { return nextReportDelay_; }
    // The most bytes of one answer the agent held at any time, its own copy and Qt's buffer together.
    qint64 peakAnswerBytes() const { return peakAnswerBytes_; }
    // Why the last request failed ("answer larger than 64 KB", "HTTP status 500", ...).
    QString lastFailure() const { return lastFailure_; }
    bool isRemovingReportedOutcome() const { return removal_.isPending(); }

Q_SIGNALS:
    void consulted(bool ok);
    void reported(bool ok);

private:
    // One request and its answer, cut short when the answer grows past maximumAnswer or the request
    // outlasts requestTimeout.
    struct Exchange
    {
        QPointer<QNetworkReply> reply;
        QByteArray answer;
        QString cut; // why the agent ended the request itself
        platform::Timer deadline;
    };
    struct Outcome
    {
        QString value, id;
        platform::files::FileStamp file; // the file it was read from, unchanged since
    };
    void followReply(Exchange &exchange, QNetworkReply *reply, std::function<void()> finished);
    void takeAnswer(Exchange &exchange);
    void cutShort(Exchange &exchange, const QString &why);
    QString failureText(const Exchange &exchange) const;
    std::optional<QUrl> endpoint();
    QString transactionalPath() const;
    std::optional<platform::Dictionary> readTransactional();
    void consultFinished();
    void reportFinished(const Outcome &outcome);
    QString removeReported();
    void scheduleConsult(double seconds);
    QNetworkRequest request(const QUrl &url) const;

    platform::Scheduler &scheduler_;
    Paths paths_;
    identity::Identifiers ids_;
    QNetworkAccessManager network_;
    Exchange consult_, report_;
    platform::Timer consultTimer_, reportRetryTimer_, outcomeTimer_;
    int consultFailures_ = 0, reportFailures_ = 0;
    double nextConsultDelay_ = 0, nextReportDelay_ = 0;
    qint64 peakAnswerBytes_ = 0;
    QString lastFailure_;
    std::optional<Outcome> reported_; // acknowledged by the account, not yet removed from the file
    RetryingWrite removal_;
    FolderWatch watch_;
    LogOnce log_;
};
