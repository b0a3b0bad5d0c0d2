// Renders a treemap layout into a plain 32-bit RGB buffer (0xffRRGGBB, one
// word a pixel): every tile shaded by its cushion, in the colour of its kind;
// the header strips of opened folders flat. The cost is one pass over the
// pixels, whatever the number of tiles.
//
// Threading: shadeRows() calls on one buffer may run at once for disjoint
// row ranges; the layout is only read.
#pragma once

#include <atomic>
#include <cstdint>

#include "scan/VNTFileKind.h"

class VNTTreemapLayout;

class VNTTreemapShading {
public:
    struct Palette {
        uint32_t kinds[kVNTFileKindCount]; // files, by VNTFileKind
        uint32_t folder;                   // a folder not opened (too small, or empty)
        uint32_t rest;                     // the gathered small entries
        uint32_t header;                   // the name strip of an opened folder
        uint32_t background;               // pixels no tile covers
    };

    // The built-in colours: one hue per kind, a neutral folder, a grey rest.
    static Palette defaultPalette();

    // Shades rows [rowBegin, rowEnd) of a width x height buffer whose rows are
    // `stride` words apart. False when `cancel` turned true meanwhile.
    static bool shadeRows(const VNTTreemapLayout& layout, const Palette& palette, uint32_t* pixels, int32_t stride,
                          int32_t rowBegin, int32_t rowEnd, const std::atomic<bool>* cancel = nullptr);

    // The whole buffer, in bands on `threads` threads (this one among them);
    // 0 means one per core.
    static bool shade(const VNTTreemapLayout& layout, const Palette& palette, uint32_t* pixels, int32_t stride,
                      unsigned threads = 0, const std::atomic<bool>* cancel = nullptr);

    // The light: what every pixel gets, and what a face turned straight to
    // the light (from the upper left) gets on top, so that a tile's crest is
    // a little brighter than its colour and its far corner a good deal darker.
    static constexpr float kAmbient = 0.30f;
    static constexpr float kDiffuse = 0.80f;
};
