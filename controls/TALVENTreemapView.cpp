// The map's widget: renders handed to a background thread, the image shown,
// pointer and keys turned into the level's entries.
#include "controls/TALVENTreemapView.h"

#include <QAccessible>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <utility>

#include "controls/ControlsAccessibility.h"
#include "platform/PlainText.h"
#include "platform/Threads.h"
#include "scan/VNTFileContainer.h"
#include "scan/VNTTreeStorage.h"

namespace {

// A short name for the layout's "no tile" index, which tileAt(), selectedTile() and the parent
// links in pathOf() all use for nothing found.
constexpr uint32_t kNoTile = VNTTreemapTile::kNoTile;

// Copies the bytes of a name undecoded, so that a listener of the signals can match an entry whose
// name is not valid UTF-8.
QByteArray bytesOf(std::string_view name)
{
    return QByteArray(name.data(), qsizetype(name.size()));
}

// Drops a reference to a level; the last one to a large tree on a background
// thread, where freeing millions of nodes does not hold up the window. The layout's
// tiles point into the tree, so a frame gives up its level after its layout.
void releaseLater(std::shared_ptr<const VNTFileContainer> level)
{
    // A few megabytes of tree go in well under a millisecond: those here.
    constexpr std::size_t kReleaseHereBytes = std::size_t(4) << 20;
    // A count of one means this parameter is the last holder. Any other reference simply goes when
    // the function returns, which frees no tree.
    if (level && level.use_count() == 1 && VNTTreeStorage::of(level.get()).bytesReserved() > kReleaseHereBytes)
        runInBackground([level = std::move(level)]() mutable { level.reset(); });
}

// One decimal below ten percent, none from there on: 5 of 200 gives "2.5%", 50 of 200 gives "25%".
// The choice is made before rounding, so a share of 9.97 reads "10.0%".
QString shareText(uint64_t size, uint64_t total)
{
    // An empty level has a total of zero; its shares read as zero instead of dividing by it.
    const double share = total ? 100.0 * double(size) / double(total) : 0.0;
    return QStringLiteral("%1%").arg(share, 0, 'f', share < 10 ? 1 : 0);
}

// The legend's entries: the kinds of files, then folders and the gathered rest.
struct LegendItem {
    QColor colour;
    QString name;
};

// Both legendHeight() and paintLegend() walk this list, so the space measured and the entries
// drawn come from the same names in the same order.
QVector<LegendItem> legendItems()
{
    QVector<LegendItem> items;
    // The cast relies on the kinds being numbered from 0 without gaps up to kVNTFileKindCount.
    for (int kind = 0; kind < kVNTFileKindCount; ++kind)
        items.push_back({TALVENTreemapRenderer::kindColour(VNTFileKind(kind)),
                         TALVENTreemapRenderer::kindName(VNTFileKind(kind))});
    items.push_back({TALVENTreemapRenderer::folderColour(), QStringLiteral("Folders")});
    items.push_back({TALVENTreemapRenderer::restColour(), QStringLiteral("Small items")});
    return items;
}

} // namespace

TALVENTreemapView::TALVENTreemapView(QWidget* parent)
    : QWidget(parent)
{
    installControlsAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    // Qt then does not clear the widget before a paint, so paintEvent() has to cover every pixel
    // itself; it fills the whole rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Map"));
}

TALVENTreemapView::~TALVENTreemapView()
{
    // A running render shares this flag through its request, so the flag outlives the view. The
    // render's result is dropped later, when its QPointer to the view is found null.
    if (cancel_)
        cancel_->store(true);
    // The tree may be large: the last reference goes on a background thread.
    releaseLater(std::move(frame_.level));
    // If the view alone holds one level in both places, the call above sees two holders and only
    // drops its own reference; this call then sees the last one and can move the freeing to the
    // background.
    releaseLater(std::move(level_));
}

QString TALVENTreemapView::nothingToShowText()
{
    return QStringLiteral("Nothing to show");
}

QSize TALVENTreemapView::sizeHint() const
{
    return {320, 240};
}

QSize TALVENTreemapView::minimumSizeHint() const
{
    return {60, 60};
}

// The old frame stays in place until install() replaces it, and it holds its own reference to its
// level, so its tiles remain readable meanwhile. The selected name is kept too; it outlines
// nothing if the new level has no such entry.
void TALVENTreemapView::setLevel(std::shared_ptr<const VNTFileContainer> level, const QString& levelPath)
{
    // The level replaced may hold the last reference to a large tree.
    releaseLater(std::move(level_));
    level_ = std::move(level);
    levelPath_ = levelPath;
    requestRender();
}

