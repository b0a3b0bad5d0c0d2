// Squarified layout (Bruls, Huizing, van Wijk 2000) with cushion ridges (van
// Wijk, van de Wetering 1999), gathering what is too small to draw.
#include "scan/VNTTreemapLayout.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "scan/VNTFileContainer.h"
#include "scan/VNTSaturatingSum.h"

namespace {

int32_t pixel(double v)
{
    return static_cast<int32_t>(std::floor(v + 0.5));
}

uint64_t sizeOf(const VNTFileItem& item)
{
    return item.isContainer() ? static_cast<const VNTFileContainer&>(item).valueOfSubitems() : item.itemSize();
}

// How many times the cut of thin tiles is tried exactly before it cuts by
// an eighth at a time, so that no folder can make the layout quadratic.
constexpr int kExactCuts = 4;

constexpr std::size_t kPrefetchAhead = 64;

} // namespace

void VNTTreemapLayout::addRidges(float cushion[4], const Rect& rect, double height)
{
    // z = -4h/w (x - x1)(x - x2): a parabola over the span, sloping 4h at its
    // ends whatever the span's width.
    if (rect.w > 0) {
        const double slope = 4 * height / rect.w;
        cushion[0] -= static_cast<float>(slope);
        cushion[1] += static_cast<float>(slope * (2 * rect.x + rect.w));
    }
    if (rect.h > 0) {
        const double slope = 4 * height / rect.h;
        cushion[2] -= static_cast<float>(slope);
        cushion[3] += static_cast<float>(slope * (2 * rect.y + rect.h));
    }
}

// A tile made by a worker is known by the worker's number and its place in
// that worker's list until the lists are joined.
namespace {

constexpr int kIndexBits = 26;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
// More threads than this wait on each other for the few large folders.
constexpr unsigned kMostWorkers = 8;

uint32_t reference(unsigned worker, std::size_t index)
{
    return (uint32_t(worker) << kIndexBits) | uint32_t(index);
}

} // namespace

struct VNTTreemapLayout::Worker {
    unsigned number = 0;
    std::vector<VNTTreemapTile> tiles;
    // An opened folder's children: its tile (a reference), where they start
    // in this worker's list, how many.
    struct Children {
        uint32_t folder;
        uint32_t first;
        uint32_t count;
    };
    std::vector<Children> children;
    std::vector<Entry> entries;
    std::vector<double> areas;
    std::vector<Rect> rects;
    std::vector<Task> stack;
    bool failed = false;
};

// The folders big enough to be worth handing to another thread; smaller
// ones stay with the worker that opened them.
struct VNTTreemapLayout::Queue {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Task> tasks;
    std::size_t open = 0; // tasks made and not yet laid out, in the queue or on a worker's stack
    bool stop = false;
    double shareArea = 0;
};

