// The share bar: two thick square-capped horizontal strokes, the track and the
// fill, 5 to 15 units above the view's bottom edge.

#include "controls/TALVENProgressBar.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "controls/ControlsAccessibility.h"

namespace {

// The strokes run along y = 10 measured from the bottom, 10 units thick.
constexpr float kStrokeStart = 7.0f;
constexpr float kStrokeY = 10.0f;
constexpr float kLineWidth = 10.0f;

QColor srgb(double red, double green, double blue, double alpha)
{
    return QColor::fromRgbF(float(red), float(green), float(blue), float(alpha));
}

// A square-capped stroke of a horizontal line from x0 to x1 covers exactly
// this rectangle, whichever way the line runs. Filling it rather than
// stroking also keeps the zero-length line (x0 == x1) as the 10-unit square
// a square cap gives it, which a stroker would drop as degenerate.
QRectF squareCappedStroke(float x0, float x1, qreal viewHeight)
{
    const float half = kLineWidth / 2.0f;
    const qreal left = std::min(x0, x1) - half;
    const qreal right = std::max(x0, x1) + half;
    // y is measured from the bottom; Qt measures it from the top.
    const qreal top = viewHeight - (kStrokeY + half);
    return QRectF(QPointF(left, top), QPointF(right, top + kLineWidth));
}

// The rectangle with its edges moved to the nearest edges of the device's
// pixels, as the painter maps it there (density and position in the window
// both): at 1.25 or 1.5 times an edge would otherwise fall inside a pixel and
// show as a blended column or row. At 1 and 2 times whole units already lie
// on pixel edges; only a fill's fractional end moves.
QRectF onDevicePixels(const QPainter& painter, const QRectF& rect)
{
    const QTransform toDevice = painter.deviceTransform();
    if (toDevice.type() > QTransform::TxScale)
        return rect;
    const QRectF device = toDevice.mapRect(rect);
    const QRectF snapped(QPointF(std::round(device.left()), std::round(device.top())),
                         QPointF(std::round(device.right()), std::round(device.bottom())));
    return toDevice.inverted().mapRect(snapped);
}

} // namespace

TALVENProgressBar::TALVENProgressBar(QWidget* parent)
    : QWidget(parent)
{
    installControlsAccessibility();
}

TALVENProgressBar::TALVENProgressBar(const QRect& frame, QWidget* parent)
    : TALVENProgressBar(parent)
{
    setGeometry(frame);
}

void TALVENProgressBar::setColorsBlue()
{
    fColor_ = srgb(0.011, 0.356, 1.0, 0.75);
    bColor_ = defaultTrackColor();
}

void TALVENProgressBar::setColorsGreen()
{
    fColor_ = srgb(0.011, 0.992, 0.011, 0.95);
    bColor_ = defaultTrackColor();
}

void TALVENProgressBar::setColorsOrange()
{
    fColor_ = srgb(1.0, 0.792, 0.019, 1.0);
    bColor_ = defaultTrackColor();
}

void TALVENProgressBar::setColorsRed()
{
    fColor_ = srgb(1.0, 0.0, 0.0, 1.0);
    bColor_ = defaultTrackColor();
}

void TALVENProgressBar::setColorsYellow()
{
    fColor_ = srgb(1.0, 1.0, 0.0, 1.0);
    bColor_ = defaultTrackColor();
}

QColor TALVENProgressBar::defaultTrackColor()
{
    return srgb(0.9294, 0.9294, 0.9294, 1.0);
}

float TALVENProgressBar::percentOfFraction(float fraction)
{
    return std::isnan(fraction) ? 0.0f : 100.0f * fraction;
}

QString TALVENProgressBar::toolTipForFraction(float fraction)
{
    return QString::asprintf("%2.0f%%", double(percentOfFraction(fraction)));
}

void TALVENProgressBar::drawInContext(QPainter& painter) const
{
    // The arithmetic is done in float on purpose: the fill's end, w * p - 3,
    // is a float product in the drawing this reproduces.
    const float w = float(width()) - 4.0f;
    const qreal h = height();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);

    const QColor track = bColor_.isValid() ? bColor_ : defaultTrackColor();
    painter.fillRect(onDevicePixels(painter, squareCappedStroke(kStrokeStart, w - 3.0f, h)), track);

    const float p = barPercent_;
    if (double(p) > 0.005 && fColor_.isValid()) {
        // Below w * p == 10 the line runs backwards from x = 7, which leaves
        // a stub of 10 to 12 units at the track's start rather than a sliver.
        // Past the view's right edge nothing shows, so the end is cut there
        // before drawing: an infinite share (over an empty total) then
        // fills the view like any share above 1 instead of vanishing.
        const float end = std::min(w * p - 3.0f, float(width()));
        painter.fillRect(onDevicePixels(painter, squareCappedStroke(kStrokeStart, end, h)), fColor_);
    }
    painter.restore();
}

QSize TALVENProgressBar::sizeHint() const
{
    return QSize(120, 20);
}

void TALVENProgressBar::paintEvent(QPaintEvent*)
{
    // The whole bar is redrawn whatever part of it was exposed.
    QPainter painter(this);
    drawInContext(painter);
}