void TALVENTreemapView::setSelectedName(const std::string& name)
{
    // Only a changed name costs a repaint. The outline is painted over the image, so no new render
    // is needed.
    if (name == selectedName_)
        return;
    selectedName_ = name;
    update();
}

// Breaks the entries into rows exactly as paintLegend() does; the two must change together, or the
// legend is drawn outside the space kept for it.
int TALVENTreemapView::legendHeight() const
{
    // As many rows as the entries need at this width, while the map keeps
    // two thirds of the view.
    const QFontMetrics metrics = fontMetrics();
    const int row = metrics.height() + 8;
    const int swatch = metrics.height() - 4;
    int rows = 1;
    int x = 4;
    for (const LegendItem& item : legendItems()) {
        const int width = swatch + 4 + metrics.horizontalAdvance(item.name) + 12;
        // The first entry of a row never wraps, however wide it is, which rules out empty rows.
        // The 12 is the gap after an entry and may hang over the edge, so it is left out of the
        // test.
        if (x > 4 && x + width - 12 > this->width()) {
            ++rows;
            x = 4;
        }
        x += width;
    }
    // Two rows of 24 need a view at least 144 high and then take 48. At 143 the legend is dropped
    // entirely and the map gets the full height.
    return height() >= 3 * rows * row ? rows * row : 0;
}

QRect TALVENTreemapView::mapRect() const
{
    return QRect(0, 0, width(), std::max(0, height() - legendHeight()));
}

// The image size a render should have now. Rounded to the nearest pixel, so a map 333 wide at a
// ratio of 1.5 (499.5) asks for 500.
QSize TALVENTreemapView::wantedDevicePixels() const
{
    const qreal dpr = devicePixelRatioF();
    const QRect map = mapRect();
    return QSize(int(std::lround(map.width() * dpr)), int(std::lround(map.height() * dpr)));
}

bool TALVENTreemapView::frameFitsSize() const
{
    // A frame without an image has no size to compare, so it fits when its layout was made for the
    // current level. Without that case paintEvent() would ask again at each repaint for a level
    // that yields no image. Before the first render there is no layout, so the answer is false.
    return frame_.image.isNull() ? frame_.layout && frame_.level == level_
                                 : frame_.image.size() == wantedDevicePixels() &&
                                       frame_.image.devicePixelRatio() == devicePixelRatioF();
}

// Replaces any running render with one for the present level, size, font and colours. Everything
// taken from the widget is copied into the request here, because the background thread must not
// touch the widget.
void TALVENTreemapView::requestRender()
{
    // Relaxed order is enough: the flag only lets the old render stop early. A result that still
    // arrives is turned away by its generation in install().
    if (cancel_)
        cancel_->store(true, std::memory_order_relaxed);
    // Each request gets its own flag. Setting the old one back to false could revive the render
    // that was just cancelled.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    const uint64_t generation = ++generation_;
    TALVENTreemapRequest request;
    request.level = level_;
    request.devicePixels = wantedDevicePixels();
    request.devicePixelRatio = devicePixelRatioF();
    request.font = font();
    request.headerColour = palette().color(QPalette::Window).darker(112);
    request.headerTextColour = palette().color(QPalette::WindowText);
    request.cancel = cancel_;
    // Set before the thread starts, so that a paint in between does not queue a second request.
    rendering_ = true;
    // The view may be destroyed while the render runs. The pointer is tested on the main thread,
    // where the view is also destroyed, so it cannot vanish between the test and the call.
    QPointer<TALVENTreemapView> self(this);
    // The request moves into the task and keeps the level's tree alive for as long as the render
    // reads it, even if setLevel() replaces the level meanwhile.
    const bool started = runInBackground([request = std::move(request), generation, self]() mutable {
        TALVENTreemapFrame frame = TALVENTreemapRenderer::render(request);
        // The main thread takes a copy and leaves the capture as it is: the
        // capture may be destroyed here, after the main thread has run it.
        runOnMainThread([self, generation, frame = std::move(frame)] {
            if (self)
                self->install(frame, generation);
        });
    });
    if (!started) {
        // No thread to be had: the old picture stays, and no repaint is
        // asked for, which would only ask again.
        rendering_ = false;
        return;
    }
    update();
}

