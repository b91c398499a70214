// SPDX-License-Identifier: GPL-3.0-or-later
// The windows' images: every file named with the format it holds, and each image decoded when its label is
// first shown or drawn, looking as the forms gave it. Also run at twice the scale (CMakeLists.txt).
#include "widgets/Widgets.h"
#include "window/Interface.h"
#include "window/Pages.h"

#include "support/TempHome.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMainWindow>
#include <QMovie>
#include <QPixmap>
#include <QSet>
#include <QStackedWidget>

#include <gtest/gtest.h>

// Resources of a static library are registered explicitly.
static void registerImages()
{
    Q_INIT_RESOURCE(images);
}

namespace {

// Every label of the windows that shows a named image, once each.
QList<QLabel *> imageViews(const Interface &ui)
{
    QList<QLabel *> views;
    for (QWidget *root : ui.roots())
        for (QLabel *view : root->findChildren<QLabel *>())
            if (!ui::imageName(view).isEmpty() && !views.contains(view))
                views << view;
    return views;
}

bool decoded(const QLabel *view)
{
    return !view->pixmap().isNull();
}

} // namespace

TEST(FormImagesTest, EveryImageFileIsNamedWithTheFormatItHolds)
{
    registerImages();
    int files = 0;
    for (QDirIterator it(QStringLiteral(":/images"), QDir::Files, QDirIterator::Subdirectories); it.hasNext();
         ++files) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QImageReader::imageFormat(&file), QFileInfo(path).suffix().toLatin1());
    }
    EXPECT_GT(files, 50);
    // No name, or the name of a folder of images, names no image.
    for (const QString &name : {QString(), QStringLiteral("dark"), QStringLiteral("dark/")})
        EXPECT_FALSE(ui::imageExists(name)) << name.toStdString();
}

TEST(FormImagesTest, AnImageIsDecodedWhenItsLabelIsFirstShown)
{
    const TempHome home;
    Interface ui(theme::Scheme::Light);
    const QList<QLabel *> views = imageViews(ui);
    ASSERT_GT(views.size(), 75);
    for (const QLabel *view : views)
        EXPECT_FALSE(decoded(view)) << view->objectName().toStdString();

    auto *pages = ui.mainWindow()->findChild<QStackedWidget *>(QStringLiteral("tabview"));
    ASSERT_NE(pages, nullptr);
    QSet<const QLabel *> shown;
    const auto check = [&](const char *step) {
        SCOPED_TRACE(step);
        for (const QLabel *view : views)
            if (view->isVisible())
                shown << view;
        for (const QLabel *view : views)
            if (!view->movie()) {
                EXPECT_EQ(decoded(view), shown.contains(view)) << view->objectName().toStdString();
            }
    };
    ui::selectPage(pages, MainPage::Home);
    ui.mainWindow()->show();
    check("the home page");
    EXPECT_GT(shown.size(), 5);
    EXPECT_LT(shown.size(), views.size() / 2);
    ui::selectPage(pages, MainPage::Manage);
    check("the manage page");
    ui.overlayWindow()->show();
    ui.onlineStartedPopUp()->show();
    check("the overlay and a pop-up");
    ui.mainWindow()->hide();
    ui.onlineStartedPopUp()->hide();
    ui::selectPage(pages, MainPage::Enhance);
    check("pages selected while hidden");
}

TEST(FormImagesTest, EveryFormImageDrawsAsTheFormGaveIt)
{
    const TempHome home;
    for (const theme::Scheme scheme : {theme::Scheme::Light, theme::Scheme::Dark}) {
        SCOPED_TRACE(scheme == theme::Scheme::Dark ? "dark" : "light");
        Interface ui(scheme);
        int drawn = 0;
        for (QLabel *view : imageViews(ui)) {
            SCOPED_TRACE(view->objectName().toStdString());
            if (view->movie()) {
                // The scanning animation, in the scheme's variant, still until a scan runs.
                EXPECT_EQ(view->movie()->fileName(), ui::resourcePathOfImage(ui::imageName(view)));
                EXPECT_FALSE(ui::animates(view));
                continue;
            }
            // Drawn without being shown: decoded then. Enabled and disabled, against the whole file set as
            // the form's own code set it.
            const bool enabled = view->isEnabled();
            const QImage image = view->grab().toImage();
            view->setEnabled(false);
            const QImage disabledImage = view->grab().toImage();
            view->setEnabled(enabled);
            ASSERT_TRUE(decoded(view));
            EXPECT_EQ(image.size(), view->size() * view->devicePixelRatioF());

            view->setPixmap(QPixmap(ui::resourcePathOfImage(ui::imageName(view))));
            EXPECT_EQ(image, view->grab().toImage());
            view->setEnabled(false);
            EXPECT_EQ(disabledImage, view->grab().toImage());
            view->clear();
            EXPECT_NE(disabledImage, view->grab().toImage());
            ++drawn;
        }
        EXPECT_GT(drawn, 75);
    }
}

TEST(FormImagesTest, AStillImageSetOnAHiddenViewIsDecodedWhenShown)
{
    registerImages();
    QWidget window;
    auto *view = new QLabel(&window);
    view->setScaledContents(true);
    view->setFixedSize(22, 22);
    view->setProperty("taviImageSize", QSize(22, 22));

    ui::setImage(view, QStringLiteral("check53.png"));
    EXPECT_EQ(ui::imageName(view), "check53.png");
    EXPECT_FALSE(decoded(view));
    window.show();
    ASSERT_TRUE(decoded(view));
    const QImage shownWhenShown = view->pixmap().toImage();
    EXPECT_EQ(shownWhenShown.size(), QSize(22, 22) * view->devicePixelRatioF());

    // On a view shown: at once, the same pixels; a name without a suffix too.
    ui::setImage(view, QStringLiteral("Mg"));
    EXPECT_TRUE(decoded(view));
    ui::setImage(view, QStringLiteral("check53.png"));
    EXPECT_EQ(view->pixmap().toImage(), shownWhenShown);

    // Hidden again: the image before goes; the last one set is the one shown, an animation at once.
    window.hide();
    ui::setImage(view, QStringLiteral("Mg"));
    EXPECT_FALSE(decoded(view));
    ui::setImage(view, QStringLiteral("Animation.gif"));
    EXPECT_TRUE(ui::animates(view));
    window.show();
    EXPECT_FALSE(decoded(view));
    EXPECT_EQ(ui::imageName(view), "Animation.gif");
    ASSERT_NE(view->movie(), nullptr);
    EXPECT_TRUE(ui::animates(view));
}
