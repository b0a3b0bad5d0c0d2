// The image push button: its two looks and its title colour rule.

#include "controls/TALVENButton.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionButton>
#include <QSvgRenderer>

#include <utility>

namespace {

constexpr int kHorizontalPadding = 14;
constexpr int kMinimumHeight = 24;

// The background image for a button of `size` on a device of `ratio`: its
// SVG (the PNG's name ending in .svg) drawn at the device's own pixels, so
// that no width or density stretches a bitmap; without one, the PNG (its
// @2x file on a dense device) that the painter stretches. The images are
// kept per name, size and density: a window has a handful of buttons.
QPixmap backgroundImage(const QString& name, const QSize& size, qreal ratio)
{
    const QString base = QStringLiteral(":/") + name;
    QString vector = base;
    vector.replace(vector.size() - 4, 4, QStringLiteral(".svg"));
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    static QHash<QString, QPixmap> drawn;
    const QString key = QStringLiteral("%1 %2x%3").arg(name).arg(pixels.width()).arg(pixels.height());
    if (auto it = drawn.constFind(key); it != drawn.constEnd())
        return it.value();
    QSvgRenderer renderer(vector);
    if (renderer.isValid() && !pixels.isEmpty()) {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            renderer.render(&painter, QRectF(QPointF(), QSizeF(pixels)));
        }
        QPixmap pixmap = QPixmap::fromImage(std::move(image));
        pixmap.setDevicePixelRatio(ratio);
        if (drawn.size() >= 64)
            drawn.clear();
        drawn.insert(key, pixmap);
        return pixmap;
    }

    QPixmap pixmap;
    if (ratio > 1.0) {
        QString dense = base;
        dense.insert(dense.size() - 4, ratio > 2.0 ? QStringLiteral("@3x") : QStringLiteral("@2x"));
        if (QFile::exists(dense) && pixmap.load(dense)) {
            pixmap.setDevicePixelRatio(ratio > 2.0 ? 3.0 : 2.0);
            return pixmap;
        }
    }
    pixmap.load(base);
    return pixmap;
}

} // namespace

TALVENButton::TALVENButton(QWidget* parent, Origin origin)
    : QPushButton(parent)
{
    if (origin == Origin::InterfaceFile)
        setColorWhite();
    run10p7Mode_ = false;
}

void TALVENButton::setTitle(const QString& title)
{
    setText(title);
    // A new title comes with the standard attributes, as on any button.
    titleColor_ = QColor();
    if (!run10p7Mode_)
        setColorWhite();
    update();
}

void TALVENButton::setColorWhite()
{
    titleColor_ = QColor(Qt::white);
    update();
}

void TALVENButton::set10p7Mode()
{
    run10p7Mode_ = true;
    setTitle(text());
    bezelStyle_ = kRoundedBezelStyle;
    setFlat(false);
    updateGeometry();
    update();
}

QString TALVENButton::layerImageName() const
{
    return isDown() ? QStringLiteral("_vy_butp.png") : QStringLiteral("_vy_but.png");
}

void TALVENButton::updateLayer(QPainter& painter) const
{
    const QRect bounds = rect();
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (!isEnabled())
        painter.setOpacity(0.45);

    // The whole image covers the button, as a layer whose stretchable
    // centre is the unit rectangle.
    // The painter's device knows the density: a high-density backing store,
    // or an image rendered at twice the size.
    const qreal density = painter.device() ? painter.device()->devicePixelRatioF() : devicePixelRatioF();
    const QPixmap image = backgroundImage(layerImageName(), bounds.size(), density);
    if (!image.isNull())
        painter.drawPixmap(QRectF(bounds), image, QRectF(image.rect()));
    else
        painter.fillRect(bounds, isDown() ? QColor(40, 40, 40) : QColor(70, 70, 70));

    const QColor color = titleColor_.isValid() ? titleColor_ : palette().color(QPalette::ButtonText);
    painter.setPen(color);
    painter.setFont(font());
    const QRect textRect = bounds.adjusted(kHorizontalPadding / 2, 0, -kHorizontalPadding / 2, 0);
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, shown);

    if (hasFocus() && isEnabled()) {
        painter.setOpacity(1.0);
        painter.setPen(QPen(QColor(255, 255, 255, 150), 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(bounds).adjusted(1.5, 1.5, -1.5, -1.5), 3.0, 3.0);
    }
    painter.restore();
}

void TALVENButton::drawStandardLook(QPainter& painter) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    if (titleColor_.isValid())
        option.palette.setColor(QPalette::ButtonText, titleColor_);
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
}

void TALVENButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (wantsUpdateLayer())
        updateLayer(painter);
    else
        drawStandardLook(painter);
}

QSize TALVENButton::sizeHint() const
{
    if (!wantsUpdateLayer())
        return QPushButton::sizeHint();
    const QFontMetrics metrics = fontMetrics();
    return QSize(metrics.horizontalAdvance(text()) + 2 * kHorizontalPadding,
                 std::max(kMinimumHeight, metrics.height() + 10));
}

QSize TALVENButton::minimumSizeHint() const
{
    if (!wantsUpdateLayer())
        return QPushButton::minimumSizeHint();
    return QSize(2 * kHorizontalPadding, kMinimumHeight);
}
