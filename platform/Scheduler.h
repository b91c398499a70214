// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>

#include <functional>
#include <memory>

namespace platform {

// Shared handle to one scheduled timer. Copies refer to the same timer.
class Timer
{
public:
    Timer() = default;
    // Stops the timer; a repeating timer never fires again.
    void invalidate();
    // True while the timer may still fire (a one-shot that has fired is no longer pending).
    bool isPending() const;
    explicit operator bool() const { return static_cast<bool>(state_); }

    struct State
    {
        bool pending = true;
        bool repeats = false;
        double interval = 0;
        std::function<void()> action;
        std::function<void()> cancel; // lets the scheduler drop its own bookkeeping
        bool waitingForModal = false; // one firing held back while a modal alert is up
    };
    explicit Timer(std::shared_ptr<State> state) : state_(std::move(state)) {}
    const std::shared_ptr<State> &state() const { return state_; }

private:
    std::shared_ptr<State> state_;
};

class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

// Every timer and pause of the programs goes through this seam, so tests can run on a virtual clock.
class Scheduler
{
public:
    virtual ~Scheduler() = default;
    virtual Timer schedule(double seconds, bool repeats, std::function<void()> action) = 0;
    Timer after(double seconds, std::function<void()> action)
    {
        return schedule(seconds, false, std::move(action));
    }
    Timer every(double seconds, std::function<void()> action)
    {
        return schedule(seconds, true, std::move(action));
    }
    // Blocks the calling thread; nothing else runs meanwhile.
    virtual void pause(double seconds) = 0;
    virtual const Clock &clock() const = 0;
    QDateTime now() const { return clock().now(); }
};

// The wall clock.
class SystemClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// QTimer on the thread that owns the scheduler. Callbacks wait while a modal alert is up.
class QtScheduler : public Scheduler
{
public:
    Timer schedule(double seconds, bool repeats, std::function<void()> action) override;
    void pause(double seconds) override;
    const Clock &clock() const override { return clock_; }

private:
    SystemClock clock_;
};

// Virtual time for tests: advance() fires due timers in time order, pause() only moves the clock.
class VirtualScheduler : public Scheduler, public Clock
{
public:
    explicit VirtualScheduler(QDateTime start = QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
    ~VirtualScheduler() override;
    Timer schedule(double seconds, bool repeats, std::function<void()> action) override;
    void pause(double seconds) override;
    const Clock &clock() const override { return *this; }
    QDateTime now() const override;

    // Moves the clock forward by seconds, firing every timer that falls due on the way.
    void advance(double seconds);
    // Fires whatever is due now (timers scheduled with zero delay included).
    void runPending() { advance(0); }
    double elapsed() const { return elapsed_; }
    int pendingCount() const;

private:
    struct Entry;
    bool fireNext(double until);
    QDateTime start_;
    double elapsed_ = 0;
    quint64 sequence_ = 0;
    std::unique_ptr<std::vector<std::unique_ptr<Entry>>> queue_;
};

} // namespace platform
