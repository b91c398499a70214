// SPDX-License-Identifier: GPL-3.0-or-later
#include "OnlineAgent.h"

#include "Leftovers.h"

#include "contract/Account.h"
#include "contract/DataFiles.h"
#include "platform/FileLock.h"
#include "platform/PropertyList.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSet>
#include <QSettings>
#include <QUuid>

#include <cmath>
#include <vector>

namespace fields = contract::account::fields;

namespace {
// Runs two independent HTTP exchanges with the account: a GET asking whether maintenance is wanted
// and a POST delivering a stored outcome. Both go through followReply, which gathers the answer in
// an Exchange under a size limit and a deadline and then calls consultFinished or reportFinished;
// after a failure these book a retry from their own failure count. checkOutcome is driven by the
// folder watch, a periodic timer and the report retry. An acknowledged outcome is kept in
// reported_, which prevents a second sending while removal_ takes it out of the file. start()
// comes first, since it fills the ids_ that both requests carry.
const QStringList kIntervals{QStringLiteral("5"),  QStringLiteral("10"), QStringLiteral("15"),
                             QStringLiteral("20"), QStringLiteral("25"), QStringLiteral("30"),
                             QStringLiteral("60")};
// The namespace of the report identifiers (name-based UUIDs), fixed for this application.
const QUuid kReportNamespace(QStringLiteral("{3f7d2c41-9b8e-4a6f-8d15-2e0c7b9a4f63}"));

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString withPath(const QUrl &base, QLatin1String path)
{
    return base.toString(QUrl::FullyEncoded) + path;
}

// True when an object of the text names a member twice; the parser would keep the last one silently. The
// text is valid JSON.
bool repeatsAMember(const QByteArray &json)
{
    // One object or array still open. Names are kept per level, so a nested object may use a name
    // of its parent without counting as a repeat.
    struct Level
    {
        bool object;
        QSet<QString> members;
    };
    std::vector<Level> levels;
    // True after an opening brace or after a comma directly inside an object, where the next
    // string is a name. In {"a":"a"} the second string is therefore passed over as a value.
    bool expectingName = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        switch (json.at(i)) {
        case '{':
            levels.push_back({true, {}});
            expectingName = true;
            break;
        case '[':
            levels.push_back({false, {}});
            expectingName = false;
            break;
        case '}':
        case ']':
            levels.pop_back();
            expectingName = false;
            break;
        case ',':
            expectingName = !levels.empty() && levels.back().object;
            break;
        case '"': {
            const qsizetype start = i;
            // Runs to the closing quote, so braces and commas inside a string are not taken for
            // structure. The character after a backslash is skipped, or an escaped quote would end
            // the string early. Valid JSON guarantees that the closing quote is there.
            for (++i; json.at(i) != '"'; ++i) {
                if (json.at(i) == '\\')
                    ++i;
            }
            if (expectingName) {
                // Decoded, so that "run" and "\u0072un" count as the same name.
                const QString name = QJsonDocument::fromJson('[' + json.mid(start, i - start + 1) + ']')
                                         .array()
                                         .at(0)
                                         .toString();
                if (levels.back().members.contains(name))
                    return true;
                levels.back().members.insert(name);
                expectingName = false;
            }
            break;
        }
        default:
            break;
        }
    }
    return false;
}
} // namespace

