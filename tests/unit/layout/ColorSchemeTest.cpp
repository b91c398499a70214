// SPDX-License-Identifier: GPL-3.0-or-later
// The window in the desktop's light and dark schemes, measured on the rendered windows: every text reads on
// the ground it is drawn on, whatever palette the desktop gives the application, and the scheme follows
// the desktop while the program runs.
#include "widgets/CleanProgressView.h"
#include "window/ColorSchemeWatcher.h"
#include "window/Interface.h"
#include "widgets/PieChart.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"
#include "support/AppFixture.h"
#include "support/FakeEngine.h"
#include "support/FakePortal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QHash>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMovie>
#include <QProgressBar>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleFactory>

#include <memory>

#include <gtest/gtest.h>

using theme::Scheme;

namespace {

// The colour that covers most of a rectangle of the picture: the ground the widget's text sits on.
QColor groundOf(const QImage &image, const QRect &rect)
{
    QHash<QRgb, int> counts;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb most = 0;
    int best = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > best)
            best = it.value(), most = it.key();
    return QColor(most);
}

// Every enabled text of the window shown now whose colour (as its palette, styled, gives it) reads at less
// than 4.5:1 on the ground rendered under it.
QStringList unreadable(QWidget *window, const QString &state, int *checked)
{
    const QImage image = window->grab().toImage();
    QStringList found;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        QString text;
        if (auto *label = qobject_cast<QLabel *>(w); label && label->textFormat() != Qt::RichText)
            text = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            text = button->text();
        if (text.trimmed().isEmpty() || !w->isVisible() || !w->isEnabled() || w->visibleRegion().isEmpty())
            continue;
        w->ensurePolished();
        const QColor ink = w->palette().color(w->foregroundRole());
        const QRect rect(w->mapTo(window, QPoint(0, 0)), w->size());
        const QColor ground = groundOf(image, rect);
        const double ratio = theme::contrast(ink, ground);
        ++*checked;
        if (ratio < 4.5)
            found << QStringLiteral("%1: %2 \"%3\" %4 on %5 (%6)")
                         .arg(state, w->objectName(), text.left(30), ink.name(), ground.name())
                         .arg(ratio, 0, 'f', 2);
    }
    return found;
}

// What a dark desktop theme gives an application, and the light one of Qt's own style.
QPalette desktopPalette(Scheme scheme)
{
    if (scheme == Scheme::Light) {
        static const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        return fusion->standardPalette();
    }
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, Qt::white);
    return p;
}

class ColorSchemeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A later launch whose scan found something in some categories and nothing in others, so the
        // pages show issue red, clean green and every status text.
        platform::Dictionary scan;
        for (const auto &[key, value] : {std::pair{"Junk Files", "12.50 MB"},
                                         {"Junk Files Count", "40"},
                                         {"Trash Files Count", "3"},
                                         {"Internet Issues Count", "0"},
                                         {"System History Count", "2"},
                                         {"RecApps Count", "2"},
                                         {"RecDocs Count", "0"},
                                         {"Application Junks Count", "0"}})
            scan.set(QString::fromLatin1(key), QString::fromLatin1(value));
        platform::Dictionary stored = scan;
        stored.set("junkFilesCheck", "YES");
        stored.set("TrashFilesCheck", "YES");
        fx.writeStore(stored);
        fx.workspace.running << QStringLiteral("Kalu-Software.KaluSweepAgent");
        engine.answer(QStringLiteral("Scan Notification"),
                      {{QStringLiteral("All Scan Completed Notification"), QStringLiteral("AllScanCompleted"),
                        1.0, scan}});
        fx.launch();
        fx.app->scanIssues();
        fx.advance(20);
        fx.interface->mainWindow()->resize(900, 620);
    }
    void TearDown() override
    {
        QApplication::setPalette(desktopPalette(Scheme::Light));
        fx.interface->setScheme(Scheme::Light);
    }

    // Walks every page of both windows, every settings tab and every pop-up.
    QStringList everyUnreadableText(int *checked)
    {
        QStringList found;
        QMainWindow *main = fx.interface->mainWindow();
        main->show();
        auto *pages = findNamed<QStackedWidget>(*fx.interface, "tabview");
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            found << unreadable(main, QStringLiteral("main page %1").arg(i), checked);
        }
        QWidget *overlay = fx.interface->overlayWindow();
        overlay->show();
        auto *details = findNamed<QStackedWidget>(*fx.interface, "cleantabview");
        auto *tabs = findNamed<QStackedWidget>(*fx.interface, "settingsTabView");
        for (int i = 0; i < details->count(); ++i) {
            details->setCurrentIndex(i);
            if (i != int(OverlayPage::Settings)) {
                found << unreadable(overlay, QStringLiteral("overlay page %1").arg(i), checked);
                continue;
            }
            for (int t = 0; t < tabs->count(); ++t) {
                tabs->setCurrentIndex(t);
                found << unreadable(overlay, QStringLiteral("settings tab %1").arg(t), checked);
            }
        }
        overlay->hide();
        for (QWidget *popUp : fx.interface->popUps()) {
            popUp->show();
            found << unreadable(popUp, popUp->objectName(), checked);
            popUp->hide();
        }
        return found;
    }

    AppFixture fx;
    FakeEngine engine{fx.bus, fx.scheduler};
};

} // namespace

