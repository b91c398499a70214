#include "support/AppFixture.h"

#include "Widgets.h"

#include "platform/Files.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStackedWidget>

#include <gtest/gtest.h>

using platform::Dictionary;

namespace {
class Automation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        f.writeEmptyStore();
        f.launch();
        f.app->setJunkCB->setChecked(false); // nothing of the launch is under test here
    }
    QString flag(const QString &name) const { return f.home.dataDirectory() + "/" + name; }
    bool scanStarted() const { return f.app->tabview->currentIndex() == 0; }
    AppFixture f;
};

void writeDictionary(const QString &path, const Dictionary &d)
{
    platform::plist::writeAtomically(path, d);
}
} // namespace

TEST_F(Automation, ScheduledFlagWithTheWindowClosedStartsAScanWithoutPopUp)
{
    f.app->windowisclosed = true;
    f.home.write(flag("autoSchedule.dat"), "anything");
    f.advance(1.0);
    EXPECT_FALSE(QFileInfo::exists(flag("autoSchedule.dat")));
    EXPECT_TRUE(f.app->popUpAuto);
    EXPECT_TRUE(f.app->applySender);
    EXPECT_FALSE(f.app->popUpAutoScheduleStarted->isVisible());
    EXPECT_FALSE(scanStarted());
    f.advance(2.0);
    EXPECT_TRUE(scanStarted());
}

TEST_F(Automation, OnlineFlagShowsItsPopUpAtOnceAndScansHalfASecondLater)
{
    f.home.write(flag("doTaviOnOnline.dat"));
    f.advance(5.0);
    EXPECT_FALSE(QFileInfo::exists(flag("doTaviOnOnline.dat")));
    EXPECT_TRUE(f.app->popUpOnlineStarted->isVisible());
    EXPECT_TRUE(f.app->doTAVIOnCloud);
    EXPECT_FALSE(scanStarted());
    f.advance(0.5);
    EXPECT_TRUE(scanStarted());
}

TEST_F(Automation, PopUpsStayWhileThePointerRestsOnThem)
{
    f.home.write(flag("autoSchedule.dat"));
    f.advance(1.0);
    ASSERT_TRUE(f.app->popUpAutoScheduleStarted->isVisible());
    f.app->mouseEntered(2);
    f.advance(20.0);
    EXPECT_TRUE(f.app->popUpAutoScheduleStarted->isVisible());
    f.app->mouseExited(2);
    f.advance(7.0);
    EXPECT_FALSE(f.app->popUpAutoScheduleStarted->isVisible());
    EXPECT_FALSE(f.app->mouseHoverForPopUp);
}

