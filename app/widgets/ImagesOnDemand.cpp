// SPDX-License-Identifier: GPL-3.0-or-later
// The plugin below is linked into the program, not loaded from a folder.
#define QT_STATICPLUGIN

#include "widgets/ImagesOnDemand.h"

#include <QEvent>
#include <QFileInfo>
#include <QIconEnginePlugin>
#include <QImage>
#include <QImageReader>
#include <QLabel>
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

namespace {
// Holds a picture back until its view is first shown, or drawn without being shown (grab): most
// images are on pages and windows not open yet, and decoding them all made the window slower to start.
class DecodeWhenShown : public QObject
{
    Q_OBJECT
public:
    DecodeWhenShown(QLabel *view, void (*decode)(QLabel *)) : QObject(view), decode_(decode)
    {
        view->installEventFilter(this);
    }
    static bool pending(const QLabel *view)
    {
        return view->findChild<DecodeWhenShown *>(QString(), Qt::FindDirectChildrenOnly) != nullptr;
    }
    static void cancel(QLabel *view)
    {
        qDeleteAll(view->findChildren<DecodeWhenShown *>(QString(), Qt::FindDirectChildrenOnly));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Paint) {
            auto *view = static_cast<QLabel *>(watched);
            view->removeEventFilter(this);
            setParent(nullptr);
            deleteLater();
            decode_(view);
        }
        return false;
    }

private:
    void (*decode_)(QLabel *);
};

} // namespace

namespace images {

void decodeWhenShown(QLabel *view, void (*decode)(QLabel *))
{
    new DecodeWhenShown(view, decode);
}

bool decodePending(const QLabel *view)
{
    return DecodeWhenShown::pending(view);
}

void cancelDecode(QLabel *view)
{
    DecodeWhenShown::cancel(view);
}

} // namespace images

#include "ImagesOnDemand.moc"
