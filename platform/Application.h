// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusContext>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace platform {

// The program's identity on the session bus: it owns its bundle identifier as bus name and exports
// Terminate() (and Activate(), which raises the front end's window) on /com/KaluTAVI/Application.
class ApplicationIdentity : public QObject, protected QDBusContext
{
    Q_OBJECT
    // moc takes only a literal here: it must read as contract::bus::applicationInterface.
    Q_CLASSINFO("D-Bus Interface", "com.KaluTAVI.Application")
public:
    enum class Claim { Owned, AlreadyRunning, NoBus };
    explicit ApplicationIdentity(QString busName, QObject *parent = nullptr);
    ~ApplicationIdentity() override;
    // Claims the name and exports the object. AlreadyRunning: another process owns the name.
    Claim claim();
    // For a program that lives in the user's session: claims the name and ties the program's life to the
    // bus. Without a session bus it says so on standard error and gives 1, the status to end with; when
    // another process owns the name, 0. Once started, the program ends (status 1, said on standard
    // error) when the bus goes away: its session is over.
    std::optional<int> startInSession();
    QString busName() const { return busName_; }
    // Asks the running owner of busName to raise its window.
    static bool activateRunning(const QString &busName);

    std::function<void()> onTerminate; // default: QCoreApplication::quit
    std::function<void()> onActivate;
    // Who asked for the last Terminate(): its unique bus name and process, for the log.
    QString terminateCaller() const { return terminateCaller_; }

    static const char *const objectPath;
    static const char *const interfaceName;

public Q_SLOTS:
    Q_SCRIPTABLE void Terminate();
    Q_SCRIPTABLE void Activate();

private Q_SLOTS:
    void busDisconnected();

private:
    QString busName_;
    QString terminateCaller_;
    bool owned_ = false;
};

} // namespace platform
