// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the clean pages share: the work a clean asks of the rest of the window, and the looks of a page's
// controls while its clean runs and once it rests.

#include "widgets/Widgets.h"
#include "logic/Category.h"
#include "logic/ScanLogic.h"

#include <QAbstractButton>
#include <QLabel>
#include <QString>
#include <QStringList>

#include <functional>

class CleanProgressView;

namespace cleaning {

// What a clean page asks of the controller, which passes it on to the area that does it.
struct PageHooks
{
    std::function<void(Category)> openPage; // the overlay shows the category's clean page
    std::function<void()> positionOverlay;  // the overlay placed over the main window and shown
    std::function<void()> closePage;        // the overlay's page closes, as its close control does
    // A clean changed what the pages show: the freed line and the stored results follow.
    std::function<void()> cleaned;
    // How far the clean is, on the page's progress view (the engine's requests and items, in its order).
    std::function<void(CleanProgressView *, const QStringList &requests, const QStringList &items)>
        beginProgress;
    std::function<void(CleanProgressView *)> endProgress;    // the clean answered
    std::function<void(CleanProgressView *)> forgetProgress; // it ended without an answer
};

// A result field with nothing to clean: exactly "0" or "skipped".
inline bool hasNothingToDo(const QWidget *resultField)
{
    return logic::hasNothingToDo(ui::text(resultField));
}

// The start control of a clean page: while its clean runs it cannot post the request again and says so;
// `flag`, when given, records it. The page's clean/cancel label keeps its own text beside it.
inline void showCleanRunning(QAbstractButton *control, bool running, bool *flag = nullptr)
{
    if (flag)
        *flag = running;
    ui::setEnabled(control, !running);
    ui::setText(control, running ? QT_TRANSLATE_NOOP("AppDelegate", "Cleaning...")
                                 : QT_TRANSLATE_NOOP("AppDelegate", "Clean"));
}

// A clean page at rest once its clean's answer is no longer awaited: its picture still, its texts idle.
inline void showPageAtRest(QLabel *image, const char *picture, QLabel *progress, const char *idle,
                           QLabel *working, QWidget *label)
{
    ui::setAnimates(image, false);
    ui::setImage(image, QString::fromLatin1(picture));
    ui::setText(progress, idle);
    ui::setText(working, QStringLiteral(" "));
    ui::setText(label, QT_TRANSLATE_NOOP("AppDelegate", "Clean"));
}

} // namespace cleaning
