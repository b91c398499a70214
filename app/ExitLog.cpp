// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExitLog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace exitlog {

namespace {

int signalPipe[2] = {-1, -1};
std::string pendingReason; // read by the exit handler, after the event loop
bool endLogged = false;

struct Delivered
{
    int signal;
    pid_t sender;
};

void onTerminationSignal(int signal, siginfo_t *info, void *)
{
    const int saved = errno;
    const Delivered delivered{signal, info ? info->si_pid : 0};
    (void)::write(signalPipe[1], &delivered, sizeof delivered);
    errno = saved;
}

// Only async-signal-safe calls: the message is put together by hand.
void onCrash(int signal)
{
    char line[96] = "Kalu TAVI: crashed with signal ";
    size_t n = std::strlen(line);
    char digits[12];
    int d = 0;
    for (unsigned v = unsigned(signal); v > 0 || d == 0; v /= 10)
        digits[d++] = char('0' + v % 10);
    while (d > 0 && n < sizeof line - 2)
        line[n++] = digits[--d];
    line[n++] = '\n';
    (void)::write(STDERR_FILENO, line, n);
    // SA_RESETHAND put the default action back: the crash goes on to its core dump or crash report.
    ::raise(signal);
}

QString processName(pid_t pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
}

void logAtExit()
{
    if (endLogged)
        return;
    // exit() from somewhere else than the end of the event loop (a library that lost its display).
    std::fprintf(stderr, "Kalu TAVI: exits: %s\n",
                 pendingReason.empty() ? "exit() called outside the event loop" : pendingReason.c_str());
}

} // namespace

void install()
{
    // Writing a log line to a reader that went away (a closed terminal or pipe) must not end the program
    // without a word, as SIGPIPE does by default.
    std::signal(SIGPIPE, SIG_IGN);

    struct sigaction crash = {};
    crash.sa_handler = onCrash;
    crash.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&crash.sa_mask);
    for (const int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        ::sigaction(s, &crash, nullptr);

    std::set_terminate([] {
        std::fputs("Kalu TAVI: an unexpected exception ends the program\n", stderr);
        std::abort();
    });
    std::atexit(logAtExit);
}

void endOnTerminationSignals(std::function<void()> quit)
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
        QObject::connect(notifier, &QSocketNotifier::activated, qApp, [quit] {
            Delivered delivered{};
            while (::read(signalPipe[0], &delivered, sizeof delivered) == sizeof delivered) {
                const QString from = delivered.sender > 0 ? QStringLiteral(" from process %1 (%2)")
                                                                .arg(delivered.sender)
                                                                .arg(processName(delivered.sender))
                                                          : QString();
                setReason(QStringLiteral("signal %1 (%2)%3")
                              .arg(delivered.signal)
                              .arg(QString::fromLatin1(sigabbrev_np(delivered.signal)), from));
                quit();
            }
        });
        struct sigaction term = {};
        term.sa_sigaction = onTerminationSignal;
        term.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&term.sa_mask);
        for (const int s : {SIGTERM, SIGINT, SIGHUP})
            ::sigaction(s, &term, nullptr);
    }
}

void started()
{
    qInfo().noquote()
        << QStringLiteral("Kalu TAVI started, process %1").arg(QCoreApplication::applicationPid());
}

void setReason(const QString &reason)
{
    pendingReason = reason.toStdString();
}

void ended(int status)
{
    endLogged = true;
    qInfo().noquote() << QStringLiteral("Kalu TAVI ends with status %1: %2")
                             .arg(status)
                             .arg(pendingReason.empty() ? QStringLiteral("the event loop ended")
                                                        : QString::fromStdString(pendingReason));
}

} // namespace exitlog