// watch_ takes the directory from paths_ because the parameter has been moved from by then; this
// needs paths_ to be declared before watch_. With redirects kept to the same origin, the
// identifiers do not follow one to another host.
OnlineAgent::OnlineAgent(platform::Scheduler &scheduler, Paths paths, QObject *parent)
    : QObject(parent), scheduler_(scheduler), paths_(std::move(paths)),
      removal_(scheduler,
               QStringLiteral("Removing the reported outcome from ") +
                   QString(contract::files::infoTransactional),
               [this] { return removeReported(); }),
      watch_(scheduler, paths_.dataDirectory, {QString(contract::files::infoTransactional)},
             [this] { checkOutcome(); })
{
    // Certificates are checked against the system store (Qt's default); nothing here relaxes that.
    network_.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

// The timers and replies hold callbacks that use this object. Each reply is disconnected before
// abort(), which emits finished and would otherwise run a handler in the middle of destruction.
OnlineAgent::~OnlineAgent()
{
    for (platform::Timer *t : {&consultTimer_, &reportRetryTimer_, &outcomeTimer_})
        t->invalidate();
    for (Exchange *x : {&consult_, &report_}) {
        x->deadline.invalidate();
        if (x->reply) {
            x->reply->disconnect(this);
            x->reply->abort();
        }
    }
}

void OnlineAgent::start()
{
    removeLeftoverTemporaries(
        scheduler_,
        {paths_.dataDirectory + QLatin1Char('/') + contract::files::infoMaster, transactionalPath()});
    // Has to precede consult() and checkOutcome(), which put these identifiers into their
    // requests.
    ids_ = identity::ensureFiles(paths_.dataDirectory, paths_.machineIdFile);
    // An outcome the window stores is reported at once rather than at the next look.
    watch_.start();
    outcomeTimer_ = scheduler_.every(outcomeInterval, [this] { checkOutcome(); });
    consult();
    // The watch counts the files present at its start as seen, so an outcome stored earlier would
    // otherwise wait for the first tick of outcomeTimer_.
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
    // The request paths are appended to the address as text; behind a query or a fragment they
    // would become part of it.
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return refuse(QStringLiteral("the account address must not carry a user, a query or a fragment"));
    QString path = url.path();
    // Removes them all: "/a//" becomes "/a", and "/" becomes an empty path.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path);
    return url;
}

std::optional<bool> OnlineAgent::runFrom(const QByteArray &answer, QString *why)
{
    const auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(answer, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return refuse(QStringLiteral("not a JSON object"));
    // Comes after the parse, because the scan relies on valid JSON. An answer such as
    // {"run":true,"run":false} is refused instead of being read as false.
    if (repeatsAMember(answer))
        return refuse(QStringLiteral("a member given twice"));
    const QJsonValue run = document.object().value(fields::run);
    // A missing member, the text "true" and the number 1 all end here; none is converted to a
    // boolean.
    if (!run.isBool())
        return refuse(QStringLiteral("no boolean \"run\""));
    return run.toBool();
}

// A name-based UUID depends on nothing but its input, so a report repeated after a restart has the
// same id. The stamp is part of the name: the same outcome in a rewritten file gets a different
// one.
QString OnlineAgent::reportId(const identity::Identifiers &ids, const QString &outcome,
                              const platform::files::FileStamp &file)
{
    const QString name = QStringList{ids.uid,
                                     ids.did,
                                     outcome,
                                     QString::number(file.device),
                                     QString::number(file.inode),
                                     QString::number(file.modifiedNs)}
                             .join(QLatin1Char('\n'));
    return QUuid::createUuidV5(kReportNamespace, name).toString(QUuid::WithoutBraces);
}

double OnlineAgent::retryDelay(int failures, double cap)
{
    if (failures <= 0)
        return cap;
    // With a cap of 300 s, failures 1 to 4 wait 30, 60, 120 and 240 s; the fifth would wait 480 s
    // and gets 300. The limit on the exponent keeps the power finite however long the failures go
    // on.
    const double delay = firstRetry * std::pow(2.0, std::min(failures - 1, 30));
    return std::min(delay, cap);
}

QString OnlineAgent::transactionalPath() const
{
    return paths_.dataDirectory + QLatin1Char('/') + contract::files::infoTransactional;
}

std::optional<platform::Dictionary> OnlineAgent::readTransactional()
{
    const QString topic = contract::files::infoTransactional;
    QString why;
    auto info = platform::plist::readDictionary(transactionalPath(), platform::plist::maxSmallFileSize, &why);
    // An empty text also covers a missing file, which is no problem to log.
    if (why.isEmpty())
        log_.clear(topic);
    else if (log_.isNew(topic, why))
        qWarning().noquote() << "Not reading" << topic + ":" << why;
    return info;
}

// Reads the file at each call, so a changed interval takes effect when the next delay is worked
// out.
double OnlineAgent::intervalSeconds()
{
    const auto info = readTransactional();
    const QString soi = info ? info->string(contract::files::keys::soi) : QString();
    // Compared as text: "15" gives 900 s, while "7", "05" or a missing value gives 300 s.
    return (kIntervals.contains(soi) ? soi.toInt() : 5) * 60.0;
}

// Works the address out again for each request, so a changed setting is used from the next
// consultation or report on. An empty result means that nothing is sent.
std::optional<QUrl> OnlineAgent::endpoint()
{
    QString why;
    std::optional<QUrl> url;
    // QSettings reads a file whole, whatever its size: only one of a settings file's size gets to it.
    platform::files::readBounded(paths_.configFile, maximumSettingsFile, &why);
    if (!why.isEmpty()) {
        why = QFileInfo(paths_.configFile).fileName() + QStringLiteral(" is not read: ") + why;
    } else {
        const QSettings settings(paths_.configFile, QSettings::IniFormat);
        url = endpointFrom(settings.value(QString(contract::account::endpointKey)).toString(), &why);
    }
    if (url)
        log_.clear(QStringLiteral("endpoint"));
    else if (log_.isNew(QStringLiteral("endpoint"), why))
        qInfo().noquote() << "Online account idle:" << why << "(" + QString(contract::account::endpointKey)
                          << "in" << paths_.configFile + ")";
    return url;
}

QNetworkRequest OnlineAgent::request(const QUrl &url) const
{
    QNetworkRequest r(url);
    r.setRawHeader("Accept", "application/json");
    return r;
}

// The handlers keep a reference to x, so it must outlive the reply; consult_ and report_ do, as
// members. Callers first check that x.reply is empty, because a new request overwrites the state
// of the exchange.
void OnlineAgent::followReply(Exchange &x, QNetworkReply *reply, std::function<void()> finished)
{
    x.reply = reply;
    x.answer.clear();
    x.cut.clear();
    // Qt would otherwise keep all that arrives until it is read; the rest waits in the network.
    reply->setReadBufferSize(readBuffer);
    // The whole request, not only silence: an answer that drips in a byte at a time ends too.
    x.deadline = scheduler_.after(requestTimeout, [this, &x] {
        cutShort(x, QStringLiteral("no whole answer within %1 s").arg(requestTimeout));
    });
    // A declared length over the limit ends the request before the body is read. Without that
    // header, takeAnswer finds the excess while it counts.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, &x, reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maximumAnswer)
            cutShort(x, QStringLiteral("answer larger than ") + platform::files::capText(maximumAnswer));
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, &x] { takeAnswer(x); });
    connect(reply, &QNetworkReply::finished, this, [this, &x, reply, finished] {
        // Once only: an answer that arrived as the agent cut its request short finishes the reply again.
        reply->disconnect(this);
        if (x.reply != reply)
            return;
        x.deadline.invalidate();
        // Bytes that arrived since the last readyRead are still in the reply's buffer.
        takeAnswer(x);
        reply->deleteLater();
        // Runs while x.reply is still set, because the handlers read the status and the error from
        // it; deleteLater() keeps the reply alive until then. A consult() made from a slot of
        // consulted therefore returns at once.
        finished();
        x.reply.clear();
    });
}

