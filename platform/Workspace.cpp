// SPDX-License-Identifier: GPL-3.0-or-later
#include "Workspace.h"

#include "Bundle.h"

#include "contract/Identifiers.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace platform {

namespace {

// Waits for a started program to end and collects its exit status, so that it never stays a zombie
// while the window lives: through a pidfd the event loop watches, or a thread of its own without one.
void reapWhenEnded(pid_t pid)
{
    const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) {
        std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
        return;
    }
    auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, fd, pid] {
        ::waitpid(pid, nullptr, WNOHANG);
        notifier->setEnabled(false); // before the descriptor closes
        ::close(fd);
        notifier->deleteLater();
    });
}

// Starts a program in a session of its own, as QProcess::startDetached does, without forking the caller:
// posix_spawn borrows the caller's memory until the child runs the program, where a fork copies the page
// tables of the whole window (a few milliseconds for each program the window starts at launch). The
// child starts with every signal at its default and none blocked.
bool spawnDetached(const QString &program, const QString &workingDirectory)
{
    const QByteArray path = QFile::encodeName(program);
    const QByteArray directory = QFile::encodeName(workingDirectory);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addchdir_np(&actions, directory.constData());
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
    char *const argv[] = {const_cast<char *>(path.constData()), nullptr};
    pid_t pid = -1;
    const int error = posix_spawn(&pid, path.constData(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        qWarning().noquote() << "could not start" << program << ":" << strerror(error);
        return false;
    }
    reapWhenEnded(pid);
    return true;
}

} // namespace

bool SessionWorkspace::launchApplicationAtPath(const QString &bundlePath, int options)
{
    Q_UNUSED(options) // every program here raises its own window when it has one
    const QString id = bundle::identifier(bundlePath);
    if (!id.isEmpty() && isRunning(id))
        return false; // the running instance is left alone
    const QString program = bundle::executablePath(bundlePath);
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable())
        return false; // a missing bundle launches nothing, silently
    // Absolute: the child changes to its folder before it runs the program.
    return spawnDetached(info.absoluteFilePath(), info.absolutePath());
}

QStringList SessionWorkspace::runningApplicationIdentifiers() const
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return {};
    QStringList names;
    const QStringList all = bus.interface()->registeredServiceNames().value();
    for (const QString &name : all) {
        if (!name.startsWith(QLatin1Char(':')) && name != QLatin1String("org.freedesktop.DBus"))
            names << name;
    }
    return names;
}

std::unique_ptr<QObject> SessionWorkspace::watchApplication(const QString &identifier,
                                                            std::function<void(bool running)> changed)
{
    // The bus's own NameOwnerChanged signal, matched by the bus daemon on this one name.
    auto watcher = std::make_unique<QDBusServiceWatcher>(identifier, QDBusConnection::sessionBus(),
                                                         QDBusServiceWatcher::WatchForOwnerChange);
    QObject::connect(watcher.get(), &QDBusServiceWatcher::serviceOwnerChanged, watcher.get(),
                     [changed = std::move(changed)](const QString &, const QString &, const QString &owner) {
                         changed(!owner.isEmpty());
                     });
    return watcher;
}

void SessionWorkspace::terminateApplication(const QString &identifier)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    bus.call(QDBusMessage::createMethodCall(identifier, contract::bus::applicationPath,
                                            contract::bus::applicationInterface, QStringLiteral("Terminate")),
             QDBus::NoBlock);
}

bool SessionWorkspace::openUrl(const QUrl &url)
{
    if (!url.isValid())
        return false;
    // The address is one argument of the opener, never shell text.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

bool SessionWorkspace::launchApplication(const QString &name)
{
    const QString onPath = QStandardPaths::findExecutable(name);
    if (!onPath.isEmpty())
        return QProcess::startDetached(onPath, {});
    const auto application = DesktopApplications().find(name + QStringLiteral(".desktop"));
    return application && launchDesktopApplication(*application);
}

bool SessionWorkspace::launchDesktopApplication(const DesktopApplication &application)
{
    if (application.program.isEmpty())
        return false;
    return QProcess::startDetached(application.program, application.arguments, application.workingDirectory);
}

bool RecordingWorkspace::launchApplicationAtPath(const QString &bundlePath, int options)
{
    launches << Launch{bundlePath, options};
    const QString id = bundle::identifier(bundlePath);
    if (!id.isEmpty() && running.contains(id))
        return false;
    if (launchedBundlesRun && !id.isEmpty())
        running << id;
    return true;
}

RunningApplications &RunningApplications::operator<<(const QString &identifier)
{
    QStringList identifiers = identifiers_;
    identifiers << identifier;
    return *this = identifiers;
}

qsizetype RunningApplications::removeAll(const QString &identifier)
{
    QStringList identifiers = identifiers_;
    const qsizetype removed = identifiers.removeAll(identifier);
    *this = identifiers;
    return removed;
}

RunningApplications &RunningApplications::operator=(const QStringList &identifiers)
{
    const QStringList before = std::exchange(identifiers_, identifiers);
    // A copy: a watcher may end its own watch or start another.
    const Watches current = *watches;
    for (const auto &watch : current) {
        const bool was = before.contains(watch->identifier), is = identifiers_.contains(watch->identifier);
        if (was != is)
            watch->changed(is);
    }
    return *this;
}

std::unique_ptr<QObject> RecordingWorkspace::watchApplication(const QString &identifier,
                                                              std::function<void(bool running)> changed)
{
    auto watch = std::make_shared<RunningApplications::Watch>(
        RunningApplications::Watch{identifier, std::move(changed)});
    running.watches->push_back(watch);
    auto handle = std::make_unique<QObject>();
    QObject::connect(handle.get(), &QObject::destroyed, [watches = std::weak_ptr(running.watches), watch] {
        if (const auto list = watches.lock())
            std::erase(*list, watch);
    });
    return handle;
}

} // namespace platform
