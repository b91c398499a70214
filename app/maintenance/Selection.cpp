// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/Selection.h"

#include "window/Pages.h"
#include "Session.h"
#include "widgets/Widgets.h"
#include "contract/ResultsStore.h"
#include "logic/ScanLogic.h"

#include "platform/PropertyList.h"

#include <QAbstractButton>
#include <QColor>
#include <QDebug>
#include <QFrame>
#include <QLabel>
#include <QSpinBox>
#include <QStackedWidget>

#include <algorithm>
#include <utility>

// Keeps the one-click selection in step between the window's boxes, the results store and the
// session. The boxes are the source for everything else: storing writes them out as check keys,
// restoring sets them from those keys, and a tick on the home page is copied into them first. The
// predicates read the labels and boxes afresh on each call and leave their answers as session
// flags, which go stale once a label or box changes.
Selection::Selection(const Controls &controls, Callbacks callbacks, Session &session)
    : controls_(controls), callbacks_(std::move(callbacks)), session_(session)
{
}

bool Selection::ticked(Category category) const
{
    return ui::isChecked(controls_.boxes[category]);
}

// The engine cleans by the check keys of the results store, so they must match the boxes the user sees.
bool Selection::store()
{
    // All the check keys are written in one update, unticked ones included, so a key left from an
    // earlier selection cannot survive.
    return callbacks_.updateStore([this](platform::Dictionary &store) {
        for (int c = 0; c < CategoryCount; ++c)
            store.set(controls_.checkKeys[c], contract::store::yesNo(ticked(Category(c))));
    });
}

// Adds the trash age and the check keys to the caller's own settings, so that everything is
// written in a single update. The list is taken by value and the caller's copy stays unchanged.
bool Selection::storeWithSettings(QList<QPair<QString, QString>> settings)
{
    using contract::store::yesNo;
    settings.append({contract::store::trashOlderThanDays, QString::number(trashAgeDays())});

    // What a ticked category takes off the total.
    const auto fieldCount = [](QLabel *field) { return qint64(ui::integerValue(ui::text(field))); };
    // Junk files take their count from the store because their result label holds a size such as
    // "0.00 KB", not a number of issues. Binary cutter and extension issues are absent: their
    // ticks are stored but take nothing off the total.
    const std::pair<Category, qint64> cleanables[] = {
        {JunkFiles, callbacks_.storedCount(contract::store::junkFilesCount)},
        {InternetIssues, fieldCount(controls_.results[InternetIssues])},
        {SystemHistory, fieldCount(controls_.historyCount)},
        {TrashFiles, fieldCount(controls_.trashCount)},
        {ApplicationJunk, fieldCount(controls_.appJunkCount)},
    };
    for (const auto &[index, count] : cleanables) {
        if (ticked(index))
            callbacks_.takeOffTotal(count);
    }
    for (int c = 0; c < CategoryCount; ++c)
        settings.append({controls_.checkKeys[c], yesNo(ticked(Category(c)))});
    showStatus();

    return callbacks_.updateStore([&settings](platform::Dictionary &store) {
        for (const auto &[key, value] : settings)
            store.set(key, value);
    });
}

void Selection::restore(const std::optional<platform::Dictionary> &store)
{
    namespace key = contract::store;
    // Without a store, or with any value other than yes, the box is cleared rather than left as it
    // was.
    for (int c = 0; c < CategoryCount; ++c)
        ui::setChecked(controls_.boxes[c], store && store->string(controls_.checkKeys[c]) == key::yes);
    // Not stored yet: the page's own default stays.
    bool isDays = false;
    // isDays stays false when there is no store or the text is not a whole number, which tells a
    // stored 0 from no value at all.
    const int days = store ? store->string(key::trashOlderThanDays).trimmed().toInt(&isDays) : 0;
    QSpinBox *rule = controls_.trashAgeRule;
    // Brought into the spin box's current range: with a minimum of 1, a stored 0 would become 1.
    if (isDays)
        rule->setValue(std::clamp(days, rule->minimum(), rule->maximum()));
}

int Selection::trashAgeDays() const
{
    return controls_.trashAgeRule->value();
}