TEST_F(ColorSchemeTest, EveryTextReadsOnItsGroundWhateverTheDesktopsPalette)
{
    for (const Scheme desktop : {Scheme::Light, Scheme::Dark}) {
        QApplication::setPalette(desktopPalette(desktop));
        for (const Scheme shown : {Scheme::Light, Scheme::Dark}) {
            SCOPED_TRACE(
                QStringLiteral("desktop %1, shown %2")
                    .arg(desktop == Scheme::Dark ? "dark" : "light", shown == Scheme::Dark ? "dark" : "light")
                    .toStdString());
            fx.interface->setScheme(shown);
            int checked = 0;
            const QStringList found = everyUnreadableText(&checked);
            EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
            EXPECT_GT(checked, 250); // every page's texts, not a few
        }
    }
}

TEST_F(ColorSchemeTest, TheDarkSchemeDarkensEveryWindowAndLightensTheFigures)
{
    QMainWindow *main = fx.interface->mainWindow();
    main->show();
    ui::selectPage(findNamed<QStackedWidget>(*fx.interface, "tabview"), MainPage::Home);
    const auto groundOfWidget = [](const char *name, const Interface &ui) {
        QWidget *w = findNamed(ui, name);
        return groundOf(w->window()->grab().toImage(), QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()));
    };
    QLabel *junk = fx.app->JunkFilestf;
    ASSERT_EQ(ui::textColor(junk), ui::issueRed());
    const struct
    {
        Scheme scheme;
        bool darkGround;
        QColor found, nothing; // as shown: issue red for what was found, clean green for nothing
    } cases[] = {
        {Scheme::Light, false, ui::issueRed(), ui::cleanGreen()},
        {Scheme::Dark, true, QColor(0xff, 0x7b, 0x72), QColor(0x4a, 0xc2, 0x6b)},
        {Scheme::Light, false, ui::issueRed(), ui::cleanGreen()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scheme == Scheme::Dark ? "dark" : "light");
        fx.interface->setScheme(c.scheme);
        for (const char *name : {"MBox", "junkRow", "centralWidget"})
            EXPECT_EQ(theme::luminance(groundOfWidget(name, *fx.interface)) < 0.05, c.darkGround) << name;
        for (QWidget *window :
             {static_cast<QWidget *>(fx.interface->statusMenu()), fx.interface->popUps().first()})
            EXPECT_EQ(theme::luminance(groundOf(window->grab().toImage(), window->rect())) < 0.05,
                      c.darkGround);
        // The program's colours read back as set, and are shown as the scheme shows them.
        EXPECT_EQ(ui::textColor(junk), ui::issueRed());
        EXPECT_EQ(junk->palette().color(QPalette::WindowText).rgb(), c.found.rgb());
        EXPECT_EQ(fx.app->InternetIssuestf->palette().color(QPalette::WindowText).rgb(), c.nothing.rgb());
    }
}

TEST_F(ColorSchemeTest, MarksImagesAndChartsFollowTheScheme)
{
    // A skip mark set before the change shows the new scheme's blue; the program's own text keeps blue.
    fx.app->setChangesBeforeJunkClean();
    ASSERT_EQ(ui::text(fx.app->skipJunkFilestf), fx.app->session.attrString);
    fx.interface->setScheme(Scheme::Dark);
    EXPECT_TRUE(fx.app->session.attrString.contains(QLatin1String("#8ab4ff")));
    EXPECT_EQ(ui::text(fx.app->skipJunkFilestf), fx.app->session.attrString);

    // The spinner drawn on white has a dark twin under the same name.
    ui::setImage(fx.app->junkCleanImageView, QStringLiteral("Animation.gif"));
    EXPECT_EQ(ui::resourcePathOfImage(QStringLiteral("Animation.gif")),
              QStringLiteral(":/images/dark/Animation.gif"));
    const QImage darkFrame = fx.app->junkCleanImageView->movie()->currentImage();
    EXPECT_LT(theme::luminance(darkFrame.pixelColor(1, 1)), 0.05);
    fx.interface->setScheme(Scheme::Light);
    EXPECT_EQ(ui::imageName(fx.app->junkCleanImageView), QStringLiteral("Animation.gif"));
    EXPECT_GT(theme::luminance(fx.app->junkCleanImageView->movie()->currentImage().pixelColor(1, 1)), 0.9);
    EXPECT_TRUE(fx.app->session.attrString.contains(QLatin1String("#0000ff")));

    // The memory chart's outline, the first thing drawn below the card's ground at the top of the chart:
    // darker than a light card, lighter than a dark one.
    fx.app->systemMemory(nullptr);
    for (const Scheme scheme : {Scheme::Light, Scheme::Dark}) {
        fx.interface->setScheme(scheme);
        QWidget *overlay = fx.interface->overlayWindow();
        const QImage image = overlay->grab().toImage();
        const QPoint top = fx.app->piechart->mapTo(overlay, QPoint(fx.app->piechart->width() / 2, 0));
        const QColor ground = image.pixelColor(top);
        QColor edge = ground;
        for (int y = top.y(); y < top.y() + fx.app->piechart->height() && edge == ground; ++y)
            edge = image.pixelColor(top.x(), y);
        if (scheme == Scheme::Light)
            EXPECT_LT(theme::luminance(edge), theme::luminance(ground));
        else
            EXPECT_GT(theme::luminance(edge), theme::luminance(ground) + 0.1);
    }
}