// Runs on the main thread with a finished frame and makes it the one on screen, unless a newer
// request has been made since.
void TALVENTreemapView::install(TALVENTreemapFrame frame, uint64_t generation)
{
    // A render can finish just before its cancel flag is set, so the generation decides, not the
    // status alone. The rendering_ flag is left as it is here, since it belongs to the newer
    // request.
    if (generation != generation_ || frame.status == VNTTreemapLayout::Status::Cancelled) {
        releaseLater(std::move(frame.level));
        return;
    }
    rendering_ = false;
    // After the swap the parameter holds the replaced frame, whose level is handed on for release.
    std::swap(frame_, frame);
    // The frame replaced may hold the last reference to a large tree.
    releaseLater(std::move(frame.level));
    // The accessible list compares this count with the one it last saw, so it must rise only once
    // frame_ holds the new frame.
    ++framesShown_;
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent change(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&change);
    }
    // Emitted last, so that a listener reading frame() or isRendering() sees the new state.
    emit frameShown();
}

// Maps device pixels of the image to widget coordinates by the ratio of the two sizes, which also
// holds while an old image is shown stretched. With an image 600 wide on a map 300 wide, a tile at
// 101 with width 99 covers 50.5 to 100 and grows outward to 50 to 100.
QRect TALVENTreemapView::widgetRectOf(const VNTTreemapTile& tile) const
{
    const QRect map = mapRect();
    const QSize pixels = frame_.image.isNull() ? wantedDevicePixels() : frame_.image.size();
    if (pixels.isEmpty())
        return {};
    const qreal sx = qreal(map.width()) / pixels.width();
    const qreal sy = qreal(map.height()) / pixels.height();
    const QRectF r(map.left() + tile.x0 * sx, map.top() + tile.y0 * sy, tile.width() * sx, tile.height() * sy);
    return r.toAlignedRect();
}

// The reverse of widgetRectOf(), taking the centre of the widget pixel. With an image 600 wide on
// a map 300 wide, x = 10 gives (10 + 0.5) * 2 = 21.
uint32_t TALVENTreemapView::tileAt(const QPoint& position) const
{
    if (!frame_.layout || frame_.status != VNTTreemapLayout::Status::Laid || frame_.image.isNull())
        return kNoTile;
    const QRect map = mapRect();
    if (!map.contains(position))
        return kNoTile;
    const QSize pixels = frame_.image.size();
    const qreal sx = qreal(pixels.width()) / std::max(1, map.width());
    const qreal sy = qreal(pixels.height()) / std::max(1, map.height());
    return frame_.layout->tileAt(int32_t(std::floor((position.x() - map.left() + 0.5) * sx)),
                                 int32_t(std::floor((position.y() - map.top() + 0.5) * sy)));
}

// Looks the selection up by name each time, because a tile index means something only within its
// own layout. A tile returned here always has an item, which keyPressEvent() relies on.
uint32_t TALVENTreemapView::selectedTile() const
{
    if (selectedName_.empty() || !frame_.layout)
        return kNoTile;
    const auto& tiles = frame_.layout->tiles();
    // Only the level's own tiles are searched, so an entry of the same name deeper in a folder is
    // not taken for the selection.
    for (uint32_t i = 0; i < frame_.layout->levelTileCount(); ++i)
        if (tiles[i].item && tiles[i].item->itemName() == selectedName_)
            return i;
    return kNoTile;
}

// Chooses an entry on the user's behalf, unlike setSelectedName(), which stays silent. Callers may
// pass kNoTile or a tile of gathered small items; both leave the selection unchanged.
void TALVENTreemapView::select(uint32_t levelTile)
{
    if (levelTile == kNoTile || !frame_.layout)
        return;
    const VNTTreemapTile& tile = frame_.layout->tiles()[levelTile];
    if (!tile.item)
        return;
    // A copy of the bytes, so the selection does not depend on the frame or its tree staying
    // alive.
    selectedName_ = std::string(tile.item->itemName());
    update();
    emit entrySelected(bytesOf(selectedName_));
}

// Climbs the parent links from the tile to the level and puts each name in front. The result is
// for reading only, as the names pass through displayName(). Callers make sure that there is a
// layout and that the tile is in it.
QString TALVENTreemapView::pathOf(uint32_t tile) const
{
    const auto& tiles = frame_.layout->tiles();
    QStringList names;
    for (uint32_t t = tile; t != kNoTile; t = tiles[t].parent)
        if (tiles[t].item)
            names.prepend(TALVENTreemapRenderer::displayName(tiles[t].item->itemName()));
    QString base = PlainText::singleLine(levelPath_);
    // Trailing slashes go because the join adds its own: "/Users/" with a and b gives
    // "/Users/a/b". For the level "/" the base becomes empty and the result is "/a/b".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    names.prepend(base);
    return names.join(QLatin1Char('/'));
}

