// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/AppFixture.h"
#include "widgets/PieChart.h"
#include "widgets/Widgets.h"
#include "window/Interface.h"
#include "window/Pages.h"
#include "window/Wiring.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <map>

namespace {

// Outlet name → widget class, as the controller declares them.
std::map<QString, QString> declaredOutlets()
{
    std::map<QString, QString> outlets;
    QFile file(QStringLiteral(TAVI_SOURCE_DIR "/app/window/Outlets.def"));
    // EXPECT rather than ASSERT: gtest's ASSERT macros return without a value, so they only
    // compile in functions returning void. If the file does not open, the failure is recorded here
    // and the map comes back empty.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    // Group 1 is the class and group 2 the outlet's name, so a line starting "OUTLET(QLabel,
    // title," yields title → QLabel. The comma after the name is required. MultilineOption lets ^
    // match at each line start; without it only the very start of the file could match. An
    // indented OUTLET line is passed over.
    static const QRegularExpression line(QStringLiteral(R"(^OUTLET(?:_WINDOW)?\((\w+),\s*(\w+),)"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(QString::fromUtf8(file.readAll())); it.hasNext();) {
        const auto match = it.next();
        // Keyed by outlet name, so if a name is declared twice the later class replaces the
        // earlier one.
        outlets[match.captured(2)] = match.captured(1);
    }
    return outlets;
}

// The outlets the layout must carry (outlets.txt beside this test, one name a line), independent of what
// the controller declares.
QStringList requiredOutlets()
{
    QFile list(QStringLiteral(TAVI_SOURCE_DIR "/tests/unit/layout/outlets.txt"));
    EXPECT_TRUE(list.open(QIODevice::ReadOnly));
    QStringList names;
    // Each line is trimmed before use, so blank lines, stray spaces and carriage returns do not
    // become names.
    for (const QByteArray &line : list.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            names << QString::fromUtf8(line.trimmed());
    return names;
}

// Every object of that name among the windows (a root may also be a child of another root).
QList<QObject *> allNamed(const Interface &ui, const QString &name)
{
    QList<QObject *> found;
    const auto add = [&found](QObject *object) {
        // Without this a widget reachable from two roots would be counted twice, and the "exists
        // once" test would fail for a layout that is right.
        if (!found.contains(object))
            found << object;
    };
    for (QWidget *root : ui.roots()) {
        // findChildren searches all levels below the root but leaves out the root itself, so the
        // root's own name is compared separately.
        if (root->objectName() == name)
            add(root);
        for (QObject *child : root->findChildren<QObject *>(name))
            add(child);
    }
    return found;
}

// Gives the first match, or null when nothing has the name; a qobject_cast of that null is null
// again, which the callers' ASSERT_NE catches. Duplicates go unnoticed here;
// EveryOutletExistsOnceWithItsDeclaredKind finds them for the required names.
QObject *named(const Interface &ui, const QString &name)
{
    const QList<QObject *> found = allNamed(ui, name);
    return found.isEmpty() ? nullptr : found.first();
}

// Every object of class T or a subclass, the roots included. Unlike allNamed it does not drop
// repeats: an object under two roots is listed twice. That does no harm when each entry is tested
// on its own, but the size of the list is only good for a lower bound.
template <typename T> QList<T *> everyOf(const Interface &ui)
{
    QList<T *> all;
    for (QWidget *root : ui.roots()) {
        if (auto *self = qobject_cast<T *>(root))
            all << self;
        all += root->findChildren<T *>();
    }
    return all;
}

// What a screen reader announces: the name (a text field's current text) and the description.
QString accessibleText(QObject *object)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(object);
    // An object without an accessible interface counts as having no text, which the caller reports
    // as a failure.
    if (!accessible)
        return {};
    // The two texts are joined, so either one alone is enough to make the result non-empty; only
    // when both are blank does the control fail.
    return (accessible->text(QAccessible::Name) + accessible->text(QAccessible::Description)).trimmed();
}

// QObject::isSignalConnected is protected; a member pointer taken through a subclass reaches it.
struct SignalProbe : QObject
{
    // Naming the member through SignalProbe satisfies the access rule, while the pointer's type
    // stays that of a QObject member. It can therefore be applied to any QObject, and the object
    // is never cast to SignalProbe, of which no instance is needed.
    static bool connected(const QObject *object, const QMetaMethod &signal)
    {
        return (object->*(&SignalProbe::isSignalConnected))(signal);
    }
};

// The windows alone, with no application behind them. gtest builds a new fixture for each test, so
// a test may change widgets, as the time picker test does, without affecting the next one.
class LayoutTest : public ::testing::Test
{
protected:
    Interface ui;
};

TEST_F(LayoutTest, EveryOutletExistsOnceWithItsDeclaredKind)
{
    const auto declared = declaredOutlets();
    const QStringList required = requiredOutlets();
    // Guards the loop below: with an unreadable or cut-off list it would run over few names or
    // none and pass without testing anything.
    ASSERT_GT(required.size(), 100);
    for (const QString &name : required) {
        SCOPED_TRACE(name.toStdString());
        const auto it = declared.find(name);
        ASSERT_NE(it, declared.end()) << "not declared by the controller";
        const QList<QObject *> found = allNamed(ui, name);
        ASSERT_EQ(found.size(), 1);
        // inherits() follows the class chain by name, so a subclass of the declared class is
        // accepted. The reverse is not: a plain QWidget where a QLabel is declared fails.
        EXPECT_TRUE(found.first()->inherits(it->second.toLatin1().constData()))
            << found.first()->metaObject()->className() << " is no " << it->second.toStdString();
    }
}

TEST_F(LayoutTest, PagesSitAtTheIndexesTheControllerSelects)
{
    struct Case
    {
        const char *stack;
        int index;
        const char *page;  // the page's objectName, where the controller relies on it
        const char *holds; // an object on that page
    };
    const Case cases[] = {
        {"tabview", int(MainPage::Scanning), nullptr, "SCANNING"},
        {"tabview", int(MainPage::Scanning), nullptr, "cancelbutton"},
        {"tabview", int(MainPage::Home), nullptr, "scanTF"},
        {"tabview", int(MainPage::Home), nullptr, "JunkFilestf"},
        {"tabview", int(MainPage::Manage), nullptr, "manageFolderManagerButton"},
        {"tabview", int(MainPage::Optimize), nullptr, "optimizeMemoryOptimizerButton"},
        {"tabview", int(MainPage::Recover), nullptr, "recoverRecoverFilesButton"},
        {"tabview", int(MainPage::Enhance), nullptr, "enhancePrivacyCleanerButton"},
        {"tabview", int(MainPage::DataWipe), nullptr, "dataWipeFileEraserButton"},
        {"tabview", int(MainPage::FileManager), nullptr, "fileManagerZipButton"},
        {"tabview", int(MainPage::RepairFiles), nullptr, "repairFilesRecoverFilesButton"},
        {"cleantabview", int(OverlayPage::DoTavi), nullptr, "canceldoTavicleantf"},
        {"cleantabview", int(OverlayPage::DoTavi), nullptr, "skiExtensionIssuestf"},
        {"cleantabview", int(OverlayPage::JunkClean), nullptr, "junkCleanImageView"},
        {"cleantabview", int(OverlayPage::InternetClean), nullptr, "internetIssuesCleanButton"},
        {"cleantabview", int(OverlayPage::TrashClean), nullptr, "trashfiles2counttf"},
        {"cleantabview", int(OverlayPage::AppJunkClean), nullptr, "appjunkfilescounttf"},
        {"cleantabview", int(OverlayPage::SystemHistoryClean), nullptr, "systemHistoryCleanButton"},
        {"cleantabview", int(OverlayPage::Settings), nullptr, "settingsTabView"},
        {"cleantabview", int(OverlayPage::AllTools), nullptr, "allToolsOneClickButton"},
        {"cleantabview", int(OverlayPage::Recommendations), nullptr, "erJunkBox"},
        {"cleantabview", int(OverlayPage::SystemMemory), "SystemMemory", "piechart"},
        {"cleantabview", int(OverlayPage::DriveUtilization), "DriveUtilization", "piechartfordrive"},
        {"settingsTabView", int(SettingsTab::General), nullptr, "buttonToggleLoginItem"},
        {"settingsTabView", int(SettingsTab::General), nullptr, "cloudControlCB"},
        {"settingsTabView", int(SettingsTab::OneClick), nullptr, "setJunkCB"},
        {"settingsTabView", int(SettingsTab::AutoMaintenance), nullptr, "onOfButton"},
        {"onScheduleTabView", int(ScheduleTab::Daily), nullptr, "onScheduleDailyDatePicker"},
        {"onScheduleTabView", int(ScheduleTab::RunOnce), nullptr, "runOnceDPForDate"},
        {"onScheduleTabView", int(ScheduleTab::RunOnce), nullptr, "runOnceDPForTime"},
        {"onScheduleTabView", int(ScheduleTab::Weekly), nullptr, "weeklyCB"},
        {"onScheduleTabView", int(ScheduleTab::Weekly), nullptr, "weeklyDatePickerForDate"},
        {"deselectTabForBrowserjunk", int(SelectAllTab::Deselect), nullptr, "internetDeselectAllButton"},
        {"deselectTabForBrowserjunk", int(SelectAllTab::Select), nullptr, "internetSelectAllButton"},
        {"deselectTabForSystemHistory", int(SelectAllTab::Deselect), nullptr, "deselectSysHistf"},
        {"deselectTabForSystemHistory", int(SelectAllTab::Select), nullptr, "historySelectAllButton"},
    };
    // Each case looks up the page by the index the enumerator stands for and then searches that
    // page for an object belonging to it. Reordering pages in the layout without changing the
    // enumerators, or the other way round, puts the object on another page and fails here.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.stack) + " " + c.holds);
        auto *stack = qobject_cast<QStackedWidget *>(named(ui, QString::fromLatin1(c.stack)));
        ASSERT_NE(stack, nullptr);
        // widget() returns null for an index outside the stack, so an enumerator beyond the last
        // page stops the test at the next line.
        QWidget *page = stack->widget(c.index);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->parentWidget(), stack);
        if (c.page) {
            EXPECT_EQ(page->objectName(), c.page);
        }
        // The search goes through all levels of the page, so the object may be moved into another
        // box or layout as long as it stays on this page.
        EXPECT_NE(page->findChild<QObject *>(QString::fromLatin1(c.holds)), nullptr);
    }
    // RepairFiles and, for the overlay, Recommendations are taken as the last indexes, so the
    // count must be exactly one more. Adding a page after either of them means changing the
    // enumerator used here too.
    EXPECT_EQ(qobject_cast<QStackedWidget *>(named(ui, QStringLiteral("tabview")))->count(),
              int(MainPage::RepairFiles) + 1);
    EXPECT_EQ(qobject_cast<QStackedWidget *>(named(ui, QStringLiteral("cleantabview")))->count(),
              int(OverlayPage::Recommendations) + 1);
}

