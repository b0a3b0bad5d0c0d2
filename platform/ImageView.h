// A label that shows an image at the device pixels of the screen it is on:
// an SVG rendered at that density, a raster image from its @2x or @3x file
// where there is one. The picture is made again when the window moves to a
// screen of another density. Main thread only.
#pragma once

#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QSize>
#include <QString>

class ImageView : public QLabel {
    Q_OBJECT
    // How an interface file names the image: its resource path (":/x.svg").
    Q_PROPERTY(QString imageName READ imageName WRITE setImageName)

public:
    explicit ImageView(QWidget* parent = nullptr);

    // Makes ImageView known to the interface files.
    static void registerInterfaceClasses();

    QString imageName() const { return imageName_; }
    // The image of that file at the file's own size (an SVG's default size);
    // an empty or unreadable name shows nothing.
    void setImageName(const QString& name);
    // `icon` at `size` device-independent pixels.
    void setImage(const QIcon& icon, const QSize& size);

    QIcon image() const { return icon_; }
    QSize imageSize() const { return imageSize_; }
    // The density the shown picture was made for (0 before any).
    qreal renderedRatio() const { return renderedRatio_; }

    // The size in device-independent pixels of the image file `name`, as Qt
    // reads it (an SVG's width and height); empty when it cannot be read.
    static QSize naturalSize(const QString& name);

    // `icon` at `size` device-independent pixels for a device of `ratio`:
    // drawn at that density, or from the smallest of its images that has
    // enough pixels, scaled down.
    static QPixmap pixmapAt(const QIcon& icon, const QSize& size, qreal ratio);

    // The icon of the image file `path` with each denser file beside it
    // (name@2x.png, name@3x.png): QIcon(path) adds only the one for the
    // density the application has when the icon is made, so a denser screen
    // attached later would get the image stretched.
    static QIcon iconAtEveryScale(const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void renderImage();

    QString imageName_;
    QIcon icon_;
    QSize imageSize_;
    qreal renderedRatio_ = 0;
};
