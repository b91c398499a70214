// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The clean pages of junk files, the trash and application junk: one request each, the page closed once
// its answer has come. A second press of the application junk control cancels its clean.

#include "clean/CleanPage.h"

#include <QString>

#include <functional>

class CleanProgressView;
class QAbstractButton;
class QFrame;
class QLabel;
class QWidget;
struct Session;

namespace platform {
class Scheduler;
} // namespace platform

class JunkAndTrashClean
{
public:
    enum class Kind { Junk, Trash, AppJunk };

    // One page and what its clean changes on the home page.
    struct Page
    {
        QLabel *result = nullptr;         // the home page's count
        QLabel *homeImage = nullptr;      // the home page's done mark
        QFrame *recommendation = nullptr; // its recommendation box
        QLabel *image = nullptr;          // the page's picture, animated while the clean runs
        QLabel *progress = nullptr;       // "Clean Now", "Please Wait...", "Cleaned"
        QLabel *working = nullptr;        // "Cleaning..." while the clean runs
        QWidget *label = nullptr;         // its clean/cancel label (application junk: the control itself)
        QLabel *count = nullptr;          // the page's count, "Cleaned" when done
        QAbstractButton *start = nullptr; // the start control; none for application junk
        CleanProgressView *bar = nullptr; // its progress view
    };
    struct Controls
    {
        QWidget *overlay = nullptr; // the overlay window
        Page junk, trash, appJunk;
        QLabel *junkSize = nullptr; // the junk page's "(size)"
    };
    struct Hooks
    {
        cleaning::PageHooks page;
        std::function<void(Kind)> holdCompletion; // holds the observation of its clean's completion
        std::function<void()>
            holdCancelConfirmation;            // and of the engine's word on an application junk cancel
        std::function<void(Kind)> post;        // posts its clean; its answer is awaited
        std::function<void(Kind)> endWait;     // its answer is no longer awaited
        std::function<QString()> resultsStore; // the results store's path; empty for the default one
    };

    JunkAndTrashClean(Controls controls, Hooks hooks, Session &session, platform::Scheduler &scheduler);

    // The home page's clean control: the page opens unless there is nothing to clean.
    void open(Kind kind);
    // The page's start control; for application junk a press while its clean runs cancels it.
    void start(Kind kind);
    // Starts the application junk clean whatever the control's state.
    void startAppJunk();
    // The engine's answer: the page shows the clean done and closes.
    void completed(Kind kind);
    void showCleaned(Kind kind);
    // The start control usable again, the clean's answer no longer awaited (a new scan, the page closed, the
    // engine gone).
    void release(Kind kind);

private:
    Page &page(Kind kind);

    Controls c_;
    Hooks hooks_;
    Session &session_;
    platform::Scheduler &scheduler_;
};