TEST_F(LayoutTest, ImagesResolveUnderTheNamesTheProgramUses)
{
    // Some names carry an extension and some do not, such as "Mg" and "Junk Files_60x60". Both
    // forms have to resolve through imageExists and resourcePathOfImage, so the lookup may not
    // insist on a suffix.
    const QStringList names{"StatusItem.ico",
                            "check53.png",
                            "Animation.gif",
                            "Mg",
                            "Og",
                            "Rg",
                            "Eg",
                            "Junk Files_60x60",
                            "Trash Files_60x60.png",
                            "Program_60x60.png",
                            "PC History_90x90.png",
                            "Internet Issues_90x90.png",
                            "Scheduling-On.png",
                            "Scheduling-Off.png",
                            "Scanning.gif",
                            "Binary Cutter_60x60.png",
                            "Extension Issues_60x60.png"};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(ui::imageExists(name));
        // Read through QImageReader instead of a plain QImage so that a failure can say why. For
        // the animations this reads the first frame.
        QImageReader reader(ui::resourcePathOfImage(name));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        // Drawn for high-density screens: at least twice the smallest display size used. An icon file holds
        // its small sizes too.
        if (!name.endsWith(QLatin1String(".ico"))) {
            EXPECT_GE(image.width(), 48);
        }
    }
    QImageReader animation(ui::resourcePathOfImage(QStringLiteral("Animation.gif")));
    EXPECT_TRUE(animation.supportsAnimation());
    // Support for animation is a property of the format, which a GIF with one still frame may
    // report as well; the count shows that there really is more than one frame.
    EXPECT_GT(animation.imageCount(), 1);
    const QList<QSize> iconSizes =
        QIcon(ui::resourcePathOfImage(QStringLiteral("StatusItem.ico"))).availableSizes();
    EXPECT_GE(iconSizes.size(), 3);
    EXPECT_TRUE(iconSizes.contains(QSize(16, 16)) && iconSizes.contains(QSize(128, 128)));
}