TEST_F(ColorSchemeTest, ACleansProgressReadsInBothSchemes)
{
    fx.app->cleanJunkFiles(nullptr);
    fx.app->performJunkFilesClean(nullptr);
    QVariantMap info = contract::fixedUserInfo();
    info.insert("request", "Junk Clean Notification");
    info.insert("item", "junk");
    info.insert("done", "10");
    fx.bus.post("Clean Progress Notification", "CleanProgress", info, true);
    fx.scheduler.runPending();
    auto *view = findNamed<CleanProgressView>(*fx.interface, "junkCleanProgressView");
    ASSERT_TRUE(view->isVisible());
    for (const Scheme scheme : {Scheme::Light, Scheme::Dark}) {
        fx.interface->setScheme(scheme);
        QWidget *overlay = fx.interface->overlayWindow();
        int checked = 0;
        const QStringList found = unreadable(overlay, QStringLiteral("progress"), &checked);
        EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
        // The unfilled part of the bar stands out from the card in both, and is dark in the dark one.
        QProgressBar *bar = view->bar();
        const QImage image = overlay->grab().toImage();
        const QColor track =
            image.pixelColor(bar->mapTo(overlay, QPoint(bar->width() - 3, bar->height() / 2)));
        const QColor card = image.pixelColor(bar->mapTo(overlay, QPoint(bar->width() - 3, -6)));
        EXPECT_NE(track, card);
        EXPECT_EQ(theme::luminance(track) < 0.1, scheme == Scheme::Dark);
    }
}

TEST_F(ColorSchemeTest, TheStyleSheetNamesOnlyColoursTheSchemesHave)
{
    for (const Scheme scheme : {Scheme::Light, Scheme::Dark}) {
        const QString sheet = theme::styleSheet(scheme);
        EXPECT_FALSE(sheet.isEmpty());
        EXPECT_FALSE(sheet.contains(QLatin1Char('@')))
            << sheet.mid(sheet.indexOf(QLatin1Char('@')), 30).toStdString();
    }
}

TEST(ColorSchemeWatcher, FollowsThePortalWhereItStatesAPreferenceAndElseThePalette)
{
    const auto pump = [](const std::function<bool()> &done) {
        QDeadlineTimer deadline(3000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    };
    const QPalette before = QApplication::palette();
    const QString name =
        QStringLiteral("com.KaluTAVI.Test.Portal.scheme.p%1").arg(QCoreApplication::applicationPid());
    FakePortal portal(name);
    platform::AppearancePortal appearance(name);
    ColorSchemeWatcher watcher(&appearance);
    QList<Scheme> told;
    QObject::connect(&watcher, &ColorSchemeWatcher::changed, [&told](Scheme s) { told << s; });
    ASSERT_TRUE(pump([&] { return portal.reads == 1; }));
    EXPECT_EQ(watcher.scheme(), Scheme::Light);

    QApplication::setPalette(desktopPalette(Scheme::Dark)); // the platform theme turns dark
    EXPECT_EQ(watcher.scheme(), Scheme::Dark);
    portal.change("org.freedesktop.appearance", "color-scheme", 2u); // the desktop asks for light
    ASSERT_TRUE(pump([&] { return watcher.scheme() == Scheme::Light; }));
    portal.change("org.freedesktop.appearance", "color-scheme", 0u); // no preference: the palette again
    ASSERT_TRUE(pump([&] { return watcher.scheme() == Scheme::Dark; }));
    QApplication::setPalette(before);
    EXPECT_EQ(told, (QList<Scheme>{Scheme::Dark, Scheme::Light, Scheme::Dark, Scheme::Light}));
}
