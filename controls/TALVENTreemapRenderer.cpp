// The render job of the map: layout, shading and labels.
#include "controls/TALVENTreemapRenderer.h"

#include <QFontMetrics>
#include <QPainter>

#include <chrono>
#include <cmath>
#include <string_view>

#include "platform/PlainText.h"
#include "scan/VNTFileContainer.h"
#include "scan/VNTSizeText.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t microsecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
}

// A request without a cancel flag can't be cancelled. Relaxed order is enough, as only the flag's
// own value is read here and no other data is taken to be ready because of it.
bool cancelled(const TALVENTreemapRequest& request)
{
    return request.cancel && request.cancel->load(std::memory_order_relaxed);
}

// Black on light tiles, white on dark ones.
QColor textOn(const QColor& colour)
{
    // Green weighs most and blue least, as the eye sees them: pure green gives 0.587 and gets dark
    // text, pure red gives 0.299 and gets light text.
    const double luma = 0.299 * colour.redF() + 0.587 * colour.greenF() + 0.114 * colour.blueF();
    return luma > 0.55 ? QColor(0x10, 0x10, 0x10) : QColor(0xfa, 0xfa, 0xfa);
}

// The flat colour of a tile, used to choose a readable text colour without reading back the shaded
// pixels.
QColor baseColourOf(const VNTTreemapTile& tile)
{
    switch (tile.kind) {
    case VNTTreemapTile::Kind::File: return TALVENTreemapRenderer::kindColour(tile.fileKind);
    case VNTTreemapTile::Kind::Folder: return TALVENTreemapRenderer::folderColour();
    default: return TALVENTreemapRenderer::restColour();
    }
}

// Tiles are laid out in device pixels while the painter works in logical units, so each measure is
// divided by the ratio before it is compared with the font's. A cancel returns midway with some
// labels undrawn; render() tests the flag again afterwards.
void drawLabels(QPainter& painter, const VNTTreemapLayout& layout, const TALVENTreemapRequest& request)
{
    const qreal dpr = request.devicePixelRatio;
    const QFontMetrics metrics(request.font);
    const qreal lineHeight = metrics.height();
    const qreal pad = 3;
    // Too small to read: under two average characters and a line.
    const qreal minimumWidth = metrics.averageCharWidth() * 3 + 2 * pad;
    std::size_t drawn = 0;
    for (const VNTTreemapTile& tile : layout.tiles()) {
        // The flag is read once in 256 tiles, first at the 256th, to keep the atomic load out of
        // most rounds.
        if ((++drawn & 255) == 0 && cancelled(request))
            return;
        const QRectF box(tile.x0 / dpr, tile.y0 / dpr, tile.width() / dpr, tile.height() / dpr);
        if (box.width() < minimumWidth)
            continue;
        // An opened tile is labelled only in the strip between its top and contentTop. This branch
        // reads the item without a null test, so an opened tile must have one.
        if (tile.opened()) {
            const qreal strip = (tile.contentTop - tile.y0) / dpr;
            if (strip < lineHeight)
                continue;
            const QRectF header(box.left() + pad, box.top(), box.width() - 2 * pad, strip);
            painter.setPen(request.headerTextColour);
            const QString name = TALVENTreemapRenderer::displayName(tile.item->itemName());
            painter.drawText(header, Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(name, Qt::ElideRight, int(header.width())));
            continue;
        }
        // The inner box loses pad / 2 at the top and at the bottom, so this leaves room for at
        // least one full line.
        if (box.height() < lineHeight + pad)
            continue;
        const QString name = tile.item ? TALVENTreemapRenderer::displayName(tile.item->itemName())
                                       : TALVENTreemapRenderer::restText(tile.count, tile.size);
        const QRectF inner = box.adjusted(pad, pad / 2, -pad, -pad / 2);
        painter.setPen(textOn(baseColourOf(tile)));
        const QString first = metrics.elidedText(name, Qt::ElideRight, int(inner.width()));
        // A tile without an item stays on one line because restText() already includes the size.
        // With a line height of 15, a box 33 high has 30 inside and just fits two lines.
        const bool twoLines = tile.item && inner.height() >= 2 * lineHeight;
        if (!twoLines) {
            painter.drawText(inner, Qt::AlignLeft | Qt::AlignTop, first);
            continue;
        }
        painter.drawText(QRectF(inner.left(), inner.top(), inner.width(), lineHeight), Qt::AlignLeft | Qt::AlignTop,
                         first);
        const QString size = metrics.elidedText(TALVENTreemapRenderer::sizeText(tile.size), Qt::ElideRight,
                                                int(inner.width()));
        painter.drawText(QRectF(inner.left(), inner.top() + lineHeight, inner.width(), lineHeight),
                         Qt::AlignLeft | Qt::AlignTop, size);
    }
}

} // namespace

QColor TALVENTreemapRenderer::kindColour(VNTFileKind kind)
{
    // The enum's value is the index, so the palette's kinds must stay in the order of VNTFileKind.
    return QColor::fromRgb(VNTTreemapShading::defaultPalette().kinds[int(kind)]);
}

