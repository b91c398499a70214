// SPDX-License-Identifier: GPL-3.0-or-later
// The window in another language, measured on the rendered windows: the pseudo-translation the build makes
// (every text accented and a third longer) reaches every text, and at the window's minimum size no text is
// cut or drawn over another. The desktop's language is the one loaded at start.
#include "widgets/ElidedLabel.h"
#include "window/Interface.h"
#include "window/Translations.h"
#include "widgets/Widgets.h"
#include "support/AppFixture.h"
#include "support/FakeEngine.h"
#include "support/TempHome.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kPseudo = QStringLiteral(TAVI_BINARY_DIR "/translations/kalu-tavi_pseudo.qm");
const QString kBundled = QStringLiteral(TAVI_SUITE_DIR "/Kalu TAVI.app/Contents/Resources/translations");

// The translators `install` left on the application, removed again.
void removeInstalled()
{
    for (QTranslator *t :
         QCoreApplication::instance()->findChildren<QTranslator *>(Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}

QString shownText(const QWidget *w)
{
    if (const auto *label = qobject_cast<const QLabel *>(w))
        return label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text())
                   ? QString(label->text()).remove(QRegularExpression(QStringLiteral("<[^>]*>")))
                   : label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        return QString(button->text()).remove(QLatin1Char('&'));
    return {};
}

bool insideScrolledArea(const QWidget *w)
{
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea *>(p))
            return true;
    return false;
}

// The faults of one state of a window: texts that never went through the translation system (words not
// bracketed by the pseudo-translation), texts cut by their widget or by the window's edge, and texts drawn
// over one another.
QStringList faults(QWidget *window, const QString &state)
{
    window->grab(); // lays out and polishes what is shown, as painting does
    QStringList found;
    QList<std::pair<const QWidget *, QRect>> drawn;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // A date or a time is written by the locale, not translated: it only has to fit.
        if (auto *edit = qobject_cast<QAbstractSpinBox *>(w); edit && edit->isVisibleTo(window)) {
            const QLineEdit *field = edit->findChild<QLineEdit *>();
            const int needed = field->fontMetrics().horizontalAdvance(edit->text());
            if (field->contentsRect().width() < needed)
                found << QStringLiteral("%1: %2 \"%3\" is cut (%4 of %5 px)")
                             .arg(state, w->objectName(), edit->text())
                             .arg(field->contentsRect().width())
                             .arg(needed);
        }
        const QString text = shownText(w).trimmed();
        if (text.isEmpty() || !w->isVisibleTo(window) || w->visibleRegion().isEmpty())
            continue;
        const QString where = QStringLiteral("%1: %2 \"%3\"").arg(state, w->objectName(), text.left(40));
        // Figures are shown as they are, and so is the program's name; every word is the program's.
        static const QRegularExpression word(QStringLiteral(R"([A-Za-z]{2,})"));
        if (!text.contains(QLatin1Char('[')) && word.match(text).hasMatch() &&
            text != QLatin1String("Kalu TAVI"))
            found << where + QStringLiteral(" is not translated");

        const QRect rect(w->mapTo(window, QPoint(0, 0)), w->size());
        const auto *label = qobject_cast<const QLabel *>(w);
        const QFontMetrics metrics(w->font());
        if (label && label->wordWrap()) {
            if (label->height() < label->heightForWidth(label->width()))
                found << where + QStringLiteral(" is cut below");
        } else if (!qobject_cast<const ElidedLabel *>(w) && !text.contains(QLatin1Char('\n'))) {
            // A button's text also leaves room for its padding, about a character.
            const int room = w->contentsRect().width() - (label ? 2 * label->margin() + label->indent() : 0);
            const int needed = metrics.horizontalAdvance(text) + (label ? 0 : metrics.averageCharWidth());
            if (needed > room + 1)
                found << where + QStringLiteral(" is cut (%1 of %2 px)").arg(room).arg(needed);
        }
        if (!insideScrolledArea(w)) {
            if (!window->rect().contains(rect))
                found << where + QStringLiteral(" reaches past the window's edge");
            else if (w->parentWidget() != window && !w->parentWidget()->rect().contains(w->geometry()))
                found << where + QStringLiteral(" reaches past its box");
        }
        for (const auto &[other, otherRect] : drawn)
            if (!other->isAncestorOf(w) && !w->isAncestorOf(other) && otherRect.intersects(rect) &&
                insideScrolledArea(w) == insideScrolledArea(other))
                found << where + QStringLiteral(" overlaps %1").arg(other->objectName());
        drawn.append({w, rect});
    }
    return found;
}

// Installed before the windows are made, as the program does, and removed after them.
struct PseudoLanguage
{
    PseudoLanguage()
    {
        loaded = translator.load(kPseudo);
        QCoreApplication::installTranslator(&translator);
    }
    ~PseudoLanguage() { QCoreApplication::removeTranslator(&translator); }
    QTranslator translator;
    bool loaded = false;
};

class TranslationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pseudo.loaded) << kPseudo.toStdString();
        // A later launch whose scan found something in some categories and nothing in others: every
        // status text shows.
        platform::Dictionary scan;
        for (const auto &[key, value] : {std::pair{"Junk Files", "12.50 MB"},
                                         {"Junk Files Count", "40"},
                                         {"Trash Files Count", "3242"},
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
    }
    PseudoLanguage pseudo;
    AppFixture fx;
    FakeEngine engine{fx.bus, fx.scheduler};
};

} // namespace