QString TALVENTreemapView::toolTipAt(const QPoint& position) const
{
    const uint32_t tile = tileAt(position);
    if (tile == kNoTile)
        return {};
    const VNTTreemapTile& t = frame_.layout->tiles()[tile];
    const uint64_t total = frame_.layout->total();
    QString what;
    if (t.item) {
        what = pathOf(tile);
    } else {
        // A tile without a parent lies directly in the level, so the level's own path names the
        // folder.
        const QString inFolder = t.parent == kNoTile ? PlainText::singleLine(levelPath_) : pathOf(t.parent);
        // Only the part before the comma is used, "12 small items" from "12 small items, 4.00 KB",
        // since the size follows on the second line.
        what = QStringLiteral("%1 in %2").arg(TALVENTreemapRenderer::restText(t.count, t.size).section(',', 0, 0),
                                              inFolder);
    }
    // All the texts go in through one arg() call, which replaces in a single pass; a file name
    // containing "%2" is therefore shown as it is. Chained calls would fill it in.
    return QStringLiteral("%1\n%2, %3 of the level")
        .arg(what, TALVENTreemapRenderer::sizeText(t.size), shareText(t.size, total));
}

// Reads the frame on screen, not the level, so the list matches what is drawn. Skipped tiles do
// not count towards the limit, and a frame that is not laid out gives an empty list.
QVector<TALVENTreemapView::Entry> TALVENTreemapView::largestEntries(int count) const
{
    QVector<Entry> entries;
    if (!frame_.layout || frame_.status != VNTTreemapLayout::Status::Laid)
        return entries;
    const auto& tiles = frame_.layout->tiles();
    const uint64_t total = frame_.layout->total();
    // The level's tiles come largest first, the rest last.
    for (uint32_t i = 0; i < frame_.layout->levelTileCount() && entries.size() < count; ++i) {
        const VNTTreemapTile& tile = tiles[i];
        if (!tile.item && tile.size == 0)
            continue; // empty entries gathered: nothing on the map to read
        Entry entry;
        entry.rect = widgetRectOf(tile);
        if (tile.item) {
            entry.name = std::string(tile.item->itemName());
            entry.isFolder = tile.item->isContainer();
            entry.text = QStringLiteral("%1, %2, %3")
                             .arg(TALVENTreemapRenderer::displayName(entry.name),
                                  TALVENTreemapRenderer::sizeText(tile.size), shareText(tile.size, total));
        } else {
            // The name stays empty for the gathered small items; the accessible item takes that as
            // a sign that it cannot be selected.
            entry.text = QStringLiteral("%1, %2")
                             .arg(TALVENTreemapRenderer::restText(tile.count, tile.size), shareText(tile.size, total));
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool TALVENTreemapView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        // Moving onto a spot without a tile takes away the tip of the previous one.
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), PlainText::toolTip(text), this);
        return true;
    }
    return QWidget::event(event);
}

void TALVENTreemapView::paintEvent(QPaintEvent* event)
{
    (void)event;
    QPainter painter(this);
    const QRect map = mapRect();
    painter.fillRect(rect(), palette().color(QPalette::Window));
    // A new size or screen whose render has not been asked for yet.
    if (!rendering_ && !frameFitsSize())
        QMetaObject::invokeMethod(this, &TALVENTreemapView::requestRender, Qt::QueuedConnection);

    // Both levels are tested: after setLevel(nullptr) the old picture is no longer drawn, even
    // though its frame is still held until the next install().
    if (!frame_.image.isNull() && frame_.level && level_) {
        if (frame_.image.size() == wantedDevicePixels())
            painter.drawImage(map.topLeft(), frame_.image);
        else
            painter.drawImage(map, frame_.image); // the old image, scaled, until the new one is ready
        const uint32_t selected = selectedTile();
        if (selected != kNoTile) {
            const QRect outline = widgetRectOf(frame_.layout->tiles()[selected]);
            painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
            painter.setBrush(Qt::NoBrush);
            // The pen is two pixels wide and centred on the line, so the rectangle is drawn in by
            // one to keep the outline within its tile.
            painter.drawRect(outline.adjusted(1, 1, -1, -1));
            if (hasFocus()) {
                painter.setPen(QPen(palette().color(QPalette::HighlightedText), 1, Qt::DotLine));
                painter.drawRect(outline.adjusted(3, 3, -4, -4));
            }
        }
    } else if (!rendering_ || !level_) {
        // Reached without an image when no render is running or no level is set. While the first
        // image of a level is being made the map stays blank, so the text does not flash up.
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(map, Qt::AlignCenter, nothingToShowText());
    }
    // With no tile to carry the focus mark, a dotted line round the whole map shows that the keys
    // go here.
    if (hasFocus() && selectedTile() == kNoTile) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawRect(map.adjusted(0, 0, -1, -1));
    }
    paintLegend(painter);
}