TEST_F(LayoutTest, EveryImageTheLayoutRefersToExists)
{
    const QDir resources(QStringLiteral(TAVI_SOURCE_DIR "/app/resources"));
    const QStringList files = resources.entryList({"*.ui", "*.qss"}, QDir::Files);
    ASSERT_GE(files.size(), 7);
    // Captures what follows :/images/ up to the next <, double quote or closing bracket. That ends
    // the name both in a .ui element and in a style sheet's url(): "url(:/images/Mg)" gives "Mg".
    // Spaces are kept, since image names contain them.
    static const QRegularExpression reference(QStringLiteral(R"(:/images/([^<")]+))"));
    int references = 0;
    for (const QString &fileName : files) {
        QFile file(resources.filePath(fileName));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        for (auto it = reference.globalMatch(QString::fromUtf8(file.readAll())); it.hasNext(); ++references) {
            const QString name = it.next().captured(1);
            EXPECT_TRUE(ui::imageExists(name)) << fileName.toStdString() << ": " << name.toStdString();
        }
    }
    // If the pattern stopped matching, the loop would find nothing to complain about; this lower
    // bound makes that show.
    EXPECT_GT(references, 50);

    // Image views read back the name of the picture the layout gives them.
    int views = 0;
    for (QLabel *view : everyOf<QLabel>(ui)) {
        // Labels that only show text have no image name and are not counted as views.
        if (ui::imageName(view).isEmpty())
            continue;
        ++views;
        EXPECT_TRUE(ui::imageExists(ui::imageName(view))) << view->objectName().toStdString();
    }
    EXPECT_GT(views, 40);
    auto *onOff = qobject_cast<QAbstractButton *>(named(ui, QStringLiteral("onOfButton")));
    // The switch starts with its "off" picture. The name is read back from the button, so it has
    // to be set in a way that ui::imageName can recover.
    EXPECT_EQ(ui::imageName(onOff), "Scheduling-Off.png");
}