VNTTreemapLayout::Status VNTTreemapLayout::layOut(const VNTFileContainer& level, const Options& options,
                                                  const std::atomic<bool>* cancel)
{
    tiles_.clear();
    options_ = options;
    options_.minimumSide = std::max<int32_t>(1, options_.minimumSide);
    levelTiles_ = 0;
    total_ = level.valueOfSubitems();
    if (options_.width <= 0 || options_.height <= 0 || level.subitems().empty())
        return Status::NothingToShow;

    unsigned threads = options_.threads ? options_.threads : std::max(1u, std::thread::hardware_concurrency());
    threads = std::min(threads, kMostWorkers);
    // A thread lays out about 40,000 pixels' worth of tiles before it pays for itself.
    const double area = double(options_.width) * double(options_.height);
    threads = std::clamp<unsigned>(unsigned(std::min(double(threads), area / 40000.0)), 1u, kMostWorkers);

    std::vector<Worker> workers(threads);
    for (unsigned i = 0; i < threads; ++i)
        workers[i].number = i;

    // The level itself on this thread, so that its tiles come first.
    Task top{&level,
             {0, 0, double(options_.width), double(options_.height)},
             VNTTreemapTile::kNoTile,
             0,
             {0, 0, 0, 0},
             options_.ridgeHeight};
    addRidges(top.cushion, top.content, options_.ridgeHeight);
    Worker& first = workers[0];
    std::vector<Task> opened;
    try {
        if (!layOutFolder(first, top, opened))
            return Status::NothingToShow;
    } catch (const std::exception&) {
        return Status::NothingToShow; // no memory for the level's tiles
    }
    levelTiles_ = static_cast<uint32_t>(first.tiles.size());

    Queue queue;
    queue.shareArea = area / 256;
    queue.tasks = std::move(opened);
    queue.open = queue.tasks.size();
    // One folder to open needs no helper; the count is read before any starts.
    const bool share = queue.open > 1;
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < threads && share; ++i) {
        try {
            helpers.emplace_back([this, &workers, &queue, cancel, i] { work(workers[i], queue, cancel); });
        } catch (const std::system_error&) {
            break; // the threads there are do the work
        }
    }
    work(first, queue, cancel);
    for (std::thread& helper : helpers)
        helper.join();
    if (cancel && cancel->load(std::memory_order_relaxed))
        return Status::Cancelled;
    for (const Worker& worker : workers) {
        if (worker.failed)
            return Status::NothingToShow; // no memory for the tiles: no map rather than half of one
    }

    // Join the lists, the first worker's (the level's tiles) in front.
    std::vector<uint32_t> offsets(threads, 0);
    std::size_t count = 0;
    for (unsigned i = 0; i < threads; ++i) {
        offsets[i] = static_cast<uint32_t>(count);
        count += workers[i].tiles.size();
    }
    auto resolve = [&](uint32_t ref) {
        return ref == VNTTreemapTile::kNoTile ? ref : offsets[ref >> kIndexBits] + (ref & kIndexMask);
    };
    tiles_ = std::move(first.tiles);
    tiles_.reserve(count);
    for (unsigned i = 1; i < threads; ++i)
        tiles_.insert(tiles_.end(), workers[i].tiles.begin(), workers[i].tiles.end());
    for (VNTTreemapTile& tile : tiles_)
        tile.parent = resolve(tile.parent);
    for (unsigned i = 0; i < threads; ++i) {
        for (const Worker::Children& c : workers[i].children) {
            VNTTreemapTile& folder = tiles_[resolve(c.folder)];
            folder.firstChild = offsets[i] + c.first;
            folder.childCount = c.count;
        }
    }
    return Status::Laid;
}

void VNTTreemapLayout::work(Worker& worker, Queue& queue, const std::atomic<bool>* cancel) const
{
    std::vector<Task> made;
    for (;;) {
        Task task;
        {
            std::unique_lock lock(queue.mutex);
            queue.changed.wait(lock, [&] { return queue.stop || !queue.tasks.empty() || queue.open == 0; });
            if (queue.stop || queue.tasks.empty())
                return;
            task = queue.tasks.back();
            queue.tasks.pop_back();
        }
        // This task and every small folder below it, here; the large ones
        // go back to the queue for whoever is free.
        worker.stack.clear();
        worker.stack.push_back(task);
        std::size_t done = 0;
        while (!worker.stack.empty()) {
            if (cancel && cancel->load(std::memory_order_relaxed)) {
                std::lock_guard lock(queue.mutex);
                queue.stop = true;
                queue.changed.notify_all();
                return;
            }
            const Task current = worker.stack.back();
            worker.stack.pop_back();
            made.clear();
            try {
                layOutFolder(worker, current, made);
            } catch (const std::exception&) {
                worker.failed = true; // out of memory: the map is not made
                std::lock_guard lock(queue.mutex);
                queue.stop = true;
                queue.changed.notify_all();
                return;
            }
            std::size_t shared = 0;
            for (const Task& child : made) {
                if (child.content.w * child.content.h >= queue.shareArea)
                    ++shared;
            }
            if (shared > 0) {
                std::lock_guard lock(queue.mutex);
                for (const Task& child : made) {
                    if (child.content.w * child.content.h >= queue.shareArea)
                        queue.tasks.push_back(child);
                }
                queue.open += shared;
                queue.changed.notify_all();
            }
            for (const Task& child : made) {
                if (child.content.w * child.content.h < queue.shareArea)
                    worker.stack.push_back(child);
            }
            ++done;
        }
        std::lock_guard lock(queue.mutex);
        if (--queue.open == 0)
            queue.changed.notify_all();
        (void)done;
    }
}

