// SPDX-License-Identifier: GPL-3.0-or-later
#include "details/CookieSiteReader.h"

#include <QDebug>
#include <QLocale>
#include <QProcess>

// Runs the engine as a child process and turns its output into a signal. start() launches the
// process and arms a deadline; the process's end, a failed launch and the timeout all pass through
// stop() before a signal goes out, so whichever comes first silences the rest. process_ is set
// only while a read is going on, and the callbacks compare with it to ignore a process already
// replaced.
CookieSiteReader::CookieSiteReader(QString program, platform::Scheduler &scheduler, QObject *parent)
    : QObject(parent), program_(std::move(program)), scheduler_(scheduler)
{
}

CookieSiteReader::~CookieSiteReader()
{
    stop();
}

void CookieSiteReader::start()
{
    stop();
    process_ = new QProcess(this);
    process_->setProgram(program_);
    process_->setArguments({QStringLiteral("--cookie-sites"), QStringLiteral("--json")});
    process_->setStandardInputFile(QProcess::nullDevice());
    process_->setStandardErrorFile(QProcess::nullDevice()); // its warnings are the engine's log's
    QProcess *process = process_;
    connect(process, &QProcess::finished, this, [this, process] {
        if (process == process_)
            finished();
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // After a failed start QProcess emits no finished(); a crash does emit it and is judged
        // there by its exit status.
        if (process == process_ && error == QProcess::FailedToStart)
            fail(tr("the cleaning engine could not be started"));
    });
    deadline_ = scheduler_.after(kLongestWait, [this] {
        fail(tr("reading the browsers took longer than %1 seconds")
                 .arg(QLocale().toString(int(kLongestWait))));
    });
    process_->start();
}

void CookieSiteReader::finished()
{
    const QByteArray out = process_->readAllStandardOutput();
    const bool ended = process_->exitStatus() == QProcess::NormalExit;
    // 1: listed, but a store could not be read or the keep-list cannot be used; 2 and others: no list.
    const int code = process_->exitCode();
    const auto sites = ended && (code == 0 || code == 1) ? logic::cookiesites::parse(out) : std::nullopt;
    if (!sites) {
        qWarning().noquote() << "The engine's list of cookie sites could not be read; exit" << code;
        fail(tr("the cleaning engine gave no list"));
        return;
    }
    stop();
    emit sitesRead(*sites);
}

void CookieSiteReader::fail(const QString &why)
{
    // Stopped before the signal, so that a slot calling start() again keeps its new read.
    stop();
    emit failed(why);
}

void CookieSiteReader::stop()
{
    deadline_.invalidate();
    deadline_ = {};
    if (!process_)
        return;
    QProcess *process = std::exchange(process_, nullptr);
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(1000); // a killed process ends at once; no zombie is left
    }
    // Deferred, since stop() can run inside one of this process's own signals.
    process->deleteLater();
}