QString TALVENTreemapRenderer::kindName(VNTFileKind kind)
{
    switch (kind) {
    case VNTFileKind::Image: return QStringLiteral("Images");
    case VNTFileKind::Video: return QStringLiteral("Video");
    case VNTFileKind::Audio: return QStringLiteral("Audio");
    case VNTFileKind::Archive: return QStringLiteral("Archives");
    case VNTFileKind::Document: return QStringLiteral("Documents");
    case VNTFileKind::Code: return QStringLiteral("Code");
    case VNTFileKind::Executable: return QStringLiteral("Programs and libraries");
    case VNTFileKind::DiskImage: return QStringLiteral("Disk images");
    case VNTFileKind::Other: break;
    }
    return QStringLiteral("Other");
}

QColor TALVENTreemapRenderer::restColour()
{
    return QColor::fromRgb(VNTTreemapShading::defaultPalette().rest);
}

QColor TALVENTreemapRenderer::folderColour()
{
    return QColor::fromRgb(VNTTreemapShading::defaultPalette().folder);
}

VNTTreemapShading::Palette TALVENTreemapRenderer::palette(const QColor& headerColour)
{
    VNTTreemapShading::Palette palette = VNTTreemapShading::defaultPalette();
    // An invalid colour keeps the default header shade.
    if (headerColour.isValid())
        palette.header = headerColour.rgb();
    return palette;
}

int TALVENTreemapRenderer::headerHeight(const QFont& font, qreal devicePixelRatio)
{
    // Rounding up keeps the strip at least a line high after drawLabels() divides by the ratio: a
    // font height of 15 at 1.5 gives 25.5, so 26 pixels, or 17.3 units.
    return int(std::ceil((QFontMetrics(font).height() + 2) * devicePixelRatio));
}

QString TALVENTreemapRenderer::sizeText(uint64_t bytes)
{
    return QString::fromStdString(VNTSizeText(VNTNumber::fromUnsigned(bytes), kVNTRowSizeMarkers));
}

QString TALVENTreemapRenderer::restText(uint32_t count, uint64_t bytes)
{
    const QString items = count == 1 ? QStringLiteral("1 small item") : QStringLiteral("%1 small items").arg(count);
    return QStringLiteral("%1, %2").arg(items, sizeText(bytes));
}

QString TALVENTreemapRenderer::displayName(std::string_view bytes)
{
    // The length is passed because a string_view need not end in a null byte; bytes that aren't
    // valid UTF-8 become replacement characters.
    return PlainText::singleLine(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
}

// Runs layout, shading and labels in turn, timing each. The image is put in the frame only at the
// very end, so every early return leaves it unset, while the layout is handed over even when a
// later stage stops.
TALVENTreemapFrame TALVENTreemapRenderer::render(const TALVENTreemapRequest& request)
{
    TALVENTreemapFrame frame;
    frame.level = request.level;
    auto layout = std::make_shared<VNTTreemapLayout>();
    const QSize size = request.devicePixels;
    if (!request.level || size.isEmpty()) {
        frame.layout = layout;
        return frame;
    }
    VNTTreemapLayout::Options options;
    options.width = size.width();
    options.height = size.height();
    options.minimumSide = 3;
    options.headerHeight = headerHeight(request.font, request.devicePixelRatio);
    options.threads = request.threads;

    Clock::time_point start = Clock::now();
    frame.status = layout->layOut(*request.level, options, request.cancel.get());
    frame.layoutMicroseconds = microsecondsSince(start);
    frame.layout = layout;
    if (frame.status != VNTTreemapLayout::Status::Laid)
        return frame;

    start = Clock::now();
    // 0xffRRGGBB words, one a pixel: what the shading writes.
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull()) {
        // No memory for the image: nothing to show rather than a crash.
        frame.status = VNTTreemapLayout::Status::NothingToShow;
        return frame;
    }
    auto* pixels = reinterpret_cast<uint32_t*>(image.bits());
    // The stride is passed in 32-bit words, not bytes: a row of 400 bytes is 100 words.
    const bool shaded = VNTTreemapShading::shade(*layout, palette(request.headerColour), pixels,
                                                 int32_t(image.bytesPerLine() / 4), request.threads,
                                                 request.cancel.get());
    frame.shadingMicroseconds = microsecondsSince(start);
    if (!shaded) {
        frame.status = VNTTreemapLayout::Status::Cancelled;
        return frame;
    }

    start = Clock::now();
    // Set before the painter opens, so that it draws in logical units: 800 pixels at a ratio of 2
    // are 400 units wide.
    image.setDevicePixelRatio(request.devicePixelRatio);
    {
        // The inner block ends the painter before the image is moved into the frame; an image must
        // not be moved while it is being painted on.
        QPainter painter(&image);
        painter.setFont(request.font);
        painter.setRenderHint(QPainter::TextAntialiasing);
        drawLabels(painter, *layout, request);
    }
    frame.labelMicroseconds = microsecondsSince(start);
    // Catches the early return of drawLabels(), so a partly labelled image isn't handed out. A
    // cancel that arrives just after the last label drops the finished image too.
    if (cancelled(request)) {
        frame.status = VNTTreemapLayout::Status::Cancelled;
        return frame;
    }
    frame.image = std::move(image);
    return frame;
}