bool VNTTreemapLayout::layOutFolder(Worker& worker, const Task& task, std::vector<Task>& tasks) const
{
    const VNTFileContainer& folder = *task.folder;
    const Rect& content = task.content;
    const double area = content.w * content.h;
    if (area <= 0)
        return false;
    const double minimumSide = options_.minimumSide;
    const double minimumArea = minimumSide * minimumSide;
    std::vector<Entry>& entries = worker.entries;

    // One pass over the entries: those that may reach the tile limit are
    // kept, the others go to the rest at once. The cut is first made from
    // the folder's cached total; a total past 2^64 - 1 is held at that limit,
    // below the true sum, so the cut then keeps too many, never too few, and
    // the exact cut below (over doubles) mends it.
    const uint64_t own = folder.itemSize();
    const VNTSubitems children = folder.subitems();
    const double cachedTotal = double(folder.valueOfSubitems());
    const double firstCut = cachedTotal * minimumArea / area;
    entries.clear();
    double sum = double(own);
    uint64_t restBytes = own;
    double restSize = double(own);
    uint32_t restCount = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        // The nodes lie apart in the arena and the loop waits on each one's
        // flags: ask for those a little ahead.
        if (i + kPrefetchAhead < children.size())
            __builtin_prefetch(children[i + kPrefetchAhead]);
        const VNTFileItem* child = children[i];
        const uint64_t size = sizeOf(*child);
        sum += double(size);
        if (size > 0 && double(size) >= firstCut) {
            entries.push_back({child, size, static_cast<uint32_t>(i)});
        } else {
            ++restCount;
            restBytes = VNTSaturatingSum::add(restBytes, size);
            restSize += double(size);
        }
    }
    if (sum <= 0)
        return false;
    const double exactCut = sum * minimumArea / area;
    // Those under the exact cut join the rest; the others keep their order.
    std::size_t kept = 0;
    for (const Entry& entry : entries) {
        if (double(entry.size) >= exactCut) {
            entries[kept++] = entry;
        } else {
            ++restCount;
            restBytes = VNTSaturatingSum::add(restBytes, entry.size);
            restSize += double(entry.size);
        }
    }
    entries.resize(kept);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.size != b.size ? a.size > b.size : a.index < b.index;
    });

    // Lay out, and while some entry's tile comes out thinner than the limit,
    // cut the list there (every later entry is no larger) and lay out again.
    std::size_t count = entries.size();
    for (int cuts = 0;; ++cuts) {
        squarify(worker, count, restSize > 0, restSize, content);
        std::size_t thin = count;
        for (std::size_t i = 0; i < count; ++i) {
            const Rect& r = worker.rects[i];
            if (pixel(r.x + r.w) - pixel(r.x) < minimumSide || pixel(r.y + r.h) - pixel(r.y) < minimumSide) {
                thin = i;
                break;
            }
        }
        if (thin == count)
            break;
        const std::size_t keep = cuts < kExactCuts ? thin : std::min(thin, count - std::max<std::size_t>(1, count / 8));
        for (std::size_t i = keep; i < count; ++i) {
            ++restCount;
            restBytes = VNTSaturatingSum::add(restBytes, entries[i].size);
            restSize += double(entries[i].size);
        }
        count = keep;
    }

    std::vector<VNTTreemapTile>& tiles = worker.tiles;
    if (tiles.size() + count + 1 > kIndexMask)
        throw std::length_error("too many tiles for one worker");
    const uint32_t firstChild = static_cast<uint32_t>(tiles.size());
    const double childRidge = task.ridge * options_.ridgeScale;
    auto makeTile = [&](const Rect& r, VNTTreemapTile::Kind kind) -> VNTTreemapTile& {
        VNTTreemapTile& tile = tiles.emplace_back();
        tile.x0 = pixel(r.x);
        tile.y0 = pixel(r.y);
        tile.x1 = pixel(r.x + r.w);
        tile.y1 = pixel(r.y + r.h);
        tile.contentTop = tile.y0;
        tile.kind = kind;
        tile.parent = task.tile;
        tile.depth = task.depth;
        std::copy(task.cushion, task.cushion + 4, tile.cushion);
        const Rect pixels{double(tile.x0), double(tile.y0), double(tile.width()), double(tile.height())};
        addRidges(tile.cushion, pixels, childRidge);
        return tile;
    };
    for (std::size_t i = 0; i < count; ++i) {
        const Entry& entry = entries[i];
        const bool isFolder = entry.item->isContainer();
        VNTTreemapTile& tile =
            makeTile(worker.rects[i], isFolder ? VNTTreemapTile::Kind::Folder : VNTTreemapTile::Kind::File);
        tile.item = entry.item;
        tile.size = entry.size;
        if (!isFolder)
            tile.fileKind = VNTFileKindOfName(entry.item->itemName());
    }
    if (restCount > 0 || restBytes > 0) {
        const Rect corner{content.x + content.w, content.y + content.h, 0, 0};
        VNTTreemapTile& rest = makeTile(restSize > 0 ? worker.rects[count] : corner, VNTTreemapTile::Kind::Rest);
        rest.size = restBytes;
        rest.count = restCount;
    }
    if (task.tile != VNTTreemapTile::kNoTile)
        worker.children.push_back({task.tile, firstChild, static_cast<uint32_t>(tiles.size()) - firstChild});

    // Open the folders big enough to hold a tile, in reverse so that a stack
    // lays them out largest first.
    const int32_t header = options_.headerHeight;
    const int32_t side = options_.minimumSide;
    for (std::size_t i = count; i-- > 0;) {
        const uint32_t index = firstChild + static_cast<uint32_t>(i);
        VNTTreemapTile& tile = tiles[index];
        if (!tile.item || !tile.item->isContainer())
            continue;
        const auto* sub = static_cast<const VNTFileContainer*>(tile.item);
        if (sub->subitems().empty())
            continue;
        if (header > 0 && tile.height() >= 3 * header && tile.width() >= 4 * header)
            tile.contentTop = tile.y0 + header;
        const int32_t contentHeight = tile.y1 - tile.contentTop;
        if (tile.width() < side || contentHeight < side)
            continue;
        Task child{sub,
                   {double(tile.x0), double(tile.contentTop), double(tile.width()), double(contentHeight)},
                   reference(worker.number, index),
                   task.depth + 1,
                   {tile.cushion[0], tile.cushion[1], tile.cushion[2], tile.cushion[3]},
                   childRidge};
        tasks.push_back(child);
    }
    return true;
}

