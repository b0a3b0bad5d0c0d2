// The label's picture, made for the density of the screen it is painted on.

#include "platform/ImageView.h"

#include "platform/NibLoader.h"

#include <QFile>
#include <QImageReader>
#include <QPixmap>

ImageView::ImageView(QWidget* parent)
    : QLabel(parent)
{
}

void ImageView::registerInterfaceClasses()
{
    NibLoader::registerWidgetClass<ImageView>(QStringLiteral("ImageView"));
}

QSize ImageView::naturalSize(const QString& name)
{
    if (name.isEmpty())
        return {};
    QImageReader reader(name);
    const QSize size = reader.size();
    return size.isValid() ? size : QSize();
}

void ImageView::setImageName(const QString& name)
{
    imageName_ = name;
    const QSize size = naturalSize(name);
    setImage(size.isEmpty() ? QIcon() : iconAtEveryScale(name), size);
}

void ImageView::setImage(const QIcon& icon, const QSize& size)
{
    icon_ = icon;
    imageSize_ = size;
    renderImage();
}

QPixmap ImageView::pixmapAt(const QIcon& icon, const QSize& size, qreal ratio)
{
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    // A theme picks the image of the nearest size, which may be smaller than
    // the screen needs (Adwaita's drives come at 48 and 512: 48 for 80
    // pixels). The smallest image at least as large is scaled down instead.
    QSize source;
    const QList<QSize> sizes = icon.availableSizes();
    for (const QSize& candidate : sizes) {
        if (candidate.width() >= pixels.width() && candidate.height() >= pixels.height()
            && (!source.isValid() || candidate.width() < source.width()))
            source = candidate;
    }
    if (!source.isValid() || source == pixels)
        return icon.pixmap(size, ratio);
    QPixmap pixmap = icon.pixmap(source, 1.0);
    if (pixmap.size() != source)
        return icon.pixmap(size, ratio);
    pixmap = pixmap.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

QIcon ImageView::iconAtEveryScale(const QString& path)
{
    QIcon icon(path);
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return icon;
    for (int scale = 2; scale <= 3; ++scale) {
        QString dense = path;
        dense.insert(dot, QStringLiteral("@%1x").arg(scale));
        if (QFile::exists(dense))
            icon.addFile(dense);
    }
    return icon;
}

void ImageView::renderImage()
{
    if (icon_.isNull() || imageSize_.isEmpty()) {
        renderedRatio_ = 0;
        setPixmap(QPixmap());
        return;
    }
    renderedRatio_ = devicePixelRatioF();
    setPixmap(pixmapAt(icon_, imageSize_, renderedRatio_));
}

void ImageView::paintEvent(QPaintEvent* event)
{
    // Qt 6.4 sends widgets no event of their own when the window reaches a
    // screen of another density; the paint that follows finds it out.
    if (!icon_.isNull() && !qFuzzyCompare(renderedRatio_, devicePixelRatioF()))
        renderImage();
    QLabel::paintEvent(event);
}
