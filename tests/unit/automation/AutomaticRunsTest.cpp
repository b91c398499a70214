// SPDX-License-Identifier: GPL-3.0-or-later
// What the window tells of automatic runs: the trash's age rule set under One Click, and the status item's
// menu with the next scheduled run and what it cleans.
#include "support/AppFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QLocale>
#include <QMenu>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <memory>

using platform::Dictionary;

namespace {

QSpinBox *ageRule(const AppFixture &f)
{
    return findNamed<QSpinBox>(*f.interface, "trashOlderThanDaysSpinBox");
}

// The summary at the top of the status item's menu: its lines down to the separator.
QStringList menuSummary(const AppFixture &f)
{
    QStringList lines;
    for (const QAction *action : f.app->statusMenuForMainMenu->actions()) {
        if (action->isSeparator())
            break;
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString(); // it tells, it does nothing
        lines << action->text();
    }
    return lines;
}

// The day's times and dates as a British English desktop writes them, whatever the machine's locale.
class BritishLocale
{
public:
    BritishLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    ~BritishLocale() { QLocale::setDefault(before_); }

private:
    QLocale before_;
};

} // namespace

// "In automatic runs, empty only items in the trash for more than … days": 7 until changed, saved by Apply
// with the rest of One Click into the results store, read back at the next start, and carried by the next
// automatic run.
TEST(TrashAgeRule, IsSavedByApplyReadBackAtStartAndReachesTheNextAutomaticRun)
{
    auto f = std::make_unique<AppFixture>();
    f->writeStore(Dictionary());
    f->launch();
    EXPECT_EQ(ageRule(*f)->value(), 7);
    EXPECT_EQ(ageRule(*f)->suffix(), " days");
    ageRule(*f)->setValue(1);
    EXPECT_EQ(ageRule(*f)->suffix(), " day");
    ageRule(*f)->setValue(10);
    EXPECT_FALSE(f->store()->contains("TrashOlderThanDays")) << "not before Apply";
    f->app->applySettings(nullptr);
    EXPECT_EQ(f->store()->string("TrashOlderThanDays"), "10");

    const Dictionary stored = *f->store();
    f.reset();
    AppFixture restarted;
    restarted.writeStore(stored);
    restarted.workspace.running << "Kalu-Software.KaluSweepAgent";
    restarted.launch();
    EXPECT_EQ(ageRule(restarted)->value(), 10);
    restarted.bus.clearPosts();
    restarted.app->session.popUpAuto = true;
    restarted.app->test();
    restarted.advance(1.0);
    ASSERT_EQ(restarted.postedNames(), QStringList{"Scan Notification"});
    const QVariantMap sent = restarted.bus.posts().first().notification.userInfo;
    EXPECT_EQ(sent.value("automatic"), "YES");
    EXPECT_EQ(sent.value("olderThanDays"), "10");
}

TEST(TrashAgeRule, AStoredValueIsReadWithinTheFieldsBounds)
{
    const struct
    {
        const char *stored;
        int shown;
    } cases[] = {{"0", 0}, {"30", 30}, {" 12 ", 12}, {"-3", 0}, {"99999", 36500}, {"many", 7}, {"", 7}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        AppFixture f;
        Dictionary store;
        store.set("TrashOlderThanDays", QString::fromLatin1(c.stored));
        f.writeStore(store);
        f.launch();
        EXPECT_EQ(ageRule(f)->value(), c.shown);
    }
}

namespace {

// The schedule file as Apply writes it.
void writeSchedule(const AppFixture &f, const char *type, const QDateTime &moment)
{
    Dictionary schedule;
    schedule.set("ScheduleType", QString::fromLatin1(type));
    schedule.set("DPValue", moment);
    platform::plist::writeAtomically(f.home.dataDirectory() + "/shedule.plist", schedule);
}

class NextRunMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        f.writeStore(Dictionary());
        f.launch();
        for (QAbstractButton *box :
             {f.app->setJunkCB, f.app->setInternetCB, f.app->setSysHistoryCB, f.app->setTrashCB,
              f.app->setAppJunkCB, f.app->setBinaryCB, f.app->setExtensionCB})
            box->setChecked(false);
    }
    // The menu as it opens.
    QStringList opened()
    {
        emit f.app->statusMenuForMainMenu->aboutToShow();
        return menuSummary(f);
    }
    QDateTime today(int hour, int minute) const
    {
        return QDateTime(f.scheduler.now().date(), QTime(hour, minute));
    }

    BritishLocale locale;
    AppFixture f; // Monday 5 January 2026, 09:00
};

} // namespace