void TALVENTreemapView::paintLegend(QPainter& painter) const
{
    const int height = legendHeight();
    if (height == 0)
        return;
    const QFontMetrics metrics = fontMetrics();
    const int row = metrics.height() + 8;
    const int swatch = metrics.height() - 4;
    int x = 4;
    int y = this->height() - height;
    painter.setPen(palette().color(QPalette::WindowText));
    for (const LegendItem& item : legendItems()) {
        const int width = swatch + 4 + metrics.horizontalAdvance(item.name) + 12;
        // The same test as in legendHeight(), gap left out, so the rows drawn are the rows
        // counted.
        if (x > 4 && x + width - 12 > this->width()) {
            x = 4;
            y += row;
        }
        painter.fillRect(QRect(x, y + (row - swatch) / 2, swatch, swatch), item.colour);
        // Shortening takes effect only for an entry that is wider than the view on its own, since
        // others that would not fit have moved to the next row.
        painter.drawText(QRect(x + swatch + 4, y, width - swatch - 4, row), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(item.name, Qt::ElideRight, this->width() - x - swatch - 4));
        x += width;
    }
}

void TALVENTreemapView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Each step of a resize cancels the render before it; paintEvent() stretches the old image
    // until one of them finishes.
    requestRender();
}

void TALVENTreemapView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        // Font and colours are drawn into the image, and frameFitsSize() compares only size and
        // pixel ratio, so a paint would not notice these changes.
        requestRender();
        break;
    default:
        break;
    }
}

void TALVENTreemapView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A right click chooses its tile too, so that a context menu acts on it.
    setFocus(Qt::MouseFocusReason);
    const uint32_t tile = tileAt(event->position().toPoint());
    // The tile hit may lie deep inside a folder. The selection is always an entry of the level, so
    // it goes to the level's tile that contains it.
    if (tile != kNoTile)
        select(frame_.layout->levelTileOf(tile));
    if (event->button() == Qt::RightButton)
        QWidget::mousePressEvent(event);
}

void TALVENTreemapView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    const uint32_t tile = tileAt(event->position().toPoint());
    if (tile == kNoTile)
        return;
    // As with a click, a hit deep inside a folder stands for the level's entry around it, so one
    // double click goes down one level only. A file or the gathered small items emit nothing.
    const VNTTreemapTile& levelTile = frame_.layout->tiles()[frame_.layout->levelTileOf(tile)];
    if (levelTile.item && levelTile.item->isContainer())
        emit entryActivated(bytesOf(levelTile.item->itemName()));
}

void TALVENTreemapView::keyPressEvent(QKeyEvent* event)
{
    // Without tiles the keys have no meaning here and go to the base class, which lets a parent
    // handle them.
    if (!frame_.layout || frame_.layout->levelTileCount() == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    using D = VNTTreemapLayout::Direction;
    const uint32_t current = selectedTile();
    auto move = [&](D direction) {
        // With nothing selected, any arrow starts at tile 0, the largest entry. If the neighbour
        // is kNoTile or has no item, select() ignores it and the selection stays.
        select(current == kNoTile ? 0 : frame_.layout->neighbour(current, direction));
    };
    switch (event->key()) {
    case Qt::Key_Left: move(D::Left); return;
    case Qt::Key_Right: move(D::Right); return;
    case Qt::Key_Up: move(D::Up); return;
    case Qt::Key_Down: move(D::Down); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The item needs no null test, because selectedTile() returns only tiles that have one.
        // The key is used up even when a file is selected and nothing is emitted.
        if (current != kNoTile && frame_.layout->tiles()[current].item->isContainer())
            emit entryActivated(bytesOf(selectedName_));
        return;
    case Qt::Key_Space:
        if (current != kNoTile && !frame_.layout->tiles()[current].item->isContainer())
            emit previewRequested(bytesOf(selectedName_));
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TALVENTreemapView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The focus lines depend on hasFocus() at the time of painting, so gaining or losing focus
    // needs a repaint, but no render.
    update();
}

void TALVENTreemapView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}
