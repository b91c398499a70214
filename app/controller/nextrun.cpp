// SPDX-License-Identifier: GPL-3.0-or-later
// The status item's menu says when the next scheduled run is due and what it will clean.
#include "AppDelegate.h"
#include "Categories.h"
#include "Interface.h"
#include "Widgets.h"
#include "contract/DataFiles.h"

#include "platform/Files.h"
#include "platform/PropertyList.h"
#include "platform/ScheduleRules.h"

#include "ui_SettingsPage.h"

#include <QAbstractButton>
#include <QAction>
#include <QLocale>
#include <QMenu>
#include <QSpinBox>
#include <QTimeZone>

namespace {

// A check box's text without its mnemonic marks.
QString plainText(const QAbstractButton *box)
{
    QString text = box->text();
    text.replace(QLatin1String("&&"), QStringLiteral("\u0001"));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0x01), QLatin1Char('&'));
    return text;
}

// A menu item's text as it reads: an "&" is no mnemonic.
QString menuText(QString text)
{
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

QString AppDelegate::minuteText(const QTime &time)
{
    // To the minute: the seconds of a scan or a run tell nobody anything.
    const QLocale locale;
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(QStringLiteral(":ss"));
    return locale.toString(time, format);
}

void AppDelegate::setUpNextRun()
{
    QSpinBox *days = interface().settingsForm().trashOlderThanDaysSpinBox;
    const auto unit = [days](int value) { days->setSuffix(value == 1 ? tr(" day") : tr(" days")); };
    unit(days->value());
    connect(days, &QSpinBox::valueChanged, this, [this, unit](int value) {
        unit(value);
        showNextRun();
    });
    for (const CategoryInfo &c : categories())
        connect(this->*c.checkBox, &QAbstractButton::toggled, this, [this] { showNextRun(); });
    // The due moment moves on with the clock: read again whenever the menu opens.
    connect(statusMenuForMainMenu, &QMenu::aboutToShow, this, [this] { showNextRun(); });
    showNextRun();
}

std::optional<QDateTime> AppDelegate::nextScheduledRun() const
{
    using namespace platform;
    const auto file =
        plist::readDictionary(files::dataFile(contract::files::schedule), plist::maxSmallFileSize);
    const schedule::Schedule watched = schedule::watched(file, file ? std::nullopt : readResultsStore());
    return schedule::nextSlotAfter(watched, services_.scheduler.now(), QTimeZone::systemTimeZone());
}

QStringList AppDelegate::nextRunLines(const std::optional<QDateTime> &due) const
{
    if (!due)
        return {tr("No automatic run is scheduled")};
    const QLocale locale;
    const QDateTime local = due->toLocalTime();
    const QDate today = services_.scheduler.now().toLocalTime().date();
    const QString at = minuteText(local.time());
    const QString when = local.date() == today ? tr("today at %1").arg(at)
                         : local.date() == today.addDays(1)
                             ? tr("tomorrow at %1").arg(at)
                             : tr("%1 at %2").arg(locale.toString(local.date(), QLocale::LongFormat), at);
    QStringList lines{tr("Next automatic run: %1").arg(when)};
    const int days = trashAgeRuleDays();
    for (const CategoryInfo &c : categories()) {
        // Binary cutter and extension issues have nothing the engine cleans.
        if (!c.cleanPage || !ui::isChecked(this->*c.checkBox))
            continue;
        QString line = plainText(this->*c.checkBox);
        if (c.index == TrashFiles && days == 1)
            line = tr("%1, only items trashed more than a day ago").arg(line);
        else if (c.index == TrashFiles && days > 1)
            line = tr("%1, only items trashed more than %2 days ago").arg(line, locale.toString(days));
        lines << line;
    }
    if (lines.size() == 1)
        lines << tr("Nothing is ticked to clean");
    return lines;
}

void AppDelegate::showNextRun()
{
    QMenu *menu = statusMenuForMainMenu;
    const std::optional<QDateTime> due = nextScheduledRun();
    const QStringList lines = nextRunLines(due);
    // The summary sits at the top of the menu, above its commands and a separator of its own.
    QAction *before = nextRunActions.isEmpty() ? menu->actions().value(0) : nullptr;
    if (nextRunActions.isEmpty()) {
        QAction *separator = menu->insertSeparator(before);
        nextRunActions << separator;
        before = separator;
    } else {
        before = nextRunActions.first();
        while (nextRunActions.size() > 1)
            delete nextRunActions.takeLast();
    }
    for (int i = 0; i < lines.size(); ++i) {
        // The categories are indented under the moment they are cleaned at.
        auto *item = new QAction(menuText(i == 0 ? lines[i] : QStringLiteral("    ") + lines[i]), menu);
        item->setEnabled(false);
        menu->insertAction(before, item);
        nextRunActions << item;
    }
    // The menu's own items are read out to assistive tools; the summary once as a whole.
    menu->setAccessibleDescription(lines.join(QStringLiteral(", ")));

    // Once it is due the next one is another: shown at once after the moment.
    nextRunTimer.invalidate();
    nextRunTimer = {};
    if (due) {
        const qint64 seconds = services_.scheduler.now().secsTo(*due);
        if (seconds >= 0 && seconds < 8 * 24 * 3600)
            nextRunTimer = services_.scheduler.after(double(seconds) + 1.0, [this] { showNextRun(); });
    }
}
