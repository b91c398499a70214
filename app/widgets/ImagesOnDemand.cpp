// SPDX-License-Identifier: GPL-3.0-or-later
// The plugin below is linked into the program, not loaded from a folder.
#define QT_STATICPLUGIN

#include "widgets/ImagesOnDemand.h"

#include <QFileInfo>
#include <QIconEnginePlugin>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

void takeFormatFromSuffix(QImageReader &reader)
{
    const QByteArray suffix = QFileInfo(reader.fileName()).suffix().toLower().toLatin1();
    // A file that does not open is left to the reader, which looks for it under other suffixes.
    if (suffix.isEmpty() || !(reader.device()->isOpen() || reader.device()->open(QIODevice::ReadOnly)))
        return;
    reader.setFormat(suffix);
    reader.setAutoDetectImageFormat(false);
    // A file its suffix misnames, or a suffix that names no format Qt reads: the format is found from the
    // contents, as Qt finds it (from the start: the handler for the suffix's format stays otherwise).
    if (!reader.canRead()) {
        reader.setFileName(reader.fileName());
        reader.setFormat(QByteArray());
        reader.setAutoDetectImageFormat(true);
    }
}

ImagesOnDemandEngine::ImagesOnDemandEngine(const ImagesOnDemandEngine &other)
    : QIconEngine(other), files_(other.files_),
      decoded_(other.decoded_ ? std::make_unique<QIcon>(*other.decoded_) : nullptr)
{
}

QIcon &ImagesOnDemandEngine::icon()
{
    if (!decoded_) {
        decoded_ = std::make_unique<QIcon>();
        for (const File &file : std::as_const(files_)) {
            QImageReader reader(file.name);
            takeFormatFromSuffix(reader);
            // Every picture of the file, as an icon made from the file keeps them.
            for (QImage image; reader.read(&image);) {
                decoded_->addPixmap(QPixmap::fromImage(image), file.mode, file.state);
                if (!reader.jumpToNextImage())
                    break;
            }
        }
        files_.clear();
    }
    return *decoded_;
}

void ImagesOnDemandEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    icon().paint(painter, rect, Qt::AlignCenter, mode, state);
}

QPixmap ImagesOnDemandEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return icon().pixmap(size, qreal(1), mode, state);
}

QPixmap ImagesOnDemandEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                                           qreal scale)
{
    // size is in device pixels; the icon takes it in device-independent ones.
    return icon().pixmap(scale > 0 ? (QSizeF(size) / scale).toSize() : size, scale, mode, state);
}

QSize ImagesOnDemandEngine::actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    // One picture of one file, the common case: its size is in the header already read.
    if (!decoded_ && files_.size() == 1 && !files_.front().size.isEmpty()) {
        QSize actual = files_.front().size;
        if (actual.width() > size.width() || actual.height() > size.height())
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }
    return icon().actualSize(size, mode, state);
}

QList<QSize> ImagesOnDemandEngine::availableSizes(QIcon::Mode mode, QIcon::State state)
{
    return icon().availableSizes(mode, state);
}

void ImagesOnDemandEngine::addPixmap(const QPixmap &pixmap, QIcon::Mode mode, QIcon::State state)
{
    icon().addPixmap(pixmap, mode, state);
}

void ImagesOnDemandEngine::addFile(const QString &fileName, const QSize &size, QIcon::Mode mode,
                                   QIcon::State state)
{
    // A file that is no image adds nothing, as with an icon's own engine.
    QImageReader reader(fileName);
    takeFormatFromSuffix(reader);
    if (!reader.canRead())
        return;
    // Several pictures in one file, or a size asked for: read now, as the icon's own engine would.
    if (decoded_ || reader.imageCount() > 1 || size.isValid()) {
        files_.push_back({fileName, {}, mode, state});
        icon();
        return;
    }
    files_.push_back({fileName, reader.size(), mode, state});
}

QString ImagesOnDemandEngine::key() const
{
    return QStringLiteral("ImagesOnDemandEngine");
}

QIconEngine *ImagesOnDemandEngine::clone() const
{
    return new ImagesOnDemandEngine(*this);
}

bool ImagesOnDemandEngine::isNull()
{
    return files_.isEmpty() && (!decoded_ || decoded_->isNull());
}

class ImagesOnDemandPlugin : public QIconEnginePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QIconEngineFactoryInterface_iid FILE "ImagesOnDemand.json")
public:
    QIconEngine *create(const QString &) override
    {
        // Empty: QIcon adds the file itself.
        return new ImagesOnDemandEngine;
    }
};

#include "ImagesOnDemand.moc"