void OnlineAgent::takeAnswer(Exchange &x)
{
    QNetworkReply *reply = x.reply;
    while (reply && x.cut.isEmpty() && reply->bytesAvailable() > 0) {
        peakAnswerBytes_ = std::max(peakAnswerBytes_, x.answer.size() + reply->bytesAvailable());
        // Asks for at most one byte beyond the limit, enough to tell a full answer from one too
        // large. With 60000 bytes held it reads up to 5537; an answer of exactly 65536 bytes
        // passes.
        x.answer += reply->read(maximumAnswer + 1 - x.answer.size());
        if (x.answer.size() > maximumAnswer) {
            cutShort(x, QStringLiteral("answer larger than ") + platform::files::capText(maximumAnswer));
            return;
        }
    }
}

void OnlineAgent::cutShort(Exchange &x, const QString &why)
{
    if (!x.cut.isEmpty() || !x.reply || !x.reply->isRunning())
        return;
    // Set before abort(), which emits finished while it runs: the handlers look at cut first and
    // would otherwise report a bare network error. The first reason stands, as later calls return
    // above.
    x.cut = why;
    x.answer.clear();
    x.reply->abort();
}

QString OnlineAgent::failureText(const Exchange &x) const
{
    // What went wrong, without the address (it carries the identifiers).
    if (!x.cut.isEmpty())
        return x.cut;
    const int status = x.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // 0 means that no HTTP status arrived. The status goes before the error code, since a reply
    // with status 500 carries both.
    if (status != 0)
        return QStringLiteral("HTTP status %1").arg(status);
    return QStringLiteral("network error %1").arg(int(x.reply->error()));
}

