// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModalGate.h"

#include <QList>

namespace platform::modal {

namespace {
// Counts nested modal sections and queues actions meanwhile; the outermost leave runs them in
// order.
int depth = 0;
QList<std::function<void()>> &deferred()
{
    static QList<std::function<void()>> queue;
    return queue;
}
} // namespace

void enter()
{
    ++depth;
}

void leave()
{
    if (depth > 0)
        --depth;
    // Each action leaves the queue before it runs, so one that calls enter or leave cannot run
    // twice.
    while (depth == 0 && !deferred().isEmpty())
        deferred().takeFirst()();
}

bool isActive()
{
    return depth > 0;
}

void runOrDefer(std::function<void()> action)
{
    if (depth > 0)
        deferred().append(std::move(action));
    else
        action();
}

} // namespace platform::modal