TEST_F(NextRunMenu, SaysWhenTheNextRunIsDueAndWhatItCleans)
{
    f.app->setJunkCB->setChecked(true);
    f.app->setTrashCB->setChecked(true);
    f.app->setBinaryCB->setChecked(true); // nothing of it is ever cleaned
    const struct
    {
        const char *type;
        QDateTime moment;
        QString first;
    } cases[] = {
        {"Daily", today(9, 30), "Next automatic run: today at 09:30"},
        {"Daily", today(8, 0), "Next automatic run: tomorrow at 08:00"},
        {"Weekly", today(10, 0).addDays(3), "Next automatic run: Thursday, 8 January 2026 at 10:00"},
        {"RunOnce", today(23, 59).addDays(20), "Next automatic run: Sunday, 25 January 2026 at 23:59"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        writeSchedule(f, c.type, c.moment);
        EXPECT_EQ(opened(), (QStringList{c.first, "    Junk Files",
                                         "    Trash Files, only items trashed more than 7 days ago"}));
    }
}

TEST_F(NextRunMenu, SaysWhenNoRunIsScheduled)
{
    const auto stored = [this](const char *type) {
        Dictionary store;
        store.set("ScheduleType", QString::fromLatin1(type));
        store.set("DPValue", today(9, 30));
        f.writeStore(store);
    };
    EXPECT_EQ(opened(), QStringList{"No automatic run is scheduled"});
    stored("RunOnce"); // without the schedule file the helper runs no run-once schedule of the store
    EXPECT_EQ(opened(), QStringList{"No automatic run is scheduled"});
    stored("Daily");
    EXPECT_EQ(opened().value(0), "Next automatic run: today at 09:30");
    writeSchedule(f, " ", today(9, 30)); // switched off and applied
    EXPECT_EQ(opened(), QStringList{"No automatic run is scheduled"});
    writeSchedule(f, "RunOnce", today(8, 30)); // already past
    EXPECT_EQ(opened(), QStringList{"No automatic run is scheduled"});
}

// The menu follows the ticks and the age rule as they change, and the clock past the due moment, without
// being opened again.
TEST_F(NextRunMenu, IsKeptCurrent)
{
    writeSchedule(f, "Daily", today(9, 30));
    f.app->settings(nullptr);
    f.app->applySettings(nullptr);
    EXPECT_EQ(menuSummary(f),
              (QStringList{"Next automatic run: today at 09:30", "    Nothing is ticked to clean"}));

    f.app->setTrashCB->setChecked(true);
    EXPECT_EQ(menuSummary(f).value(1), "    Trash Files, only items trashed more than 7 days ago");
    ageRule(f)->setValue(1);
    EXPECT_EQ(menuSummary(f).value(1), "    Trash Files, only items trashed more than a day ago");
    ageRule(f)->setValue(1500);
    EXPECT_EQ(menuSummary(f).value(1), "    Trash Files, only items trashed more than 1,500 days ago");
    ageRule(f)->setValue(0);
    EXPECT_EQ(menuSummary(f).value(1), "    Trash Files");
    f.app->homeInternetTick->click(); // a home row's tick is the same selection
    EXPECT_EQ(menuSummary(f),
              (QStringList{"Next automatic run: today at 09:30", "    Internet Issues", "    Trash Files"}));

    f.advance(30 * 60 + 1);
    EXPECT_EQ(menuSummary(f).value(0), "Next automatic run: tomorrow at 09:30");
}
