// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/ScanTexts.h"

#include "widgets/Widgets.h"
#include "logic/ScanLogic.h"

#include <QLabel>

// Steps two lines of text through the scan on timers and marks what a skip left unreached. start()
// queues seven callbacks, each of which calls showStep(), and that writes both lines and records
// the step in step_. markSkipped() later reads step_, which stop() leaves as it is, so stopping
// the timers first loses nothing.
ScanTexts::ScanTexts(Controls controls, platform::Scheduler &scheduler)
    : c_(std::move(controls)), scheduler_(scheduler)
{
}

void ScanTexts::showHeadings()
{
    ui::setText(c_.current, QT_TR_NOOP("Currently Scanning :"));
    ui::setText(c_.next, QT_TR_NOOP("Next To Scan :"));
}

void ScanTexts::start()
{
    for (int i = 0; i < 7; ++i)
        timers_[i] = scheduler_.after(logic::progressSteps()[i].delay, [this, i] { showStep(i + 1); });
}

void ScanTexts::showStep(int step)
{
    const logic::ProgressStep &s = logic::progressSteps()[step - 1];
    QString current = logic::currentScanPrefix();
    QString next = s.nextPrefix;
    current.append(s.current);
    next.append(s.next);
    const auto translated = [](const QString &source) { return tr(source.toUtf8().constData()); };
    ui::setText(c_.current, current, translated(logic::currentScanPrefix()) + translated(s.current));
    ui::setText(c_.next, next, translated(s.nextPrefix) + translated(s.next));
    step_ = step;
}

void ScanTexts::stop()
{
    for (platform::Timer &t : timers_) {
        if (t.isPending())
            t.invalidate();
        t = {};
    }
}

void ScanTexts::markSkipped()
{
    // Steps count from 1 and fields from 0, so step_ is the index of the first field after the
    // step shown: at step 3, fields 3 to 6 are marked; at step 7, none.
    for (int i = qMax(step_, 0); i <= 6 && i < c_.results.size(); ++i) {
        QLabel *field = c_.results.at(i);
        ui::setTextColor(field, ui::skippedBlue());
        ui::setText(field, QT_TR_NOOP("Skipped"));
    }
}
