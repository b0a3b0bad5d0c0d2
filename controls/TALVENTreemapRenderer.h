// Draws the map of a level into an image at device pixels, away from the main
// thread: the layout and its shading (scan/), then the labels where they fit.
// The colours of the kinds of files and their names for the legend live here.
//
// Threading: render() runs on any thread (it paints only its own QImage); the
// other functions are pure.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

#include "scan/VNTFileKind.h"
#include "scan/VNTTreemapLayout.h"
#include "scan/VNTTreemapShading.h"

class VNTFileContainer;

struct TALVENTreemapRequest {
    // The level; it shares the ownership of its tree, which the layout's
    // tiles point into.
    std::shared_ptr<const VNTFileContainer> level;
    QSize devicePixels;
    qreal devicePixelRatio = 1;
    QFont font;
    QColor headerColour;     // the folders' name strips
    QColor headerTextColour; // their names: the window's text colour
    // Set by whoever asks for a newer map; the render then stops early.
    std::shared_ptr<std::atomic<bool>> cancel;
    // How many threads lay out and shade the image; 0 is one per core.
    unsigned threads = 0;
};

struct TALVENTreemapFrame {
    VNTTreemapLayout::Status status = VNTTreemapLayout::Status::NothingToShow;
    // RGB32 at the requested device pixels, its device pixel ratio set.
    QImage image;
    std::shared_ptr<const VNTTreemapLayout> layout;
    std::shared_ptr<const VNTFileContainer> level;
    // Time spent, for the benchmark: layout, shading, labels (microseconds).
    int64_t layoutMicroseconds = 0;
    int64_t shadingMicroseconds = 0;
    int64_t labelMicroseconds = 0;
};

class TALVENTreemapRenderer {
public:
    TALVENTreemapRenderer() = delete;

    static TALVENTreemapFrame render(const TALVENTreemapRequest& request);

    // The fixed colour of a kind of file, and its name in the legend.
    static QColor kindColour(VNTFileKind kind);
    static QString kindName(VNTFileKind kind);
    static QColor restColour();
    static QColor folderColour();
    // The shading's palette, with the header colour of the request.
    static VNTTreemapShading::Palette palette(const QColor& headerColour);

    // The height of a folder's name strip, in device pixels, for that font.
    static int headerHeight(const QFont& font, qreal devicePixelRatio);
    // What a rest tile says of itself: "12 small items, 4.00 KB".
    static QString restText(uint32_t count, uint64_t bytes);
    // A size as the table writes it.
    static QString sizeText(uint64_t bytes);
    // An entry's name for the screen: the bytes decoded, on one line.
    static QString displayName(std::string_view bytes);
};
