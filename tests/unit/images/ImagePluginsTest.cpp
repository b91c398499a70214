// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing the windows loads no image-format plugin but those of the formats they show (the animations' GIF,
// the status item's icon file): each plugin loaded only to be asked whether it reads a file costs the start
// its loading. A program of its own, as what a process has loaded stays loaded.
#include "widgets/Widgets.h"
#include "window/Interface.h"

#include "support/TempHome.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QSet>
#include <QtPlugin>

#include <gtest/gtest.h>

Q_IMPORT_PLUGIN(ImagesOnDemandPlugin)

namespace {

// The image-format plugins this process has mapped.
QSet<QString> loadedImagePlugins()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    EXPECT_TRUE(maps.open(QIODevice::ReadOnly));
    QSet<QString> plugins;
    for (const QByteArray &line : maps.readAll().split('\n'))
        if (line.contains("/imageformats/"))
            plugins << QFileInfo(QString::fromUtf8(line.mid(line.indexOf('/')))).fileName();
    return plugins;
}

} // namespace

TEST(ImagePluginsTest, DrawingTheWindowsLoadsOnlyThePluginsOfTheFormatsShown)
{
    const TempHome home;
    Interface ui(theme::Scheme::Light);
    ui.mainWindow()->show();
    QCoreApplication::processEvents();
    int drawn = 0;
    for (QWidget *root : ui.roots()) {
        for (QLabel *view : root->findChildren<QLabel *>())
            if (!ui::imageName(view).isEmpty()) {
                view->grab();
                ++drawn;
            }
        for (QAbstractButton *button : root->findChildren<QAbstractButton *>())
            if (!button->icon().isNull()) {
                button->grab();
                ++drawn;
            }
    }
    EXPECT_GT(drawn, 100);
    // The status item's icon, as the launch makes it.
    EXPECT_FALSE(
        QIcon(ui::resourcePathOfImage(QStringLiteral("StatusItem.ico"))).pixmap(QSize(22, 22)).isNull());

    for (const QString &plugin : loadedImagePlugins())
        EXPECT_TRUE(plugin.startsWith(QLatin1String("libqgif")) ||
                    plugin.startsWith(QLatin1String("libqico")))
            << plugin.toStdString();
}
