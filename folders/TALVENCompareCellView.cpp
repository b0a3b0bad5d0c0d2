// The comparison row, drawn: name and state on the left, the three size
// columns, the bar last.
#include "folders/TALVENCompareCellView.h"

#include "platform/TableView.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Widths are in pixels and count inward from the right edge: the bar, a margin, then three size
// columns; name and state share what remains. At the hinted width of 664 the bar starts at x 496,
// the columns at 200, and the name gets 184.
constexpr int kSizeColumn = 96;
constexpr int kBarWidth = 160;
constexpr int kMargin = 8;
constexpr int kRowHeight = 34;

// Starts at the parent, so the widget itself never counts, and climbs through any number of
// wrappers. A null widget or a row outside a table, such as the page's header, gives null.
TableView* tableOf(QWidget* widget)
{
    for (QWidget* at = widget ? widget->parentWidget() : nullptr; at; at = at->parentWidget())
        if (auto* table = qobject_cast<TableView*>(at))
            return table;
    return nullptr;
}

} // namespace

TALVENCompareCellView::TALVENCompareCellView(QWidget* parent)
    : TableCellView(parent)
{
    setMinimumHeight(kRowHeight);
    // paintEvent fills no background, so Qt must still paint what lies behind the row first.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

TALVENCompareCellView::~TALVENCompareCellView() = default;

void TALVENCompareCellView::setContent(Content content)
{
    // The argument is empty after this move, so the texts below are built from content_.
    content_ = std::move(content);
    setAccessibleName(accessibleText(content_));
    setToolTip(content_.name + QStringLiteral("\n") + content_.state);
    update();
}

QString TALVENCompareCellView::accessibleText(const Content& content)
{
    // One arg() call with all the texts replaces in a single pass; a name that itself contains
    // "%2" stays as it is.
    return QStringLiteral("%1, %2, %3, then %4, now %5, difference %6")
        .arg(content.name, content.isFolder ? QStringLiteral("folder") : QStringLiteral("file"), content.state,
             content.then, content.now, content.difference);
}

QSize TALVENCompareCellView::sizeHint() const
{
    return {kMargin * 2 + 200 + 3 * kSizeColumn + kBarWidth, kRowHeight};
}

void TALVENCompareCellView::paintEvent(QPaintEvent* event)
{
    (void)event;
    QPainter painter(this);
    const QRect area = rect().adjusted(kMargin, 2, -kMargin, -2);
    const QPalette& colors = palette();
    const int barLeft = area.right() - kBarWidth + 1;
    const int sizesLeft = barLeft - 3 * kSizeColumn - kMargin;
    const QFontMetrics metrics(font());

    // Name above, state below, in the room the columns leave.
    const int nameWidth = std::max(0, sizesLeft - area.left() - kMargin);
    const QRect nameRect(area.left(), area.top(), nameWidth, area.height() / 2);
    // The state takes the rest of the height, so an odd pixel is not lost: 31 splits into 15 and
    // 16.
    const QRect stateRect(area.left(), area.top() + area.height() / 2, nameWidth, area.height() - area.height() / 2);
    painter.setPen(colors.color(QPalette::Text));
    const QString shownName = content_.isFolder ? content_.name + QStringLiteral("/") : content_.name;
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(shownName, Qt::ElideMiddle, nameWidth));
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    painter.setFont(small);
    painter.setPen(colors.color(QPalette::PlaceholderText));
    painter.drawText(stateRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(small).elidedText(content_.state, Qt::ElideMiddle, nameWidth));
    // The columns below are elided with metrics of the full-size font, so they must be drawn in it
    // too.
    painter.setFont(font());

    painter.setPen(colors.color(QPalette::Text));
    const QString columns[3] = {content_.then, content_.now, content_.difference};
    for (int i = 0; i < 3; ++i) {
        const QRect column(sizesLeft + i * kSizeColumn, area.top(), kSizeColumn - 4, area.height());
        painter.drawText(column, Qt::AlignRight | Qt::AlignVCenter, metrics.elidedText(columns[i], Qt::ElideLeft, column.width()));
    }

    // The bar: a middle line, growth to the right, shrinkage to the left.
    const int middle = barLeft + kBarWidth / 2;
    const int barHeight = 10;
    const int barTop = area.top() + (area.height() - barHeight) / 2;
    painter.setPen(colors.color(QPalette::Mid));
    painter.drawLine(middle, area.top() + 4, middle, area.bottom() - 4);
    // A half bar is 78 pixels at most, rounded: a fraction of 0.25 gives 20, and 0.005 gives 0,
    // which draws nothing.
    const int length = static_cast<int>(content_.barFraction * float(kBarWidth / 2 - 2) + 0.5f);
    if (!content_.unknown && length > 0) {
        const QColor fill = content_.shrank ? QColor(0x3b, 0x9a, 0x5a) : QColor(0xd0, 0x5a, 0x2c);
        const QRect bar = content_.shrank ? QRect(middle - length, barTop, length, barHeight)
                                          : QRect(middle + 1, barTop, length, barHeight);
        painter.fillRect(bar, fill);
    }
}

void TALVENCompareCellView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        TableCellView::mouseReleaseEvent(event);
        return;
    }
    // Selecting comes before the signal: opening a small folder reloads the table during the emit,
    // and the row number would then belong to another level.
    if (TableView* table = tableOf(this))
        table->selectRowIndexes(table->rowForView(this));
    if (content_.isFolder)
        emit openRequested();
    event->accept();
}
