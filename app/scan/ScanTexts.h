// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Scheduler.h"

#include <QCoreApplication>
#include <QList>

#include <array>

class QLabel;

// The scanning page's two lines, what is being scanned and what comes next, stepped through the seven
// categories while the engine scans; a skip marks the categories not reached yet.
class ScanTexts
{
    // The window's texts share the controller's translation context.
    Q_DECLARE_TR_FUNCTIONS(AppDelegate)
public:
    struct Controls
    {
        QLabel *current = nullptr, *next = nullptr;
        QList<QLabel *> results; // the home page's result fields in category order
    };

    ScanTexts(Controls controls, platform::Scheduler &scheduler);
    ScanTexts(const ScanTexts &) = delete;
    ScanTexts &operator=(const ScanTexts &) = delete;

    // The step shown last (1 to 7).
    int step() const { return step_; }
    const QList<QLabel *> &resultFields() const { return c_.results; }

    void reset() { step_ = 1; } // the launch value
    void showHeadings();        // the two lines without a category, as a scan starts
    void start();               // each step at its delay
    void showStep(int step);
    void stop(); // no later step is shown
    // A skip: the categories after the step shown read "Skipped".
    void markSkipped();

private:
    Controls c_;
    platform::Scheduler &scheduler_;
    std::array<platform::Timer, 7> timers_;
    int step_ = 1;
};
