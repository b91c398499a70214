// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace platform {

// While a modal alert is up, timer callbacks and notification deliveries wait, as they would on a
// platform whose modal panel stops the main run loop's default mode. They run, in order, once it closes.
namespace modal {
void enter();
void leave();
bool isActive();
// Runs action now, or queues it until the last modal alert closes.
void runOrDefer(std::function<void()> action);
} // namespace modal

} // namespace platform
