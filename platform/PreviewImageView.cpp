// Draws the preview image scaled to fit, caching the scaled pixmap.

#include "platform/PreviewImageView.h"

#include <QPainter>

namespace {
constexpr int kMargin = 12;
}

PreviewImageView::PreviewImageView(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(40, 40, 40));
    setPalette(p);
}

void PreviewImageView::setImage(QImage image)
{
    // The pixmap is dropped by hand because paintEvent compares only sizes: a new image of the
    // same size would otherwise leave the old picture on screen.
    image_ = std::move(image);
    scaled_ = QPixmap();
    update();
}

QRect PreviewImageView::imageRect() const
{
    if (image_.isNull())
        return {};
    const QSize room = rect().marginsRemoved(QMargins(kMargin, kMargin, kMargin, kMargin)).size();
    QSize shown = image_.size();
    // A 424x324 view leaves room for 400x300, so an 800x400 image is drawn at 400x200. In a view
    // smaller than its margins the room is negative, hence the floor of 1x1.
    if (shown.width() > room.width() || shown.height() > room.height())
        shown = shown.scaled(room.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio);
    QRect r(QPoint(0, 0), shown);
    r.moveCenter(rect().center());
    return r;
}

void PreviewImageView::paintEvent(QPaintEvent*)
{
    const QRect target = imageRect();
    if (target.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    // Scaling is done in device pixels to stay sharp: a 400x200 target at ratio 2 needs 800x400.
    // The ratio set on the pixmap below makes it cover the target again.
    const QSize pixels = (QSizeF(target.size()) * ratio).toSize();
    if (scaled_.isNull() || scaled_.size() != pixels) {
        scaled_ = QPixmap::fromImage(
            pixels == image_.size() ? image_ : image_.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        scaled_.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    painter.drawPixmap(target.topLeft(), scaled_);
}

void PreviewImageView::resizeEvent(QResizeEvent* event)
{
    scaled_ = QPixmap();
    QWidget::resizeEvent(event);
}