void VNTTreemapLayout::squarify(Worker& worker, std::size_t count, bool withRest, double restSize, const Rect& rect)
{
    std::vector<double>& areas = worker.areas;
    std::vector<Rect>& rects = worker.rects;
    const std::size_t n = count + (withRest ? 1 : 0);
    areas.resize(n);
    double total = 0;
    for (std::size_t i = 0; i < count; ++i)
        total += areas[i] = double(worker.entries[i].size);
    if (withRest)
        total += areas[count] = restSize;
    rects.resize(n);
    if (n == 0 || total <= 0)
        return;
    const double scale = rect.w * rect.h / total;
    for (double& a : areas)
        a *= scale;

    Rect free = rect;
    std::size_t i = 0;
    while (i < n) {
        // A row along the shorter side: take entries while the worst aspect
        // ratio in the row keeps improving.
        const bool column = free.w >= free.h;
        const double side = column ? free.h : free.w;
        const double side2 = side * side;
        double rowSum = areas[i];
        double rowMax = areas[i];
        double rowMin = areas[i];
        double worst = std::max(side2 * rowMax / (rowSum * rowSum), rowSum * rowSum / (side2 * rowMin));
        std::size_t j = i + 1;
        for (; j < n; ++j) {
            const double a = areas[j];
            const double sum = rowSum + a;
            const double mx = std::max(rowMax, a);
            const double mn = std::min(rowMin, a);
            const double ratio = std::max(side2 * mx / (sum * sum), sum * sum / (side2 * mn));
            if (ratio > worst)
                break;
            rowSum = sum;
            rowMax = mx;
            rowMin = mn;
            worst = ratio;
        }
        // The last row takes all that is left, so that rounding leaves no gap.
        const double extent = column ? free.w : free.h;
        const double thickness = j == n ? extent : std::min(extent, side > 0 ? rowSum / side : extent);
        double along = column ? free.y : free.x;
        const double end = along + side;
        for (std::size_t k = i; k < j; ++k) {
            const double length = k + 1 == j ? end - along : side * areas[k] / rowSum;
            rects[k] = column ? Rect{free.x, along, thickness, length} : Rect{along, free.y, length, thickness};
            along += length;
        }
        if (column) {
            free.x += thickness;
            free.w -= thickness;
        } else {
            free.y += thickness;
            free.h -= thickness;
        }
        i = j;
    }
}

