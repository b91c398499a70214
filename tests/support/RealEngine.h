// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "contract/Identifiers.h"

#include "TempHome.h"

#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace platform {
class VirtualScheduler;
}

// A session bus of the test's own: a dbus-daemon whose address becomes this process's session bus (and
// that of the programs it starts), so that no program left running by another test can answer. Create it
// before anything in the process touches the session bus.
class PrivateSessionBus
{
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;
    bool isUp() const { return !address_.isEmpty(); }

private:
    QProcess daemon_;
    QString address_;
};

// Gives the whole test program a private session bus: register it with
// ::testing::AddGlobalTestEnvironment(new PrivateBusEnvironment).
class PrivateBusEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { bus_ = std::make_unique<PrivateSessionBus>(); }
    void TearDown() override { bus_.reset(); }

private:
    std::unique_ptr<PrivateSessionBus> bus_;
};

// The environment for a suite program on a fixture home: this process's (HOME and the XDG folders already
// point into the TempHome), with the engine's stand-ins for the system folders and no volume trashes.
QProcessEnvironment fixtureEnvironment(const TempHome &home);

// The engine program started on a fixture home: HOME and the XDG folders come from the TempHome (already in
// this process's environment), the system folders from its stand-ins, and no volume trashes.
class RealEngine
{
public:
    static constexpr const char *busName = contract::engine.identifier.latin1();
    // The engine in a suite tree: <suite>/Kalu TAVI.app/Contents/MacOS/Kalu Sweep Agent.app/...
    static QString executable(const QString &suiteFolder);
    static bool isOnBus();

    RealEngine(const TempHome &home, const QString &suiteFolder);
    // Asks the engine to quit through Terminate(), and kills it if it does not.
    ~RealEngine();
    RealEngine(const RealEngine &) = delete;
    RealEngine &operator=(const RealEngine &) = delete;
    // Waits until the engine owns its bus name.
    bool waitUntilOnBus(int milliseconds);
    // Sends the engine a signal (SIGSTOP freezes it, SIGKILL ends it at once).
    void signal(int signalNumber);
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }

private:
    QProcess process_;
};

// Pumps real events (the bus) until done() holds or the wall-clock bound runs out; a virtual clock, when
// given, is moved along meanwhile so that the front end's own timers run.
bool pumpUntil(platform::VirtualScheduler *clock, const std::function<bool()> &done, int milliseconds);
