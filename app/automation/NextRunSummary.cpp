// SPDX-License-Identifier: GPL-3.0-or-later
#include "automation/NextRunSummary.h"

#include "widgets/Widgets.h"
#include "contract/DataFiles.h"

#include "platform/Files.h"
#include "platform/ScheduleRules.h"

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

NextRunSummary::NextRunSummary(const Controls &controls, platform::Scheduler &scheduler,
                               ReadResultsStore readResultsStore, QObject *parent)
    : QObject(parent), c_(controls), scheduler_(scheduler), readResultsStore_(std::move(readResultsStore))
{
    QSpinBox *days = c_.trashAgeRule;
    const auto unit = [days](int value) { days->setSuffix(value == 1 ? tr(" day") : tr(" days")); };
    unit(days->value());
    connect(days, &QSpinBox::valueChanged, this, [this, unit](int value) {
        unit(value);
        show();
    });
    for (QAbstractButton *box : c_.boxes)
        connect(box, &QAbstractButton::toggled, this, [this] { show(); });
    // The due moment moves on with the clock: read again whenever the menu opens.
    connect(c_.menu, &QMenu::aboutToShow, this, [this] { show(); });
    show();
}

QString NextRunSummary::minuteText(const QTime &time)
{
    // To the minute: the seconds of a scan or a run tell nobody anything.
    const QLocale locale;
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(QStringLiteral(":ss"));
    return locale.toString(time, format);
}

std::optional<QDateTime> NextRunSummary::nextScheduledRun() const
{
    using namespace platform;
    const auto file =
        plist::readDictionary(files::dataFile(contract::files::schedule), plist::maxSmallFileSize);
    const schedule::Schedule watched = schedule::watched(file, file ? std::nullopt : readResultsStore_());
    return schedule::nextSlotAfter(watched, scheduler_.now(), QTimeZone::systemTimeZone());
}

QStringList NextRunSummary::lines(const std::optional<QDateTime> &due) const
{
    if (!due)
        return {tr("No automatic run is scheduled")};
    const QLocale locale;
    const QDateTime local = due->toLocalTime();
    const QDate today = scheduler_.now().toLocalTime().date();
    const QString at = minuteText(local.time());
    const QString when = local.date() == today ? tr("today at %1").arg(at)
                         : local.date() == today.addDays(1)
                             ? tr("tomorrow at %1").arg(at)
                             : tr("%1 at %2").arg(locale.toString(local.date(), QLocale::LongFormat), at);
    QStringList lines{tr("Next automatic run: %1").arg(when)};
    const int days = c_.trashAgeRule->value();
    for (int index = 0; index < CategoryCount; ++index) {
        // Binary cutter and extension issues have nothing the engine cleans.
        QAbstractButton *box = c_.boxes[index];
        if (!c_.cleaned[index] || !ui::isChecked(box))
            continue;
        QString line = plainText(box);
        if (index == TrashFiles && days == 1)
            line = tr("%1, only items trashed more than a day ago").arg(line);
        else if (index == TrashFiles && days > 1)
            line = tr("%1, only items trashed more than %2 days ago").arg(line, locale.toString(days));
        lines << line;
    }
    if (lines.size() == 1)
        lines << tr("Nothing is ticked to clean");
    return lines;
}

void NextRunSummary::show()
{
    QMenu *menu = c_.menu;
    const std::optional<QDateTime> due = nextScheduledRun();
    const QStringList lines = this->lines(due);
    // The summary sits at the top of the menu, above its commands and a separator of its own.
    QAction *before = actions_.isEmpty() ? menu->actions().value(0) : nullptr;
    if (actions_.isEmpty()) {
        QAction *separator = menu->insertSeparator(before);
        actions_ << separator;
        before = separator;
    } else {
        before = actions_.first();
        while (actions_.size() > 1)
            delete actions_.takeLast();
    }
    for (int i = 0; i < lines.size(); ++i) {
        // The categories are indented under the moment they are cleaned at.
        auto *item = new QAction(menuText(i == 0 ? lines[i] : QStringLiteral("    ") + lines[i]), menu);
        item->setEnabled(false);
        menu->insertAction(before, item);
        actions_ << item;
    }
    // The menu's own items are read out to assistive tools; the summary once as a whole.
    menu->setAccessibleDescription(lines.join(QStringLiteral(", ")));

    // Once it is due the next one is another: shown at once after the moment.
    dueTimer_.invalidate();
    dueTimer_ = {};
    if (due) {
        const qint64 seconds = scheduler_.now().secsTo(*due);
        if (seconds >= 0 && seconds < 8 * 24 * 3600)
            dueTimer_ = scheduler_.after(double(seconds) + 1.0, [this] { show(); });
    }
}
