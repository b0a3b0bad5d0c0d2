// The label's picture, made for the density of the screen it is painted on.

#include "platform/ImageView.h"

#include "platform/NibLoader.h"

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
    // QIcon looks for the @2x or @3x file of a raster image by itself.
    setImage(size.isEmpty() ? QIcon() : QIcon(name), size);
}

void ImageView::setImage(const QIcon& icon, const QSize& size)
{
    icon_ = icon;
    imageSize_ = size;
    renderImage();
}

void ImageView::renderImage()
{
    if (icon_.isNull() || imageSize_.isEmpty()) {
        renderedRatio_ = 0;
        setPixmap(QPixmap());
        return;
    }
    renderedRatio_ = devicePixelRatioF();
    setPixmap(icon_.pixmap(imageSize_, renderedRatio_));
}

void ImageView::paintEvent(QPaintEvent* event)
{
    // Qt 6.4 sends widgets no event of their own when the window reaches a
    // screen of another density; the paint that follows finds it out.
    if (!icon_.isNull() && !qFuzzyCompare(renderedRatio_, devicePixelRatioF()))
        renderImage();
    QLabel::paintEvent(event);
}
