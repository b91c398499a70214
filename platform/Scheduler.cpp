// SPDX-License-Identifier: GPL-3.0-or-later
#include "Scheduler.h"

#include "ModalGate.h"

#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace platform {

void Timer::invalidate()
{
    if (!state_ || !state_->pending)
        return;
    state_->pending = false;
    if (state_->cancel)
        state_->cancel();
}

bool Timer::isPending() const
{
    return state_ && state_->pending;
}

namespace {
qint64 toMicroseconds(double seconds)
{
    return std::llround(std::max(0.0, seconds) * 1e6);
}

// Runs one firing of a timer: a one-shot stops being pending before its action runs, so the action may
// schedule or inspect timers freely.
void fire(const std::shared_ptr<Timer::State> &state)
{
    if (!state->pending)
        return;
    if (!state->repeats)
        state->pending = false;
    auto action = state->action; // the action may invalidate its own timer
    if (action)
        action();
}

// While a modal alert is up a firing waits, as a modal panel holds back the run loop; however many ticks
// fall in that time, the timer fires once when it closes.
void fireUnlessModal(const std::shared_ptr<Timer::State> &state)
{
    if (!state->pending)
        return;
    if (!modal::isActive()) {
        fire(state);
        return;
    }
    if (state->waitingForModal)
        return;
    state->waitingForModal = true;
    modal::runOrDefer([state] {
        state->waitingForModal = false;
        fire(state);
    });
}
} // namespace

Timer QtScheduler::schedule(double seconds, bool repeats, std::function<void()> action)
{
    auto state = std::make_shared<Timer::State>();
    state->repeats = repeats;
    state->interval = seconds;
    state->action = std::move(action);

    auto *timer = new QTimer;
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(!repeats);
    timer->setInterval(int(std::min<qint64>(toMicroseconds(seconds) / 1000, INT32_MAX)));
    QPointer<QTimer> guard(timer);
    state->cancel = [guard] {
        if (guard) {
            guard->stop();
            guard->deleteLater();
        }
    };
    QObject::connect(timer, &QTimer::timeout, timer, [timer, state] {
        if (!state->repeats)
            timer->deleteLater();
        fireUnlessModal(state);
    });
    timer->start();
    return Timer(state);
}

void QtScheduler::pause(double seconds)
{
    QThread::usleep(static_cast<unsigned long>(toMicroseconds(seconds)));
}

struct VirtualScheduler::Entry
{
    qint64 due;
    quint64 sequence;
    std::shared_ptr<Timer::State> state;
};

VirtualScheduler::VirtualScheduler(QDateTime start)
    : start_(std::move(start)), queue_(std::make_unique<std::vector<std::unique_ptr<Entry>>>())
{
}

VirtualScheduler::~VirtualScheduler() = default;

Timer VirtualScheduler::schedule(double seconds, bool repeats, std::function<void()> action)
{
    auto state = std::make_shared<Timer::State>();
    state->repeats = repeats;
    state->interval = seconds;
    state->action = std::move(action);
    queue_->push_back(std::make_unique<Entry>(
        Entry{toMicroseconds(elapsed_) + toMicroseconds(seconds), sequence_++, state}));
    return Timer(state);
}

void VirtualScheduler::pause(double seconds)
{
    elapsed_ += std::max(0.0, seconds);
}

QDateTime VirtualScheduler::now() const
{
    return start_.addMSecs(qint64(std::llround(elapsed_ * 1000)));
}

int VirtualScheduler::pendingCount() const
{
    return int(
        std::count_if(queue_->begin(), queue_->end(), [](const auto &e) { return e->state->pending; }));
}

bool VirtualScheduler::fireNext(double until)
{
    const qint64 limit = toMicroseconds(until);
    // Drop invalidated timers, then pick the earliest due (ties in scheduling order).
    std::erase_if(*queue_, [](const auto &e) { return !e->state->pending; });
    auto next = std::min_element(queue_->begin(), queue_->end(), [](const auto &a, const auto &b) {
        return a->due != b->due ? a->due < b->due : a->sequence < b->sequence;
    });
    if (next == queue_->end() || (*next)->due > limit)
        return false;
    std::shared_ptr<Timer::State> state = (*next)->state;
    elapsed_ = std::max(elapsed_, double((*next)->due) / 1e6);
    if (state->repeats) {
        // A repeating timer with no interval would never let time move on.
        (*next)->due += std::max<qint64>(toMicroseconds(state->interval), 1000);
        (*next)->sequence = sequence_++;
    } else {
        queue_->erase(next);
    }
    fireUnlessModal(state);
    return true;
}

void VirtualScheduler::advance(double seconds)
{
    const double target = elapsed_ + std::max(0.0, seconds);
    while (fireNext(target)) {
    }
    elapsed_ = std::max(elapsed_, target);
}

} // namespace platform