// Replaces a consultation already booked, so at most one is waiting.
void OnlineAgent::scheduleConsult(double seconds)
{
    consultTimer_.invalidate();
    nextConsultDelay_ = seconds;
    consultTimer_ = scheduler_.after(seconds, [this] { consult(); });
}

void OnlineAgent::consult()
{
    consultTimer_.invalidate();
    // The request under way books the next consultation itself when it finishes.
    if (consult_.reply)
        return;
    const auto base = endpoint();
    if (!base) {
        scheduleConsult(intervalSeconds()); // a setting made later is seen at the next interval
        return;
    }
    QUrl url(withPath(*base, contract::account::maintenancePath), QUrl::StrictMode);
    // Encoded because the identifiers come from a file: an "&" in one would otherwise begin
    // another parameter, so "a&b" is sent as "a%26b".
    url.setQuery(QStringLiteral("uid=") + QString::fromLatin1(QUrl::toPercentEncoding(ids_.uid)) +
                     QStringLiteral("&did=") + QString::fromLatin1(QUrl::toPercentEncoding(ids_.did)),
                 QUrl::StrictMode);
    followReply(consult_, network_.get(request(url)), [this] { consultFinished(); });
}

void OnlineAgent::consultFinished()
{
    QNetworkReply *reply = consult_.reply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString why;
    std::optional<bool> run;
    // Exactly 200 is needed here, unlike the report, which takes any 2xx: a 204 brings no answer
    // to read and counts as a failure.
    if (consult_.cut.isEmpty() && reply->error() == QNetworkReply::NoError && status == 200)
        run = runFrom(consult_.answer, &why);
    else
        why = failureText(consult_);
    consult_.answer.clear();
    if (!run) {
        ++consultFailures_;
        lastFailure_ = why;
        const double delay = retryDelay(consultFailures_, intervalSeconds());
        qInfo().noquote() << "Online account not reached:" << why
                          << QStringLiteral("; next try in %1 s").arg(delay);
        scheduleConsult(delay);
        Q_EMIT consulted(false);
        return;
    }
    consultFailures_ = 0;
    // A "run" of false leaves a flag from an earlier answer in place.
    if (*run) {
        QFile flag(paths_.dataDirectory + QLatin1Char('/') + contract::files::onlineFlag);
        if (!flag.exists()) {
            qInfo().noquote() << "Maintenance requested by the online account";
            // NewOnly makes the open fail, rather than empty the file, if the flag appeared after
            // the check above. A flag that cannot be made is no failed consultation: the account
            // is asked again after the normal interval.
            if (flag.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                log_.clear(contract::files::onlineFlag);
            else if (log_.isNew(contract::files::onlineFlag, flag.errorString()))
                qWarning().noquote() << "Could not create the online run's flag:" << flag.errorString();
        }
    }
    scheduleConsult(intervalSeconds());
    Q_EMIT consulted(true);
}

void OnlineAgent::checkOutcome()
{
    // The folder watch and the periodic timer call in here too; without the check on the retry
    // timer they would cut its back-off short.
    if (report_.reply || reportRetryTimer_.isPending())
        return;
    const QString path = transactionalPath();
    // Taken before the read and compared again after it, which ties the value to this state of the
    // file. removeReported later relies on the same stamp.
    const auto file = platform::files::stamp(path);
    const auto info = readTransactional();
    const QString value = info ? info->string(contract::files::keys::ocs) : QString();
    // Also reached after a successful removal: the outcome is gone, so the memory of it and any
    // waiting retry are dropped.
    if (value.isEmpty()) {
        reported_.reset();
        removal_.cancel();
        return;
    }
    if (!file || platform::files::stamp(path) != file)
        return; // rewritten while it was read: looked at again after the change
    // Reported already: only its removal is left, and that is retried on its own. The same outcome in a
    // file rewritten since cannot be told from a new one: it is sent again (at least once, never lost).
    if (reported_ && reported_->value == value && reported_->file == *file)
        return;
    // The file holds something other than what was reported, so a removal still waiting for the
    // old outcome has lost its purpose.
    reported_.reset();
    removal_.cancel();
    const auto base = endpoint();
    if (!base)
        return; // kept until an account is set
    // Copied into the handler below, so what gets marked as reported is what was sent, even if the
    // file changes meanwhile.
    const Outcome outcome{value, reportId(ids_, value, *file), *file};
    const QByteArray body = QJsonDocument(QJsonObject{{fields::uid, ids_.uid},
                                                      {fields::did, ids_.did},
                                                      {fields::ocs, outcome.value},
                                                      {fields::reportId, outcome.id}})
                                .toJson(QJsonDocument::Compact);
    QNetworkRequest r = request(QUrl(withPath(*base, contract::account::reportPath), QUrl::StrictMode));
    r.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    followReply(report_, network_.post(r, body), [this, outcome] { reportFinished(outcome); });
}

void OnlineAgent::reportFinished(const Outcome &outcome)
{
    QNetworkReply *reply = report_.reply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    report_.answer.clear();
    if (!report_.cut.isEmpty() || reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        ++reportFailures_;
        lastFailure_ = failureText(report_);
        nextReportDelay_ = retryDelay(reportFailures_, intervalSeconds());
        qInfo().noquote() << "Outcome not reported:" << lastFailure_
                          << QStringLiteral("; next try in %1 s").arg(nextReportDelay_);
        // The retry goes through checkOutcome and reads the file afresh: an outcome stored
        // meanwhile is sent in place of the failed one, and an unchanged file gives the same
        // report id.
        reportRetryTimer_ = scheduler_.after(nextReportDelay_, [this] { checkOutcome(); });
        Q_EMIT reported(false);
        return;
    }
    reportFailures_ = 0;
    qInfo().noquote() << "Outcome" << outcome.value << "reported to the online account";
    // Set before the removal, which works from reported_ and does nothing without it. If the
    // removal fails, reported_ still keeps checkOutcome from sending the outcome again.
    reported_ = outcome;
    removal_.write();
    Q_EMIT reported(true);
}

QString OnlineAgent::removeReported()
{
    // An empty text counts as success, so RetryingWrite stops trying when there is nothing to
    // remove.
    if (!reported_)
        return {};
    const QString path = transactionalPath();
    const Outcome outcome = *reported_;
    QString why;
    // Only the outcome reported goes: a file rewritten since may hold a new one, reported in its turn.
    platform::plist::updateLocked(
        path,
        [&](platform::Dictionary &d) {
            // Checked within the update itself, as the file may be rewritten right up to it. Stamp
            // and value must both match: an equal value in a file rewritten since stays and is
            // reported as a new outcome.
            if (platform::files::stamp(path) != outcome.file ||
                d.string(contract::files::keys::ocs) != outcome.value)
                return false;
            d.remove(contract::files::keys::ocs);
            return true;
        },
        platform::plist::Missing::Skip, &why);
    // RetryingWrite takes any text here as the cause of a failure and tries again later.
    return why;
}