uint32_t VNTTreemapLayout::tileAt(int32_t x, int32_t y) const
{
    uint32_t found = VNTTreemapTile::kNoTile;
    for (uint32_t i = 0; i < levelTiles_; ++i) {
        if (tiles_[i].contains(x, y)) {
            found = i;
            break;
        }
    }
    while (found != VNTTreemapTile::kNoTile && tiles_[found].opened()) {
        const VNTTreemapTile& folder = tiles_[found];
        uint32_t inner = VNTTreemapTile::kNoTile;
        for (uint32_t i = folder.firstChild; i < folder.firstChild + folder.childCount; ++i) {
            if (tiles_[i].contains(x, y)) {
                inner = i;
                break;
            }
        }
        if (inner == VNTTreemapTile::kNoTile)
            break; // the header strip
        found = inner;
    }
    return found;
}

uint32_t VNTTreemapLayout::levelTileOf(uint32_t tile) const
{
    while (tile != VNTTreemapTile::kNoTile && tiles_[tile].parent != VNTTreemapTile::kNoTile)
        tile = tiles_[tile].parent;
    return tile;
}

uint32_t VNTTreemapLayout::neighbour(uint32_t tile, Direction direction) const
{
    if (tile >= levelTiles_)
        return VNTTreemapTile::kNoTile;
    const VNTTreemapTile& from = tiles_[tile];
    const bool horizontal = direction == Direction::Left || direction == Direction::Right;
    struct Score {
        int apart;   // 0 when the spans overlap
        int64_t gap; // pixels between the facing edges
        int64_t off; // distance of the centres across the direction
        bool operator<(const Score& o) const
        {
            return apart != o.apart ? apart < o.apart : gap != o.gap ? gap < o.gap : off < o.off;
        }
    };
    uint32_t best = VNTTreemapTile::kNoTile;
    Score bestScore{};
    for (uint32_t i = 0; i < levelTiles_; ++i) {
        const VNTTreemapTile& to = tiles_[i];
        // The rest is no entry of its own to go to.
        if (i == tile || !to.item || to.width() <= 0 || to.height() <= 0)
            continue;
        int64_t gap;
        switch (direction) {
        case Direction::Left: gap = int64_t(from.x0) - to.x1; break;
        case Direction::Right: gap = int64_t(to.x0) - from.x1; break;
        case Direction::Up: gap = int64_t(from.y0) - to.y1; break;
        case Direction::Down: gap = int64_t(to.y0) - from.y1; break;
        default: gap = -1; break;
        }
        if (gap < 0)
            continue;
        const int64_t overlap = horizontal ? std::min(from.y1, to.y1) - std::max(from.y0, to.y0)
                                           : std::min(from.x1, to.x1) - std::max(from.x0, to.x0);
        const int64_t off = horizontal ? std::abs(int64_t(from.y0 + from.y1) - (to.y0 + to.y1))
                                       : std::abs(int64_t(from.x0 + from.x1) - (to.x0 + to.x1));
        const Score score{overlap > 0 ? 0 : 1, gap, off};
        if (best == VNTTreemapTile::kNoTile || score < bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}