TEST_F(LayoutTest, ChoicesAndFirstTextsAreThoseTheProgramReads)
{
    auto *weekday = qobject_cast<QComboBox *>(named(ui, QStringLiteral("weeklyCB")));
    ASSERT_NE(weekday, nullptr);
    QStringList days;
    for (int i = 0; i < weekday->count(); ++i)
        days << weekday->itemText(i);
    // Compared as a whole list, so the number of days, their spelling and their order, with Sunday
    // at index 0, are all fixed.
    EXPECT_EQ(days,
              QStringList({"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}));

    auto *interval = qobject_cast<QComboBox *>(named(ui, QStringLiteral("cloudControlCB")));
    ASSERT_NE(interval, nullptr);
    QList<long long> minutes;
    // The numbers ui::integerValue reads from the items are compared, not the item texts. A
    // label's wording may change as long as the same numbers come out in the same order.
    for (int i = 0; i < interval->count(); ++i)
        minutes << ui::integerValue(interval->itemText(i));
    EXPECT_EQ(minutes, QList<long long>({5, 10, 15, 20, 25, 30, 60}));

    for (const char *field : {"BinaryCutterFilestf", "ExtensionIssuestf"})
        EXPECT_EQ(ui::text(qobject_cast<QWidget *>(named(ui, QString::fromLatin1(field)))), "0") << field;
    // The cancel path of a fix-issues run acts only while its label is not "Cancel".
    EXPECT_NE(ui::text(qobject_cast<QWidget *>(named(ui, QStringLiteral("canceldoTavicleantf")))), "Cancel");
    for (const char *field : {"canceljunkcleantf", "canceltrashcleantf", "cancelappjunkcleantf",
                              "cancelinternetcleantf", "cancelsystemhistorycleantf"})
        EXPECT_EQ(ui::text(qobject_cast<QWidget *>(named(ui, QString::fromLatin1(field)))), "Clean") << field;

    // The schedule actions clear the other buttons themselves, so none of them is auto-exclusive.
    for (const char *choice : {"startAutoIdleButton", "startAutoOnScheduleButton", "dailyButton",
                               "runOnceButton", "weeklyButton"}) {
        auto *button = qobject_cast<QAbstractButton *>(named(ui, QString::fromLatin1(choice)));
        ASSERT_NE(button, nullptr);
        // Auto-exclusive buttons would also work against such code: Qt ignores setChecked(false)
        // on the checked button of an exclusive group, so clearing it by hand would have no
        // effect.
        EXPECT_TRUE(button->isCheckable() && !button->autoExclusive()) << choice;
    }
    auto *onOff = qobject_cast<QAbstractButton *>(named(ui, QStringLiteral("onOfButton")));
    EXPECT_TRUE(onOff->isCheckable());
}

TEST_F(LayoutTest, TimePickersKeepTheDateTheProgramSets)
{
    // The schedule takes the difference between a picker's value and now, so a time-only picker must keep
    // the date part it is given.
    const QDateTime tomorrowAtNine(QDate::currentDate().addDays(1), QTime(9, 30));
    // The value set is 9:30 tomorrow. A day other than today matters: a picker that fell back to
    // the current date would otherwise go unnoticed.
    for (const char *picker :
         {"onScheduleDailyDatePicker", "runOnceDPForTime", "weeklyDatePickerForDate", "runOnceDPForDate"}) {
        auto *edit = qobject_cast<QDateTimeEdit *>(named(ui, QString::fromLatin1(picker)));
        ASSERT_NE(edit, nullptr);
        edit->setDateTime(tomorrowAtNine);
        // At 22:00 the value lies 11.5 hours ahead. Were the date part replaced by today's, the
        // same time would lie 12.5 hours in the past and the difference would be negative. A date
        // range that clamps the value fails here as well.
        EXPECT_EQ(edit->dateTime(), tomorrowAtNine) << picker;
    }
}

TEST_F(LayoutTest, WindowsAreOverlayAndQuietPopUps)
{
    QWidget *overlay = ui.overlayWindow();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->objectName(), "testView");
    EXPECT_EQ(overlay->parentWidget(), ui.mainWindow());
    EXPECT_TRUE(overlay->windowFlags().testFlag(Qt::FramelessWindowHint));
    // windowType() leaves out the hint flags, so this compares the kind of window alone; the
    // frameless hint is tested separately above.
    EXPECT_EQ(overlay->windowType(), Qt::Tool);
    EXPECT_EQ(ui.mainWindow()->objectName(), "window");
    EXPECT_GE(ui.mainWindow()->width(), 860);
    EXPECT_EQ(ui.statusMenu()->objectName(), "statusMenuForMainMenu");
    EXPECT_GE(ui.statusMenu()->actions().size(), 2);

    ASSERT_EQ(ui.popUps().size(), 4);
    for (QWidget *popUp : ui.popUps()) {
        SCOPED_TRACE(popUp->objectName().toStdString());
        EXPECT_EQ(popUp->windowType(), Qt::Tool);
        EXPECT_TRUE(popUp->windowFlags().testFlag(Qt::FramelessWindowHint));
        // Two settings work together: this flag keeps the window from taking the focus at all, and
        // WA_ShowWithoutActivating keeps show() from activating it. A pop-up may then appear while
        // the user is typing without taking the keyboard.
        EXPECT_TRUE(popUp->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        EXPECT_TRUE(popUp->testAttribute(Qt::WA_ShowWithoutActivating));
        // A naming rule of the layout: each pop-up holds a frame named after itself with "Box"
        // added, so a pop-up named "notice" would need a QFrame "noticeBox".
        EXPECT_NE(popUp->findChild<QFrame *>(popUp->objectName() + "Box"), nullptr);
        EXPECT_LE(popUp->width(), 420);
    }
}

TEST_F(LayoutTest, EveryControlAndTextFieldHasAnAccessibleName)
{
    QList<QWidget *> controls;
    for (auto *w : everyOf<QAbstractButton>(ui))
        controls << w;
    for (auto *w : everyOf<QComboBox>(ui))
        controls << w;
    for (auto *w : everyOf<QDateTimeEdit>(ui))
        controls << w;
    // Labels are held to this only if they are required outlets, since those are the ones the
    // program fills in; purely decorative labels are left out. Names that belong to other kinds of
    // object give a null cast and are passed over.
    for (const QString &name : requiredOutlets())
        if (auto *label = qobject_cast<QLabel *>(named(ui, name)))
            controls << label;
    ASSERT_GT(controls.size(), 150);
    for (QWidget *control : controls)
        EXPECT_FALSE(accessibleText(control).isEmpty()) << control->objectName().toStdString();
}

// --- With the controller ------------------------------------------------------------------------------

class WiringTest : public ::testing::Test
{
protected:
    // Built anew for each test, so the recorded launches and the count of terminate calls start
    // fresh and a test can compare them with fixed numbers.
    AppFixture fx;

    // Null when there is no such object or it is not a button. Tests that use the result directly
    // rely on the name being in the layout.
    QAbstractButton *button(const char *name) const
    {
        return qobject_cast<QAbstractButton *>(named(*fx.interface, QString::fromLatin1(name)));
    }
    // The current page's index in the named stack. The stack must exist, since the cast is used
    // without a test for null.
    int page(const char *stack) const
    {
        return qobject_cast<QStackedWidget *>(named(*fx.interface, QString::fromLatin1(stack)))
            ->currentIndex();
    }
};

TEST_F(WiringTest, EveryControlCallsAnAction)
{
    // State-only controls: the one-click selection and the browser items that no clean uses.
    const QStringList stateOnly{"setJunkCB",
                                "setInternetCB",
                                "setSysHistoryCB",
                                "setTrashCB",
                                "setAppJunkCB",
                                "setBinaryCB",
                                "setExtensionCB",
                                "formsAndPswdsCheckButton",
                                "sitePreferencesCheckButton",
                                "lastTabsCheckButton",
                                "siteIconsAndSignonsCheckButton",
                                "sessionsCheckButton",
                                "mainMenuButton"};
    // isSignalConnected takes a QMetaMethod, not a member pointer, hence the conversion. Only
    // clicked is asked about, so a button wired solely through toggled or pressed would be
    // reported.
    const QMetaMethod clicked = QMetaMethod::fromSignal(&QAbstractButton::clicked);
    int checked = 0;
    for (QAbstractButton *control : everyOf<QAbstractButton>(*fx.interface)) {
        const QString name = control->objectName();
        // Unnamed buttons and those with the qt_ prefix are parts Qt creates inside its own
        // widgets. Any other new button fails this test until it is wired or, if it only holds a
        // state, added to the list above.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || stateOnly.contains(name))
            continue;
        ++checked;
        // This shows that something is connected, not what; ReadmeTableIsTheWiring compares the
        // actions themselves.
        EXPECT_TRUE(SignalProbe::connected(control, clicked)) << name.toStdString();
    }
    EXPECT_GT(checked, 100);
    const QMetaMethod triggered = QMetaMethod::fromSignal(&QAction::triggered);
    for (QAction *item : fx.interface->statusMenu()->actions()) {
        if (!item->isSeparator()) {
            EXPECT_TRUE(SignalProbe::connected(item, triggered)) << item->text().toStdString();
        }
    }
}

// The control -> action table of the README says exactly what the controls are wired to.
TEST_F(WiringTest, ReadmeTableIsTheWiring)
{
    QFile readme(QStringLiteral(TAVI_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype start = text.indexOf(QStringLiteral("### Control → action"));
    ASSERT_GE(start, 0);
    // The section ends at the next line that starts with #, whatever its heading level. When there
    // is none, indexOf gives -1 and mid() takes the rest of the text.
    const qsizetype end = text.indexOf(QStringLiteral("\n#"), start + 1);
    const QStringList lines = text.mid(start, end < 0 ? -1 : end - start).split(QLatin1Char('\n'));

    static const QRegularExpression quoted(QStringLiteral("`([^`]+)`"));
    const auto quotedIn = [](const QString &cell) {
        QStringList found;
        for (auto it = quoted.globalMatch(cell); it.hasNext();)
            found << it.next().captured(1);
        return found;
    };
    std::map<QString, QSet<QString>> documented;
    int rows = 0;
    for (const QString &line : lines) {
        const QStringList cells = line.split(QLatin1Char('|'));
        // A table row starts and ends with a bar, so five columns split into seven parts with an
        // empty one at each end: "|a|b|c|`x`|`y`|" puts the controls in cells[4] and the actions
        // in cells[5]. A bar inside a cell would shift these positions.
        if (!line.startsWith(QLatin1Char('|')) || cells.size() < 7)
            continue;
        QStringList controls = quotedIn(cells[4]);
        // The shortcut's row names no control in backquotes, so without this it would be skipped
        // like the heading. It is filed under the name wiring::escapeShortcut() returns, so that
        // it can be matched with the wiring table.
        if (cells[4].trimmed() == QLatin1String("(shortcut)"))
            controls = {wiring::escapeShortcut()};
        const QStringList actions = quotedIn(cells[5]);
        if (controls.isEmpty())
            continue; // the heading and its rule
        ++rows;
        SCOPED_TRACE(line.toStdString());
        // Equal numbers are paired by position: controls a, b with actions x, y mean a → x and b →
        // y. Otherwise a single control owns all the actions in the row. Two controls sharing one
        // action must therefore repeat it, or the assertion below ends the test.
        if (controls.size() == actions.size()) {
            for (int i = 0; i < controls.size(); ++i)
                documented[controls[i]] << actions[i];
        } else {
            ASSERT_EQ(controls.size(), 1) << "each control needs its action";
            for (const QString &action : actions)
                documented[controls.first()] << action;
        }
    }
    EXPECT_GT(rows, 130);

    std::map<QString, QSet<QString>> wired;
    // Several wires of one control are merged into one set, as are several README rows, so neither
    // the order nor the grouping of entries matters in the comparison.
    for (const wiring::Wire &wire : wiring::table(*fx.interface))
        for (const QString &action : wire.actions)
            wired[wire.control] << action;
    // One line per control, with its actions sorted because a QSet has no fixed order: the set {y,
    // x} of control c becomes "c -> x, y". Since whole lines are compared, a control with one
    // differing action is reported twice, once from each side.
    const auto describe = [](const std::map<QString, QSet<QString>> &table) {
        QStringList out;
        for (const auto &[control, actions] : table) {
            QStringList sorted(actions.begin(), actions.end());
            sorted.sort();
            out << control + QStringLiteral(" -> ") + sorted.join(QStringLiteral(", "));
        }
        return out;
    };
    const QStringList inReadme = describe(documented);
    const QStringList inWiring = describe(wired);
    for (const QString &entry : inReadme)
        EXPECT_TRUE(inWiring.contains(entry)) << "the README says " << entry.toStdString();
    for (const QString &entry : inWiring)
        EXPECT_TRUE(inReadme.contains(entry)) << "wired, not in the README: " << entry.toStdString();
}

TEST_F(WiringTest, NavigationControlsSelectTheirPages)
{
    // The order counts. Each entry selects a page other than the one its stack was left on by the
    // entry before, so a dead control cannot pass by accident. The last entry needs the all-tools
    // overlay opened just before it, and navHomeButton earlier, to show that it both changes the
    // page and closes the overlay.
    const struct
    {
        const char *control;
        const char *stack;
        int index;
    } cases[] = {
        {"navManageButton", "tabview", int(MainPage::Manage)},
        {"navOptimizeButton", "tabview", int(MainPage::Optimize)},
        {"navRecoverButton", "tabview", int(MainPage::Recover)},
        {"navEnhanceButton", "tabview", int(MainPage::Enhance)},
        {"manageDataWipeButton", "tabview", int(MainPage::DataWipe)},
        {"manageFileManagerButton", "tabview", int(MainPage::FileManager)},
        {"recoverRepairFilesButton", "tabview", int(MainPage::RepairFiles)},
        {"navHomeButton", "tabview", int(MainPage::Home)},
        {"settingsButton", "cleantabview", int(OverlayPage::Settings)},
        {"allToolsButton", "cleantabview", int(OverlayPage::AllTools)},
        {"allToolsEnhanceButton", "tabview", int(MainPage::Enhance)},
    };
    fx.interface->mainWindow()->show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.control);
        QAbstractButton *control = button(c.control);
        ASSERT_NE(control, nullptr);
        control->click();
        EXPECT_EQ(page(c.stack), c.index);
    }
    // The link back from the all-tools page closed the overlay; Settings opens it again and Close shuts it.
    EXPECT_FALSE(fx.interface->overlayWindow()->isVisible());
    button("settingsButton")->click();
    EXPECT_TRUE(fx.interface->overlayWindow()->isVisible());
    button("overlayCloseButton")->click();
    EXPECT_FALSE(fx.interface->overlayWindow()->isVisible());
}

// Data Wipe is reached from Manage and from Enhance; its back link names and returns to the page it came
// from.
TEST_F(WiringTest, TheDataWipeBackLinkReturnsWhereItCameFrom)
{
    // Manage comes a second time after Enhance, so a link that kept the first origin fails at the
    // second case and one that stuck to Enhance fails at the third.
    const struct
    {
        const char *area;
        const char *tile;
        const char *back;
        MainPage page;
    } cases[] = {
        {"navManageButton", "manageDataWipeButton", "Manage", MainPage::Manage},
        {"navEnhanceButton", "enhanceDataWipeButton", "Enhance", MainPage::Enhance},
        {"navManageButton", "manageDataWipeButton", "Manage", MainPage::Manage},
    };
    fx.interface->mainWindow()->show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tile);
        // The area is opened first because the origin is the page showing when the tile is
        // clicked.
        button(c.area)->click();
        button(c.tile)->click();
        ASSERT_EQ(page("tabview"), int(MainPage::DataWipe));
        QAbstractButton *back = button("dataWipeBackButton");
        EXPECT_EQ(back->text(), c.back);
        EXPECT_EQ(back->accessibleName(), QStringLiteral("Back to ") + c.back);
        back->click();
        EXPECT_EQ(page("tabview"), int(c.page));
    }
}

TEST_F(WiringTest, ToolButtonsLaunchTheirTools)
{
    const struct
    {
        const char *control;
        const char *bundle;
    } cases[] = {
        {"manageFolderManagerButton", "Kalu Folder Desk.app"},
        {"manageRemoveDuplicatesButton", "Kalu Twin Finder.app"},
        {"manageZipButton", "Kalu Packer.app"},
        {"optimizeMemoryOptimizerButton", "Kalu RAM Booster.app"},
        {"optimizePowerManagerButton", "Kalu Energy Panel.app"},
        {"optimizeSystemStatisticsButton", "Kalu Mac Facts.app"},
        {"recoverRecoverFilesButton", "Kalu Undelete.app"},
        {"enhancePrivacyCleanerButton", "Kalu Trace Wiper.app"},
        {"enhanceFileProtectorButton", "Kalu Vault Lock.app"},
        {"enhanceFileEraserButton", "Kalu Shredder.app"},
        {"allToolsZipButton", "Kalu Packer.app"},
        {"optimizeMemoryButton", "Kalu RAM Booster2.app"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.control);
        // The list grows across the cases, so each click is measured against the size before it:
        // exactly one launch must be added, neither none nor two.
        const qsizetype before = fx.workspace.launches.size();
        button(c.control)->click();
        ASSERT_EQ(fx.workspace.launches.size(), before + 1);
        // The slash makes the bundle name the whole last part of the path; a longer name that
        // merely ends the same way does not match. This also keeps the two memory tools apart,
        // "Kalu RAM Booster.app" and "Kalu RAM Booster2.app".
        EXPECT_TRUE(fx.workspace.launches.last().bundlePath.endsWith(QLatin1String("/") + c.bundle))
            << fx.workspace.launches.last().bundlePath.toStdString();
    }
}

TEST_F(WiringTest, StatusMenuQuits)
{
    QAction *quit = nullptr;
    // Found by object name, so the item's visible text may change freely.
    for (QAction *item : fx.interface->statusMenu()->actions())
        if (item->objectName() == QLatin1String("actionQuit"))
            quit = item;
    ASSERT_NE(quit, nullptr);
    quit->trigger();
    // The fixture counts the request to terminate, so the test process carries on and can see that
    // it was made exactly once.
    EXPECT_EQ(fx.terminateCalls, 1);
}

// --- Charts -------------------------------------------------------------------------------------------

TEST(PieChartTest, GeometryOfA104By64View)
{
    // The view less 2 on every side leaves 100 by 60. The discs are 100 by 50 and the top one lies
    // 10 higher, with y growing upwards. The centre is that of the top disc: 2 + 50 = 52 and 12 +
    // 25 = 37. The hub is a fifth of the disc, 20 by 10 around that centre, and its floor again
    // lies 10 lower.
    const pie::Geometry g = pie::geometry(QRectF(0, 0, 104, 64));
    EXPECT_EQ(g.bottom, QRectF(2, 2, 100, 50));
    EXPECT_EQ(g.top, QRectF(2, 12, 100, 50));
    EXPECT_EQ(g.center, QPointF(52, 37));
    EXPECT_EQ(g.hub, QRectF(42, 32, 20, 10));
    EXPECT_EQ(g.hubFloor, QRectF(42, 22, 20, 10));
}

TEST(PieChartTest, WedgeCoversTheFractionFromNineOClock)
{
    const pie::Geometry g = pie::geometry(QRectF(0, 0, 204, 124));
    // The wedge runs from the left through the bottom to the right and then over the top. A
    // quarter covers the lower left, a half adds the lower right, and only more than a half
    // reaches above the centre. For the full disc the outside point lies beyond its right edge.
    // Zero and negative fractions give an empty path.
    const struct
    {
        float fraction;
        bool empty;
        QPointF inside;  // a point of the face (y grows upwards) the wedge covers
        QPointF outside; // one it leaves blue
    } cases[] = {
        {0.0f, true, {}, {}},
        {-0.5f, true, {}, {}},
        {0.25f, false, {g.center.x() - 30, g.center.y() - 15}, {g.center.x() + 30, g.center.y() - 15}},
        {0.5f, false, {g.center.x() + 30, g.center.y() - 15}, {g.center.x(), g.center.y() + 15}},
        {1.0f, false, {g.center.x(), g.center.y() + 15}, {g.top.right() + 5, g.center.y()}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fraction);
        const QPainterPath wedge = pie::wedge(g, c.fraction);
        EXPECT_EQ(wedge.isEmpty(), c.empty);
        // An empty wedge has no points to try; the two in these cases are only default values.
        if (c.empty)
            continue;
        EXPECT_TRUE(wedge.contains(c.inside));
        EXPECT_FALSE(wedge.contains(c.outside));
    }
    // Nine o'clock is the angle -π, and a quarter turn adds π/2, which ends at -π/2, straight down
    // when y grows upwards.
    EXPECT_NEAR(pie::wedgeEndAngle(0.25f), -1.5707963, 1e-6);
}

TEST(PieChartTest, SetFractionKeepsTheValueAndDrawsGreenOnlyForAValue)
{
    PieChartForDriveUtilization chart;
    chart.resize(204, 124);
    EXPECT_EQ(chart.fraction(), 0.0f);
    const auto greenPixels = [&chart] {
        const QImage image = chart.grab().toImage();
        int green = 0;
        // Only pixels of exactly pure green count, so blended pixels along the edges are left out.
        // The comparison's bool adds 1 or 0.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                green += image.pixelColor(x, y) == QColor(0, 255, 0);
        return green;
    };
    EXPECT_EQ(greenPixels(), 0);
    chart.setFraction(0.5f);
    EXPECT_EQ(chart.fraction(), 0.5f);
    const int half = greenPixels();
    chart.setFraction(1.0f);
    const int whole = greenPixels();
    // Rules out a ratio taken from a handful of stray pixels; with no green at all the division
    // below would not give a meaningful number.
    EXPECT_GT(half, 1000);
    // Twice the fraction should paint about twice the area, so any ratio from 1.7 to 2.3 is
    // accepted.
    EXPECT_NEAR(double(whole) / half, 2.0, 0.3); // the hub covers part of both
}

} // namespace
