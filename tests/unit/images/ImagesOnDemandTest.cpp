// SPDX-License-Identifier: GPL-3.0-or-later
// Icons of PNG files decoded when first drawn: drawn as Qt's own icons draw the same file, and read only
// when their pixels are needed.
#include "widgets/ImagesOnDemand.h"

#include "support/TempHome.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QtPlugin>

#include <gtest/gtest.h>

Q_IMPORT_PLUGIN(ImagesOnDemandPlugin)

namespace {

// A picture with an opaque and a half-transparent half, so that scaling and the disabled look show.
QString writePicture(const TempHome &home, const QString &name)
{
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(QColor(200, 30, 30));
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(20, 0, 20, 20, QColor(20, 60, 220, 128));
    painter.end();
    const QString path = home.absolute(name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

// The key of the engine behind an icon: what QIcon writes first into a stream.
QString engineKey(const QIcon &icon)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << icon;
    QDataStream in(bytes);
    QString key;
    in >> key;
    return key;
}

} // namespace

TEST(ImagesOnDemandTest, DrawsAsTheIconQtMakesOfTheSameFile)
{
    const TempHome home;
    const QString path = writePicture(home, QStringLiteral("picture.png"));
    const QIcon icon(path);
    QIcon reference;
    reference.addPixmap(QPixmap(path));
    ASSERT_EQ(engineKey(icon), QStringLiteral("ImagesOnDemandEngine"));
    ASSERT_FALSE(icon.isNull());

    for (const QSize size : {QSize(40, 20), QSize(20, 10), QSize(80, 40), QSize(16, 16), QSize(10, 30)}) {
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
            SCOPED_TRACE(
                QStringLiteral("%1x%2 mode %3").arg(size.width()).arg(size.height()).arg(mode).toStdString());
            EXPECT_EQ(icon.actualSize(size, mode), reference.actualSize(size, mode));
            EXPECT_EQ(icon.pixmap(size, mode).toImage(), reference.pixmap(size, mode).toImage());
            EXPECT_EQ(icon.pixmap(size, 2.0, mode).toImage(), reference.pixmap(size, 2.0, mode).toImage());
        }
    }
    EXPECT_EQ(icon.availableSizes(), reference.availableSizes());

    const auto painted = [](const QIcon &i) {
        QImage canvas(64, 48, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        i.paint(&painter, QRect(3, 5, 50, 30), Qt::AlignCenter, QIcon::Disabled);
        painter.end();
        return canvas;
    };
    EXPECT_EQ(painted(icon), painted(reference));
}

TEST(ImagesOnDemandTest, ReadsThePixelsOnlyWhenDrawn)
{
    const TempHome home;
    const QString path = writePicture(home, QStringLiteral("picture.png"));
    ImagesOnDemandEngine engine;
    engine.addFile(path, QSize(), QIcon::Normal, QIcon::Off);
    EXPECT_FALSE(engine.isNull());
    // Laying a button out asks for the size: the header answers it.
    EXPECT_EQ(engine.actualSize(QSize(100, 100), QIcon::Normal, QIcon::Off), QSize(40, 20));
    EXPECT_EQ(engine.actualSize(QSize(20, 20), QIcon::Disabled, QIcon::On), QSize(20, 10));
    EXPECT_FALSE(engine.decoded());

    const std::unique_ptr<QIconEngine> copy(engine.clone());
    const QImage drawn = engine.pixmap(QSize(40, 20), QIcon::Normal, QIcon::Off).toImage();
    EXPECT_TRUE(engine.decoded());
    EXPECT_EQ(drawn, QPixmap(path).toImage());
    // A copy made before reads the file on its own, to the same pixels.
    EXPECT_FALSE(static_cast<ImagesOnDemandEngine *>(copy.get())->decoded());
    EXPECT_EQ(copy->pixmap(QSize(40, 20), QIcon::Normal, QIcon::Off).toImage(), drawn);
}

TEST(ImagesOnDemandTest, AFileThatIsNoPictureMakesANullIconAsWithQtsOwn)
{
    const TempHome home;
    const QString text = home.write(QStringLiteral("notes.png"), "not a picture\n");
    for (const QString &path : {text, home.absolute(QStringLiteral("missing.png"))}) {
        SCOPED_TRACE(path.toStdString());
        QIcon reference;
        reference.addPixmap(QPixmap(path));
        EXPECT_TRUE(reference.isNull());
        EXPECT_TRUE(QIcon(path).isNull());
        EXPECT_TRUE(QIcon(path).pixmap(QSize(16, 16)).isNull());
    }
}

TEST(ImagesOnDemandTest, TakingTheFormatFromTheSuffixReadsEveryFileAsQtsOwnReader)
{
    const TempHome home;
    const QString png = writePicture(home, QStringLiteral("picture.png"));
    QFile::copy(png, home.absolute(QStringLiteral("picture.data")));
    QImage(png).save(home.absolute(QStringLiteral("bitmap.png")), "BMP");
    QImage(png).save(home.absolute(QStringLiteral("bitmap.bmp")), "BMP");
    home.write(QStringLiteral("notes.png"), "not a picture\n");
    // A PNG, a bitmap, one misnamed, contents under a suffix Qt has no format for, no picture, no file.
    const struct
    {
        const char *file;
        const char *format; // "": nothing read
    } cases[] = {{"picture.png", "png"},  {"bitmap.bmp", "bmp"}, {"bitmap.png", "bmp"},
                 {"picture.data", "png"}, {"notes.png", ""},     {"missing.png", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = home.absolute(QString::fromLatin1(c.file));
        QImageReader reader(path);
        takeFormatFromSuffix(reader);
        EXPECT_EQ(reader.format(), c.format);
        const QImage image = reader.read();
        EXPECT_EQ(image, QImageReader(path).read());
        EXPECT_EQ(image.isNull(), !*c.format);
    }
}
