// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logic/Category.h"
#include "logic/CleanProgress.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class CleanProgressView;
class QWidget;
namespace platform {
struct Notification;
} // namespace platform

// How far a clean is: the engine's progress notifications shown under the control that started the clean,
// each item measured against the count of the last scan.
class CleanProgressFeature
{
public:
    struct Controls
    {
        CleanProgressView *junk, *trash, *appJunk, *internet, *oneClick;
        // The lines each view stands in for while it shows.
        QWidget *junkLine, *trashLine, *appJunkLine, *internetLine, *oneClickLine;
    };
    struct Callbacks
    {
        std::function<QString(const QString &item)> categoryName; // shown translated; empty if unknown
        std::function<qint64(const QString &item)> scanCount;     // what the last scan counted
        std::function<bool(Category category)> ticked;            // in the one-click selection
        std::function<void()> listen; // holds the observation of the engine's progress notifications
    };

    CleanProgressFeature(Controls controls, Callbacks callbacks);

    // The engine reports under `requests`, about `items` (as the engine names them, in its order).
    void start(CleanProgressView *view, const QStringList &requests, const QStringList &items);
    void startOneClick(); // the items of the ticked categories
    void report(const platform::Notification &notification);
    void finish(CleanProgressView *view); // the clean answered: every item is done
    void drop(CleanProgressView *view);   // its clean ended without an answer
    void clear();                         // the pages closed

    const Controls &controls() const { return controls_; }

private:
    Controls controls_;
    Callbacks callbacks_;
    QHash<CleanProgressView *, logic::progress::Run> runs_;
};
