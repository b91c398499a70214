// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Icons of PNG files that are decoded when first drawn, not when made. The forms make every icon of both
// windows at start, most of them on pages and windows not shown yet; each QIcon made from a ".png" file
// (QIcon(path), QIcon::addFile) gets this engine once Q_IMPORT_PLUGIN(ImagesOnDemandPlugin) is in the
// program. Its size is read from the file's header until the pixels are needed.

#include <QIcon>
#include <QIconEngine>
#include <QList>
#include <QString>

#include <memory>

class QImageReader;
class QLabel;

// Makes the reader take the format its file's suffix names ("png", "gif") without detecting it. Detecting
// loads every image-format plugin to ask whether it reads the file, even a PNG, which Qt reads itself; a
// file its suffix misnames is still read as Qt reads any file.
void takeFormatFromSuffix(QImageReader &reader);

class ImagesOnDemandEngine : public QIconEngine
{
public:
    ImagesOnDemandEngine() = default;
    ImagesOnDemandEngine(const ImagesOnDemandEngine &other);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    void addPixmap(const QPixmap &pixmap, QIcon::Mode mode, QIcon::State state) override;
    void addFile(const QString &fileName, const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QString key() const override;
    QIconEngine *clone() const override;
    bool isNull() override;

    // Whether the pixels have been read (for the tests).
    bool decoded() const { return decoded_ != nullptr; }

private:
    struct File
    {
        QString name;
        QSize size; // as given to addFile; the file's own when empty
        QIcon::Mode mode;
        QIcon::State state;
    };
    // The icon with the pixels of every file read, made on the first call that needs them.
    QIcon &icon();

    QList<File> files_;
    std::unique_ptr<QIcon> decoded_;
};

namespace images {
// Calls decode(view) once, when the view is first shown or drawn without being shown (grab): pictures on
// pages and windows not open yet are not decoded at start.
void decodeWhenShown(QLabel *view, void (*decode)(QLabel *));
bool decodePending(const QLabel *view);
void cancelDecode(QLabel *view); // a picture set since replaces the one held back
} // namespace images
