// The geometry of the map of a level: a squarified treemap of the level's
// subtree in device pixels, with the cushion surface of every tile. Only the
// tiles that can be drawn are made: a folder whose rectangle is under the tile
// limit is not opened, and the entries of a folder too small to get a tile of
// their own are gathered into one "rest" tile per folder, so that every byte
// of the level has its place on the map and the work is bounded by the
// tiles drawn, not by the entries of the tree.
//
// Threading: a layout belongs to one thread at a time; layOut() shares the
// folders below the level among threads of its own (Options::threads) and
// joins them before it returns. It only reads the tree, so any number of
// layouts may run over one finished tree at once; the tree must outlive the
// layout's use of its tiles (they point into it).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "scan/VNTFileKind.h"

class VNTFileContainer;
class VNTFileItem;

struct VNTTreemapTile {
    enum class Kind : uint8_t {
        File,
        Folder, // opened (children laid out inside) or not
        Rest,   // the entries of one folder too small for tiles of their own
    };

    static constexpr uint32_t kNoTile = std::numeric_limits<uint32_t>::max();

    // The rectangle in device pixels, x0 and y0 inside, x1 and y1 just outside.
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    // Where an opened folder's children start: below its header strip, or y0
    // when it has none.
    int32_t contentTop = 0;
    // The entry; none for a rest tile.
    const VNTFileItem* item = nullptr;
    // Bytes: the entry's total, or for a rest tile the gathered entries' and
    // the folder's own bytes.
    uint64_t size = 0;
    // A rest tile: how many entries it gathers.
    uint32_t count = 0;
    // The enclosing folder's tile; kNoTile for the level's own entries.
    uint32_t parent = kNoTile;
    // An opened folder's tiles are firstChild .. firstChild + childCount - 1.
    uint32_t firstChild = kNoTile;
    uint32_t childCount = 0;
    // 0 for the level's own entries.
    uint32_t depth = 0;
    Kind kind = Kind::File;
    VNTFileKind fileKind = VNTFileKind::Other;
    // The cushion: the surface z = a x^2 + b x + c y^2 + d y over the tile,
    // in device pixels, its ridges summed from the level down.
    float cushion[4] = {0, 0, 0, 0};

    int32_t width() const { return x1 - x0; }
    int32_t height() const { return y1 - y0; }
    bool opened() const { return childCount > 0; }
    bool contains(int32_t x, int32_t y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

class VNTTreemapLayout {
public:
    struct Options {
        int32_t width = 0; // device pixels
        int32_t height = 0;
        // No tile is made with a side under this many pixels (rest tiles
        // excepted: they hold what is left, however thin).
        int32_t minimumSide = 3;
        // Height of a folder's name strip; 0 for none. A folder gets one only
        // where its rectangle is at least three strips high and four wide.
        int32_t headerHeight = 0;
        // The cushions: the ridge height of the level's own entries, and the
        // factor it shrinks by at each level further down.
        float ridgeHeight = 0.30f;
        float ridgeScale = 0.80f;
        // Threads that share the folders below the level; 0 is one per core.
        unsigned threads = 1;
    };

    enum class Status {
        Laid,
        NothingToShow, // no entries, no bytes, no pixels, or no memory for the tiles
        Cancelled,
    };

    // Lays out the subtree of `level` into `options.width` x `options.height`
    // pixels, replacing the tiles of any layout before. `cancel`, when given,
    // is watched throughout: once true the layout stops with Cancelled (and
    // its tiles are not to be used).
    Status layOut(const VNTFileContainer& level, const Options& options, const std::atomic<bool>* cancel = nullptr);

    const std::vector<VNTTreemapTile>& tiles() const { return tiles_; }
    const Options& options() const { return options_; }
    // The level's total bytes (own size and every descendant), as laid out.
    uint64_t total() const { return total_; }
    // The tiles of the level's own entries (and its rest tile) are 0 .. this - 1.
    uint32_t levelTileCount() const { return levelTiles_; }

    // The deepest tile at the pixel, or kNoTile outside the map.
    uint32_t tileAt(int32_t x, int32_t y) const;
    // The tile of the level's own entry that holds `tile` (itself at depth 0).
    uint32_t levelTileOf(uint32_t tile) const;

    enum class Direction { Left, Right, Up, Down };
    // Among the level's own entries' tiles (not its rest): the nearest one
    // beside `tile` in that direction (sharing some of its edge's span if any
    // does), or kNoTile.
    uint32_t neighbour(uint32_t tile, Direction direction) const;

private:
    struct Rect {
        double x, y, w, h;
    };
    struct Task {
        const VNTFileContainer* folder;
        Rect content;
        uint32_t tile; // the folder's own tile (a worker's reference), kNoTile for the level
        uint32_t depth;
        float cushion[4];
        double ridge; // the height of the folder's own ridge
    };
    struct Entry {
        const VNTFileItem* item;
        uint64_t size;
        uint32_t index; // listing order, for equal sizes
    };
    struct Worker;
    struct Queue;

    bool layOutFolder(Worker& worker, const Task& task, std::vector<Task>& tasks) const;
    void work(Worker& worker, Queue& queue, const std::atomic<bool>* cancel) const;
    // Squarifies worker.entries[0, count) and, when `withRest`, one more of
    // `restSize` bytes, into `rect`; the rectangles go to worker.rects.
    static void squarify(Worker& worker, std::size_t count, bool withRest, double restSize, const Rect& rect);
    static void addRidges(float cushion[4], const Rect& rect, double height);

    Options options_;
    std::vector<VNTTreemapTile> tiles_;
    uint64_t total_ = 0;
    uint32_t levelTiles_ = 0;
};
