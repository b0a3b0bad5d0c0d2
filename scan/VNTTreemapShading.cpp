// Cushion shading: Lambert lighting of the summed parabolic ridges, per pixel.
#include "scan/VNTTreemapShading.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>
#include <vector>

#include "scan/VNTTreemapLayout.h"

namespace {

// The light's direction, (-1, -1, 10) normalised: from the upper left.
constexpr float kLightX = -0.09901475f;
constexpr float kLightY = -0.09901475f;
constexpr float kLightZ = 0.99014754f;
constexpr unsigned kMostThreads = 8;

void fillFlat(uint32_t* pixels, int32_t stride, int32_t x0, int32_t x1, int32_t y0, int32_t y1, uint32_t colour)
{
    for (int32_t y = y0; y < y1; ++y)
        std::fill(pixels + std::ptrdiff_t(y) * stride + x0, pixels + std::ptrdiff_t(y) * stride + x1, colour);
}

void fillCushion(uint32_t* pixels, int32_t stride, const VNTTreemapTile& tile, int32_t y0, int32_t y1, uint32_t colour,
                 std::vector<float>& columnTerms)
{
    const float r = float((colour >> 16) & 0xff);
    const float g = float((colour >> 8) & 0xff);
    const float b = float(colour & 0xff);
    const float diffuse = VNTTreemapShading::kDiffuse;
    const int32_t width = tile.x1 - tile.x0;
    // The x part of the normal depends on the column only.
    columnTerms.resize(std::size_t(width));
    for (int32_t i = 0; i < width; ++i) {
        const float x = float(tile.x0 + i) + 0.5f;
        columnTerms[std::size_t(i)] = -(2 * tile.cushion[0] * x + tile.cushion[1]);
    }
    for (int32_t y = y0; y < y1; ++y) {
        const float fy = float(y) + 0.5f;
        const float ny = -(2 * tile.cushion[2] * fy + tile.cushion[3]);
        const float lightY = ny * kLightY + kLightZ;
        const float ny2 = ny * ny + 1.0f;
        uint32_t* row = pixels + std::ptrdiff_t(y) * stride + tile.x0;
        for (int32_t i = 0; i < width; ++i) {
            const float nx = columnTerms[std::size_t(i)];
            const float cosine = (nx * kLightX + lightY) / std::sqrt(nx * nx + ny2);
            const float light = VNTTreemapShading::kAmbient + diffuse * std::max(0.0f, cosine);
            const uint32_t cr = uint32_t(std::min(255.0f, r * light));
            const uint32_t cg = uint32_t(std::min(255.0f, g * light));
            const uint32_t cb = uint32_t(std::min(255.0f, b * light));
            row[i] = 0xff000000u | (cr << 16) | (cg << 8) | cb;
        }
    }
}

} // namespace

VNTTreemapShading::Palette VNTTreemapShading::defaultPalette()
{
    Palette palette{};
    // Bright enough that the lit crest of a cushion goes a little past the
    // base colour and the dark side stays readable.
    palette.kinds[int(VNTFileKind::Image)] = 0xff3aa655;      // green
    palette.kinds[int(VNTFileKind::Video)] = 0xffd9534f;      // red
    palette.kinds[int(VNTFileKind::Audio)] = 0xff9b59d0;      // violet
    palette.kinds[int(VNTFileKind::Archive)] = 0xffe08e2b;    // orange
    palette.kinds[int(VNTFileKind::Document)] = 0xff4a90d9;   // blue
    palette.kinds[int(VNTFileKind::Code)] = 0xff2bb3b3;       // teal
    palette.kinds[int(VNTFileKind::Executable)] = 0xffd4c13a; // yellow
    palette.kinds[int(VNTFileKind::DiskImage)] = 0xffc2569b;  // magenta
    palette.kinds[int(VNTFileKind::Other)] = 0xff8f9fb0;      // slate
    palette.folder = 0xffb8a887;                              // sand
    palette.rest = 0xff9a9a9a;                                // grey
    palette.header = 0xffd6d6d6;
    palette.background = 0xff303030;
    return palette;
}

bool VNTTreemapShading::shadeRows(const VNTTreemapLayout& layout, const Palette& palette, uint32_t* pixels,
                                  int32_t stride, int32_t rowBegin, int32_t rowEnd, const std::atomic<bool>* cancel)
{
    const int32_t width = layout.options().width;
    rowBegin = std::max<int32_t>(0, rowBegin);
    rowEnd = std::min<int32_t>(layout.options().height, rowEnd);
    if (rowBegin >= rowEnd || width <= 0)
        return true;
    const std::vector<VNTTreemapTile>& tiles = layout.tiles();
    if (tiles.empty()) {
        fillFlat(pixels, stride, 0, width, rowBegin, rowEnd, palette.background);
        return true;
    }
    std::vector<float> columnTerms;
    std::size_t done = 0;
    for (const VNTTreemapTile& tile : tiles) {
        const int32_t y0 = std::max(tile.y0, rowBegin);
        const int32_t y1 = std::min(tile.y1, rowEnd);
        if (y0 >= y1 || tile.x1 <= tile.x0)
            continue;
        if (tile.opened()) {
            // The children cover the content; only the name strip is ours.
            const int32_t top = std::min(tile.contentTop, y1);
            if (y0 < top)
                fillFlat(pixels, stride, tile.x0, tile.x1, y0, top, palette.header);
            continue;
        }
        uint32_t colour;
        switch (tile.kind) {
        case VNTTreemapTile::Kind::File: colour = palette.kinds[int(tile.fileKind)]; break;
        case VNTTreemapTile::Kind::Folder: colour = palette.folder; break;
        default: colour = palette.rest; break;
        }
        fillCushion(pixels, stride, tile, y0, y1, colour, columnTerms);
        if ((++done & 1023) == 0 && cancel && cancel->load(std::memory_order_relaxed))
            return false;
    }
    return !(cancel && cancel->load(std::memory_order_relaxed));
}

bool VNTTreemapShading::shade(const VNTTreemapLayout& layout, const Palette& palette, uint32_t* pixels, int32_t stride,
                              unsigned threads, const std::atomic<bool>* cancel)
{
    const int32_t height = layout.options().height;
    // Past eight threads a pass over a few million pixels gains nothing: the
    // threads' start costs as much as their share.
    if (threads == 0)
        threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
    // Bands of at least 64 rows: below that a thread costs more than it saves.
    threads = std::max(1u, std::min<unsigned>(threads, unsigned(std::max(1, height / 64))));
    const int32_t band = (height + int32_t(threads) - 1) / int32_t(threads);
    std::vector<std::thread> helpers;
    std::vector<char> results(threads, 1);
    for (unsigned i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back([&, i] {
                results[i] = shadeRows(layout, palette, pixels, stride, int32_t(i) * band, int32_t(i + 1) * band, cancel);
            });
        } catch (const std::system_error&) {
            // No more threads: this one does the bands left over.
            results[0] = shadeRows(layout, palette, pixels, stride, int32_t(i) * band, height, cancel);
            threads = i;
            break;
        }
    }
    const bool own = shadeRows(layout, palette, pixels, stride, 0, band, cancel);
    for (std::thread& t : helpers)
        t.join();
    return own && std::all_of(results.begin(), results.end(), [](char r) { return r != 0; });
}