TEST_F(TranslationTest, EveryPageFitsThePseudoTranslationAtTheMinimumSize)
{
    QStringList found;
    QMainWindow *main = fx.interface->mainWindow();
    main->show();
    main->resize(main->minimumSize());
    auto *pages = findNamed<QStackedWidget>(*fx.interface, "tabview");
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        found << faults(main, QStringLiteral("main page %1").arg(i));
    }
    QWidget *overlay = fx.interface->overlayWindow();
    overlay->show();
    overlay->resize(overlay->minimumSize());
    auto *details = findNamed<QStackedWidget>(*fx.interface, "cleantabview");
    auto *tabs = findNamed<QStackedWidget>(*fx.interface, "settingsTabView");
    for (int i = 0; i < details->count(); ++i) {
        details->setCurrentIndex(i);
        if (i != int(OverlayPage::Settings)) {
            found << faults(overlay, QStringLiteral("overlay page %1").arg(i));
            continue;
        }
        for (int t = 0; t < tabs->count(); ++t) {
            tabs->setCurrentIndex(t);
            found << faults(overlay, QStringLiteral("settings tab %1").arg(t));
        }
        // The automatic maintenance switched on, with each kind of schedule.
        fx.app->autoMaintenanceSettings(nullptr);
        fx.app->showAutoMaintenanceSwitch(true);
        fx.app->onScheduleMaintenance(nullptr);
        for (void (AppDelegate::*kind)(QObject *) :
             {&AppDelegate::setOnScheduleDaily, &AppDelegate::setOnScheduleRunOnce,
              &AppDelegate::setOnScheduleWeekly}) {
            (fx.app.get()->*kind)(nullptr);
            found << faults(overlay,
                            QStringLiteral("schedule %1").arg(fx.app->onScheduleTabView->currentIndex()));
        }
    }
    overlay->hide();
    for (QWidget *popUp : fx.interface->popUps()) {
        popUp->show();
        popUp->adjustSize();
        found << faults(popUp, popUp->objectName());
        popUp->hide();
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

// At the minimum size the home page shows every row whole, with the line of what a clean freed too.
TEST_F(TranslationTest, TheHomeListShowsEveryRowWithTheFreedLine)
{
    QMainWindow *main = fx.interface->mainWindow();
    main->show();
    main->resize(main->minimumSize());
    ui::selectPage(findNamed<QStackedWidget>(*fx.interface, "tabview"), MainPage::Home);
    auto *freed = findNamed<QLabel>(*fx.interface, "homeFreedLabel");
    for (const bool afterClean : {false, true}) {
        SCOPED_TRACE(afterClean ? "after a clean" : "before a clean");
        freed->setText(afterClean
                           ? QCoreApplication::translate("AppDelegate", "Freed %1, %2 item(s)", nullptr, 2)
                                 .arg(QStringLiteral("163.80 MB"), QStringLiteral("3,242"))
                           : QString());
        freed->setVisible(afterClean);
        main->grab();
        main->grab();
        auto *list = findNamed<QAbstractScrollArea>(*fx.interface, "sv");
        EXPECT_FALSE(list->verticalScrollBar()->isVisible());
        for (const char *row : {"JunkFilestf", "ExtensionIssuestf"}) {
            QWidget *card = findNamed(*fx.interface, row)->parentWidget();
            const QRect shown(card->mapTo(list->viewport(), QPoint(0, 0)), card->size());
            EXPECT_TRUE(list->viewport()->rect().contains(shown)) << row;
        }
    }
}

// The desktop's language is loaded over the English plural forms; a language without a translation keeps
// the English texts.
TEST(Translations, TheDesktopsLanguageIsLoadedAtStart)
{
    TempHome home;
    const QString folder = home.root() + QStringLiteral("/translations");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(kBundled + QStringLiteral("/kalu-tavi_en.qm"),
                            folder + QStringLiteral("/kalu-tavi_en.qm")));
    ASSERT_TRUE(QFile::copy(kPseudo, folder + QStringLiteral("/kalu-tavi_de.qm")));
    const auto shown = [] {
        return QCoreApplication::translate("AppDelegate", "%1 file(s)", nullptr, 2).arg(2);
    };

    const struct
    {
        QLocale locale;
        QStringList installed;
        bool pseudo;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Austria),
         {QStringLiteral("kalu-tavi_en.qm"), QStringLiteral("kalu-tavi_de.qm")},
         true},
        {QLocale(QLocale::French), {QStringLiteral("kalu-tavi_en.qm")}, false},
        {QLocale(QLocale::English), {QStringLiteral("kalu-tavi_en.qm")}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        removeInstalled();
        EXPECT_EQ(translations::install(c.locale, folder), c.installed);
        if (c.pseudo)
            EXPECT_TRUE(shown().startsWith(QLatin1Char('['))) << shown().toStdString();
        else
            EXPECT_EQ(shown(), QStringLiteral("2 files"));
    }
    removeInstalled();
    EXPECT_TRUE(
        translations::install(QLocale(QLocale::German), home.root() + QStringLiteral("/none")).isEmpty());
}
