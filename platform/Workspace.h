// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DesktopApplications.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

namespace platform {

// Launch options of a bundle: 0 raises the new program's window, 512 launches without activation.
enum LaunchOption { LaunchDefault = 0, LaunchWithoutActivation = 512 };

class Workspace
{
public:
    virtual ~Workspace() = default;
    // Starts the bundle's executable as a detached process unless its bus name is already owned.
    // False when the bundle is missing or could not be started, and when it was already running.
    virtual bool launchApplicationAtPath(const QString &bundlePath, int options) = 0;
    // Bundle identifiers (bus names) of the running applications.
    virtual QStringList runningApplicationIdentifiers() const = 0;
    bool isRunning(const QString &identifier) const
    {
        return runningApplicationIdentifiers().contains(identifier);
    }
    // Tells `changed` whether the application runs each time its bus name gains or loses its owner, for as
    // long as the returned object lives.
    virtual std::unique_ptr<QObject> watchApplication(const QString &identifier,
                                                      std::function<void(bool running)> changed) = 0;
    // Asks every running instance of the identifier to quit through Terminate().
    virtual void terminateApplication(const QString &identifier) = 0;
    virtual bool openUrl(const QUrl &url) = 0;
    // Launches a program by name: an executable on PATH, or an installed .desktop entry of that name.
    virtual bool launchApplication(const QString &name) = 0;
    // Starts an installed desktop application as its entry's Exec line says: the program with its
    // arguments, never through a shell.
    virtual bool launchDesktopApplication(const DesktopApplication &application) = 0;
};

// The real workspace on the session bus.
class SessionWorkspace : public Workspace
{
public:
    bool launchApplicationAtPath(const QString &bundlePath, int options) override;
    QStringList runningApplicationIdentifiers() const override;
    std::unique_ptr<QObject> watchApplication(const QString &identifier,
                                              std::function<void(bool running)> changed) override;
    void terminateApplication(const QString &identifier) override;
    bool openUrl(const QUrl &url) override;
    bool launchApplication(const QString &name) override;
    bool launchDesktopApplication(const DesktopApplication &application) override;
};

// The applications a test says run. A change is told to the watchers at once, as the bus tells it.
class RunningApplications
{
public:
    RunningApplications &operator<<(const QString &identifier);
    RunningApplications &operator=(const QStringList &identifiers);
    qsizetype removeAll(const QString &identifier);
    void clear() { *this = QStringList(); }
    bool contains(const QString &identifier) const { return identifiers_.contains(identifier); }
    operator const QStringList &() const { return identifiers_; }

    struct Watch
    {
        QString identifier;
        std::function<void(bool)> changed;
    };
    using Watches = std::vector<std::shared_ptr<Watch>>;
    std::shared_ptr<Watches> watches = std::make_shared<Watches>();

private:
    QStringList identifiers_;
};

// Records what was asked of it; tests decide which applications run.
class RecordingWorkspace : public Workspace
{
public:
    struct Launch
    {
        QString bundlePath;
        int options;
    };
    bool launchApplicationAtPath(const QString &bundlePath, int options) override;
    QStringList runningApplicationIdentifiers() const override { return running; }
    std::unique_ptr<QObject> watchApplication(const QString &identifier,
                                              std::function<void(bool running)> changed) override;
    void terminateApplication(const QString &identifier) override
    {
        terminated << identifier;
        running.removeAll(identifier);
    }
    bool openUrl(const QUrl &url) override
    {
        opened << url;
        return true;
    }
    bool launchApplication(const QString &name) override
    {
        launchedByName << name;
        return true;
    }
    bool launchDesktopApplication(const DesktopApplication &application) override
    {
        launchedApplications << application.id;
        return true;
    }

    RunningApplications running;
    QList<Launch> launches;
    QStringList terminated;
    QList<QUrl> opened;
    QStringList launchedByName;
    QStringList launchedApplications; // desktop-file ids
    // When set, a launched bundle's identifier joins `running`.
    bool launchedBundlesRun = false;
};

} // namespace platform