TEST_F(Automation, AFlagThatCannotBeDeletedStartsOneRunOnly)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root deletes from a read-only folder";
    f.home.write(flag("autoSchedule.dat"));
    QFile::setPermissions(f.home.dataDirectory(), QFile::ReadOwner | QFile::ExeOwner);
    f.advance(1.0);
    f.app->popUpAuto = false;
    f.advance(5.0);
    QFile::setPermissions(f.home.dataDirectory(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(f.app->popUpAuto);
}

TEST_F(Automation, TestRefusesWhileTheSavedScheduleLiesInThePast)
{
    f.app->popUpAuto = true;
    f.app->timeDifference = -300;
    f.app->test();
    EXPECT_FALSE(scanStarted());
    f.app->timeDifference = 0;
    f.app->test();
    EXPECT_TRUE(scanStarted());
    EXPECT_TRUE(f.app->applySender);
}

TEST_F(Automation, CloudIntervalIsStoredAtOnceOnlyIntoAnExistingFile)
{
    f.app->cloudControlCB->setCurrentIndex(3);
    f.app->updateCloudEvery(f.app->cloudControlCB);
    EXPECT_FALSE(QFileInfo::exists(flag("infoTransactional.plist")));

    Dictionary info;
    info.set("OCS", QStringLiteral("2"));
    writeDictionary(flag("infoTransactional.plist"), info);
    f.app->updateCloudEvery(f.app->cloudControlCB);
    auto stored = platform::plist::readDictionary(flag("infoTransactional.plist"));
    EXPECT_EQ(stored->string("SOI"), "20");
    EXPECT_EQ(stored->string("OCS"), "2");
    f.app->cloudControlCB->setCurrentIndex(-1);
    f.app->updateCloudEvery(f.app->cloudControlCB);
    EXPECT_EQ(platform::plist::readDictionary(flag("infoTransactional.plist"))->string("SOI"), "5");
}

TEST_F(Automation, CloudLoginCarriesTheIdentifiers)
{
    f.home.write(f.mainBundle() + "/Contents/MacOS/CloudLoginURL.dat", "https://account.example.org/login");
    Dictionary master;
    master.set("DID", QStringLiteral("dev 1&x=2"));
    writeDictionary(flag("infoMaster.plist"), master);
    f.app->cloudLoginOnPopUp(nullptr);
    ASSERT_EQ(f.workspace.opened.size(), 1);
    EXPECT_EQ(f.workspace.opened.first().toString(QUrl::FullyEncoded),
              "https://account.example.org/login?UID=(null)&DID=dev%201%26x%3D2");

    f.home.write(f.mainBundle() + "/Contents/MacOS/CloudLoginURL.dat", "https://account.example.org/login\n");
    f.app->cloudLoginOnPopUp(nullptr);
    EXPECT_EQ(f.workspace.opened.size(), 1); // a trailing line break makes no valid address
}

TEST_F(Automation, SwitchingAutomaticMaintenanceOffClearsEveryChoice)
{
    ui::setImage(f.app->onOfButton, "Scheduling-Off.png");
    f.app->onOffAutoMaintenance(f.app->onOfButton);
    EXPECT_EQ(ui::imageName(f.app->onOfButton), "Scheduling-On.png");
    EXPECT_FALSE(f.app->autoMaintenanceIdleBox2->isHidden());
    EXPECT_FALSE(f.app->onScheduleBox2->isHidden());
    f.app->dailyButton->setChecked(true);
    f.app->startAutoIdleButton->setChecked(true);
    f.app->onOffAutoMaintenance(f.app->onOfButton);
    EXPECT_EQ(ui::imageName(f.app->onOfButton), "Scheduling-Off.png");
    for (QAbstractButton *b : {f.app->dailyButton, f.app->runOnceButton, f.app->weeklyButton,
                               f.app->startAutoIdleButton, f.app->startAutoOnScheduleButton})
        EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
    EXPECT_TRUE(f.app->onScheduleTabView->isHidden());
    EXPECT_TRUE(f.app->onScheduleBox->isHidden());
}

TEST_F(Automation, ApplyDailyStoresTheScheduleAndRestartsTheHelper)
{
    Dictionary store;
    store.set("Junk Files Count", QStringLiteral("1"));
    f.writeStore(store);
    f.workspace.running << "Kalu-Software.KaluTAVIScheduleHelper";
    f.workspace.launches.clear();
    f.app->setOnScheduleDaily(f.app->dailyButton);
    f.app->dailyButton->setChecked(true);
    const QDateTime when = f.scheduler.now().addSecs(7200).addMSecs(-400);
    f.app->onScheduleDailyDatePicker->setDateTime(when);
    f.app->applySettings(nullptr);

    ASSERT_EQ(f.alert.shown.size(), 1);
    EXPECT_EQ(f.alert.shown.first().title, " ");
    EXPECT_EQ(f.alert.shown.first().message, "Settings Saved");
    const auto schedule = platform::plist::readDictionary(flag("shedule.plist"));
    ASSERT_TRUE(schedule);
    EXPECT_EQ(schedule->keys(), (QStringList{"ScheduleType", "DPValue"}));
    EXPECT_EQ(schedule->string("ScheduleType"), "Daily");
    EXPECT_EQ(schedule->value("DPValue").toDateTime().toSecsSinceEpoch(), when.toSecsSinceEpoch());
    const auto stored = f.store();
    EXPECT_EQ(stored->string("TimeDifference"), "7199");
    EXPECT_EQ(stored->string("LaunchType"), "FromHelper");
    EXPECT_EQ(stored->string("Junk Files Count"), "1");
    EXPECT_EQ(f.app->scheduleType, "Daily");
    EXPECT_EQ(f.workspace.terminated, QStringList{"Kalu-Software.KaluTAVIScheduleHelper"});
    f.advance(0.2);
    ASSERT_FALSE(f.workspace.launches.isEmpty());
    EXPECT_TRUE(f.workspace.launches.last().bundlePath.endsWith("Kalu TAVI Schedule Helper.app"));
    EXPECT_EQ(f.workspace.launches.last().options, 512);
    EXPECT_TRUE(
        QFileInfo::exists(f.home.home() + "/.local/LaunchAgents/com.KaluTAVI.kaluTAVISchedulerHelper.plist"));
}

TEST_F(Automation, ApplyOnAnEmptyStoreWritesOnlyTheScheduleFile)
{
    f.app->dailyButton->setChecked(true);
    f.app->applySettings(nullptr);
    EXPECT_EQ(QFileInfo(f.home.resultsStore()).size(), 0);
    EXPECT_EQ(platform::plist::readDictionary(flag("shedule.plist"))->string("ScheduleType"), "Daily");
}

TEST_F(Automation, WeeklyIsStoredOnlyOnItsWeekday)
{
    f.writeStore(Dictionary());
    f.app->weeklyButton->setChecked(true);
    const int today = f.scheduler.now().date().dayOfWeek() % 7; // item 0 is Sunday
    f.app->weeklyCB->setCurrentIndex((today + 1) % 7);
    f.app->applySettings(nullptr);
    EXPECT_EQ(f.app->scheduleType, "Weekly");
    EXPECT_FALSE(f.store()->contains("ScheduleType"));
    EXPECT_EQ(platform::plist::readDictionary(flag("shedule.plist"))->string("ScheduleType"), " ");

    f.app->weeklyCB->setCurrentIndex(today);
    f.app->applySettings(nullptr);
    EXPECT_EQ(f.store()->string("ScheduleType"), "Weekly");
}

TEST_F(Automation, RunOnceMergesDateAndTimeAndLeavesTheStoredDate)
{
    Dictionary store;
    const QDateTime earlier(QDate(2020, 1, 1), QTime(1, 0));
    store.set("DPValue", earlier.toUTC());
    f.writeStore(store);
    f.app->runOnceButton->setChecked(true);
    f.app->runOnceDPForDate->setDate(QDate(2014, 3, 5));
    f.app->runOnceDPForTime->setDateTime(QDateTime(f.scheduler.now().date(), QTime(21, 7, 9)));
    f.app->applySettings(nullptr);
    EXPECT_EQ(f.app->runOnceDate, QDateTime(QDate(2014, 3, 5), QTime(21, 7, 9)));
    EXPECT_EQ(platform::plist::readDictionary(flag("shedule.plist"))->value("DPValue").toDateTime(),
              QDateTime(QDate(2014, 3, 5), QTime(21, 7, 9)));
    EXPECT_EQ(f.store()->value("DPValue").toDateTime(), earlier);
    EXPECT_EQ(f.store()->string("ScheduleType"), "RunOnce");
}
