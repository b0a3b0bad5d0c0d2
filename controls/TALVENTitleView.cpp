// The title bar's painting: two vertical gradients that meet at the lightest
// grey in the middle, clipped to the view's rounded top corners.

#include "controls/TALVENTitleView.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

#include <algorithm>

#include "VantoryBuildInfo.h"
#include "controls/ControlsAccessibility.h"

namespace {

constexpr qreal kCornerRadius = 4.0;
constexpr qreal kTextOffsetX = 20.0;
constexpr qreal kTextOffsetDown = 4.0;

// The title attributes, made on first use and shared by every title view for
// the rest of the process.
struct TitleAttributes {
    QFont font;
    QTextOption option;
    QColor color;
};

const TitleAttributes& titleAttributes()
{
    static const TitleAttributes attributes = [] {
        TitleAttributes made;
        // Lucida Grande is rarely installed here; the families after it are
        // the usual sans faces of a Linux desktop, in order of preference.
        made.font.setFamilies({QStringLiteral("Lucida Grande"), QStringLiteral("Cantarell"),
                               QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")});
        made.font.setStyleHint(QFont::SansSerif);
        made.font.setPixelSize(12);
        made.option.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        made.option.setWrapMode(QTextOption::NoWrap);
        made.color = Qt::white;
        return made;
    }();
    return attributes;
}

QColor calibratedWhite(qreal white)
{
    return QColor::fromRgbF(float(white), float(white), float(white), 1.0f);
}

void fillVertical(QPainter& painter, const QRect& slice, qreal topWhite, qreal bottomWhite)
{
    if (slice.isEmpty())
        return;
    QLinearGradient gradient(0, slice.top(), 0, slice.top() + slice.height());
    gradient.setColorAt(0.0, calibratedWhite(topWhite));
    gradient.setColorAt(1.0, calibratedWhite(bottomWhite));
    painter.fillRect(slice, gradient);
}

} // namespace

TALVENTitleView::TALVENTitleView(QWidget* parent)
    : QWidget(parent)
{
    installControlsAccessibility();
}

TALVENTitleView::TALVENTitleView(const QRect& frame, QWidget* parent)
    : TALVENTitleView(parent)
{
    setGeometry(frame);
}

void TALVENTitleView::setTitleBarHeight(int height)
{
    titleBarHeight_ = std::max(0, height);
    updateGeometry();
    update();
}

QRect TALVENTitleView::titleRect() const
{
    return QRect(0, 0, width(), std::min(titleBarHeight_, height()));
}

QString TALVENTitleView::titleText()
{
    return QStringLiteral(VANTORY_APP_NAME);
}

void TALVENTitleView::drawString(QPainter& painter, const QString& text, const QRectF& rect)
{
    const TitleAttributes& attributes = titleAttributes();
    const QRectF moved = rect.translated(kTextOffsetX, kTextOffsetDown);
    const QString shown = QFontMetricsF(attributes.font).elidedText(text, Qt::ElideRight, moved.width());

    painter.save();
    painter.setFont(attributes.font);
    painter.setPen(attributes.color);
    painter.drawText(moved, shown, attributes.option);
    painter.restore();
}

QSize TALVENTitleView::sizeHint() const
{
    return QSize(400, titleBarHeight_);
}

void TALVENTitleView::paintEvent(QPaintEvent*)
{
    const QRect title = titleRect();
    if (title.isEmpty())
        return;

    // The upper slice is floor(H / 2) high; an odd bar gives the lower part
    // the extra row.
    const int upperHeight = title.height() / 2;
    const QRect upper(title.left(), title.top(), title.width(), upperHeight);
    const QRect lower(title.left(), title.top() + upperHeight, title.width(), title.height() - upperHeight);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.setClipRect(title);
    painter.setClipPath(rounded, Qt::IntersectClip);

    // Darkest along the top and bottom edges, lightest along the middle.
    fillVertical(painter, upper, 0.2, 0.25);
    fillVertical(painter, lower, 0.25, 0.2);

    drawString(painter, titleText(), title);
}