// Finds the category by comparing the sender with the home page's ticks. False means the sender is
// none of them and nothing was changed; true means the tick was handled, even if it could not be
// stored.
bool Selection::followHomeTick(QObject *sender)
{
    for (int c = 0; c < CategoryCount; ++c) {
        QAbstractButton *tick = controls_.homeTicks[c];
        if (tick != sender)
            continue;
        // The box has to change before store() runs, because the check keys are read from the
        // boxes and not from the home ticks.
        ui::setChecked(controls_.boxes[c], tick->isChecked());
        // Stored as Apply stores it; a store that holds no results yet gets it with the scan's.
        if (!store())
            qInfo().noquote() << "One-click selection kept in the window until it can be stored in"
                              << callbacks_.storePath();
        return true;
    }
    return false;
}

void Selection::showSettingsTab()
{
    const QColor dark = QColor::fromRgbF(0.074509f, 0.3764705f, 0.5607843f);
    const QColor light = QColor::fromRgbF(0.062745098f, 0.537254901f, 0.83529411f);
    ui::setFillColor(controls_.tabBoxes[0], dark);
    ui::setFillColor(controls_.tabBoxes[2], dark);
    // The light fill marks the tab at index 1 as the open one; the other two are dark.
    ui::setFillColor(controls_.tabBoxes[1], light);
    ui::selectPage(controls_.settingsTabs, SettingsTab::OneClick);
}

namespace {
// Copies the texts and ticks into plain values, so that the rules in logic need no widgets.
logic::SelectionView selectionView(const Selection::Controls &c)
{
    logic::SelectionView v;
    for (int i = 0; i < CategoryCount; ++i) {
        v.results[i] = ui::text(c.results[i]);
        v.ticked[i] = ui::isChecked(c.boxes[i]);
    }
    v.recApps = ui::text(c.recentApps);
    v.recDocs = ui::text(c.recentDocs);
    return v;
}
} // namespace

void Selection::showStatus()
{
    for (int c = 0; c < CategoryCount; ++c) {
        const bool on = ui::isChecked(controls_.boxes[c]);
        QLabel *status = controls_.statuses[c];
        // Binary cutter and extension issues have nothing the engine cleans.
        if (c != BinaryCutter && c != ExtensionIssues) {
            ui::setText(status, on ? QT_TRANSLATE_NOOP("AppDelegate", "To Be Cleaned")
                                   : QT_TRANSLATE_NOOP("AppDelegate", "Not Selected"));
            // Both texts get the same colour here, so only the wording tells a ticked category
            // from an unticked one.
            ui::setTextColor(status, ui::issueRed());
            continue;
        }
        ui::setText(status, on ? QT_TRANSLATE_NOOP("AppDelegate", "No Items To Clean")
                               : QT_TRANSLATE_NOOP("AppDelegate", "Not Selected"));
        if (!on && c == BinaryCutter)
            ui::setTextColor(status, ui::issueRed());
    }
}

// FixIssuesRun::request() reads this flag and the one from checkTicked() to choose between
// scanning and fixing, so both must be current by then.
void Selection::checkValues()
{
    session_.allValuesZeroOrSkipped = logic::allValuesZeroOrSkipped(selectionView(controls_));
}

void Selection::checkTicked()
{
    session_.allValuesZeroOrSkippedWithCB = logic::allValuesZeroOrSkippedWithCB(selectionView(controls_));
}

// The answer is both kept in the session and returned, so a caller can act on it at once.
bool Selection::nothingSelected()
{
    session_.nothingSelected = logic::nothingSelected(selectionView(controls_).ticked);
    return session_.nothingSelected;
}

// Puts every count back to the waiting text whatever is ticked, replacing any figures that a run
// copied there.
void Selection::resetCounts()
{
    for (QLabel *label : controls_.counts) {
        ui::setTextColor(label, ui::issueRed());
        ui::setText(label, QT_TRANSLATE_NOOP("AppDelegate", "To Be Cleaned"));
    }
}

void Selection::hideTickImages()
{
    for (QLabel *image : controls_.tickImages)
        ui::setHidden(image, true);
}
