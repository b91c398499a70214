// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logic/Category.h"
#include "platform/PropertyList.h"
#include "platform/Scheduler.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class QAbstractButton;
class QAction;
class QMenu;
class QSpinBox;

// The status item's menu says when the next scheduled run is due and what it will clean.
class NextRunSummary : public QObject
{
    Q_OBJECT
public:
    struct Controls
    {
        QMenu *menu;            // the status item's menu; the summary sits at its top
        QSpinBox *trashAgeRule; // automatic runs empty only the trash items trashed more days ago than this
        std::array<QAbstractButton *, CategoryCount> boxes{}; // the one-click selection
        std::array<bool, CategoryCount> cleaned{};            // the engine has something to clean of it
    };
    // The results store as it is now; none when missing or empty.
    using ReadResultsStore = std::function<std::optional<platform::Dictionary>()>;

    // Follows the ticks, the age rule and the menu's opening from here on, and shows the summary.
    NextRunSummary(const Controls &controls, platform::Scheduler &scheduler,
                   ReadResultsStore readResultsStore, QObject *parent = nullptr);

    // The menu's summary shown anew: when the next scheduled run is due (or that none is) and what it
    // cleans, with the trash's age rule.
    void show();
    // The next slot of the schedule the helper runs, after now; none without a schedule.
    std::optional<QDateTime> nextScheduledRun() const;
    QStringList lines(const std::optional<QDateTime> &due) const;
    // A time of day as the locale writes it, to the minute.
    static QString minuteText(const QTime &time);

private:
    Controls c_;
    platform::Scheduler &scheduler_;
    ReadResultsStore readResultsStore_;
    QList<QAction *> actions_; // the separator below the summary, then its lines
    platform::Timer dueTimer_; // the summary once the next run is due
};
