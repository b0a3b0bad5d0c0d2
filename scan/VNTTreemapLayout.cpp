// Squarified layout (Bruls, Huizing, van Wijk 2000) with cushion ridges (van
// Wijk, van de Wetering 1999), gathering what is too small to draw.
#include "scan/VNTTreemapLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "scan/VNTFileContainer.h"

namespace {

int32_t pixel(double v)
{
    return static_cast<int32_t>(std::floor(v + 0.5));
}

uint64_t sizeOf(const VNTFileItem& item)
{
    const VNTFileContainer* folder = item.asContainer();
    return folder ? folder->valueOfSubitems() : item.itemSize();
}

uint64_t addSaturating(uint64_t a, uint64_t b)
{
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

// How many times the cut of thin tiles is tried exactly before it cuts by
// an eighth at a time, so that no folder can make the layout quadratic.
constexpr int kExactCuts = 4;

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

    std::vector<Task> tasks;
    Task top{&level, {0, 0, double(options_.width), double(options_.height)}, VNTTreemapTile::kNoTile, 0, {0, 0, 0, 0}};
    addRidges(top.cushion, top.content, options_.ridgeHeight);
    tasks.push_back(top);
    bool first = true;
    while (!tasks.empty()) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return Status::Cancelled;
        const Task task = tasks.back();
        tasks.pop_back();
        if (!layOutFolder(task, tasks) && first)
            return Status::NothingToShow;
        if (first)
            levelTiles_ = static_cast<uint32_t>(tiles_.size());
        first = false;
    }
    if (cancel && cancel->load(std::memory_order_relaxed))
        return Status::Cancelled;
    return Status::Laid;
}

bool VNTTreemapLayout::layOutFolder(const Task& task, std::vector<Task>& tasks)
{
    const VNTFileContainer& folder = *task.folder;
    const Rect& content = task.content;
    const double area = content.w * content.h;
    if (area <= 0)
        return false;
    const double minimumSide = options_.minimumSide;
    const double minimumArea = minimumSide * minimumSide;

    // One pass over the entries: those that may reach the tile limit are
    // kept, the others go to the rest at once. The cut is first made from
    // the folder's cached total; a total that wrapped past 2^64 is smaller
    // than the true sum, so the cut then keeps too many, never too few, and
    // the exact cut below mends it.
    const uint64_t own = folder.itemSize();
    const VNTSubitems children = folder.subitems();
    const double cachedTotal = double(folder.valueOfSubitems());
    const double firstCut = cachedTotal * minimumArea / area;
    entries_.clear();
    double sum = double(own);
    uint64_t restBytes = own;
    double restSize = double(own);
    uint32_t restCount = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const VNTFileItem* child = children[i];
        const uint64_t size = sizeOf(*child);
        sum += double(size);
        if (size > 0 && double(size) >= firstCut) {
            entries_.push_back({child, size, static_cast<uint32_t>(i)});
        } else {
            ++restCount;
            restBytes = addSaturating(restBytes, size);
            restSize += double(size);
        }
    }
    if (sum <= 0)
        return false;
    const double exactCut = sum * minimumArea / area;
    auto small = std::stable_partition(entries_.begin(), entries_.end(),
                                       [&](const Entry& e) { return double(e.size) >= exactCut; });
    for (auto it = small; it != entries_.end(); ++it) {
        ++restCount;
        restBytes = addSaturating(restBytes, it->size);
        restSize += double(it->size);
    }
    entries_.erase(small, entries_.end());
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        return a.size != b.size ? a.size > b.size : a.index < b.index;
    });

    // Lay out, and while some entry's tile comes out thinner than the limit,
    // cut the list there (every later entry is no larger) and lay out again.
    std::size_t count = entries_.size();
    for (int cuts = 0;; ++cuts) {
        squarify(count, restSize > 0, restSize, content);
        std::size_t thin = count;
        for (std::size_t i = 0; i < count; ++i) {
            const Rect& r = rects_[i];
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
            restBytes = addSaturating(restBytes, entries_[i].size);
            restSize += double(entries_[i].size);
        }
        count = keep;
    }

    const uint32_t firstChild = static_cast<uint32_t>(tiles_.size());
    const double childRidge = options_.ridgeHeight * std::pow(double(options_.ridgeScale), double(task.depth + 1));
    auto makeTile = [&](const Rect& r, VNTTreemapTile::Kind kind) -> VNTTreemapTile& {
        VNTTreemapTile& tile = tiles_.emplace_back();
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
        const Entry& entry = entries_[i];
        const bool isFolder = entry.item->isContainer();
        VNTTreemapTile& tile = makeTile(rects_[i], isFolder ? VNTTreemapTile::Kind::Folder : VNTTreemapTile::Kind::File);
        tile.item = entry.item;
        tile.size = entry.size;
        if (!isFolder)
            tile.fileKind = VNTFileKindOfName(entry.item->itemName());
    }
    if (restCount > 0 || restBytes > 0) {
        const Rect corner{content.x + content.w, content.y + content.h, 0, 0};
        VNTTreemapTile& rest = makeTile(restSize > 0 ? rects_[count] : corner, VNTTreemapTile::Kind::Rest);
        rest.size = restBytes;
        rest.count = restCount;
    }
    if (task.tile != VNTTreemapTile::kNoTile) {
        tiles_[task.tile].firstChild = firstChild;
        tiles_[task.tile].childCount = static_cast<uint32_t>(tiles_.size()) - firstChild;
    }

    // Open the folders big enough to hold a tile, in reverse so that the
    // stack lays them out largest first.
    const int32_t header = options_.headerHeight;
    const int32_t side = options_.minimumSide;
    for (std::size_t i = count; i-- > 0;) {
        const uint32_t index = firstChild + static_cast<uint32_t>(i);
        VNTTreemapTile& tile = tiles_[index];
        const VNTFileContainer* sub = tile.item ? tile.item->asContainer() : nullptr;
        if (!sub || sub->subitems().empty())
            continue;
        if (header > 0 && tile.height() >= 3 * header && tile.width() >= 4 * header)
            tile.contentTop = tile.y0 + header;
        const int32_t contentHeight = tile.y1 - tile.contentTop;
        if (tile.width() < side || contentHeight < side)
            continue;
        Task child{sub,
                   {double(tile.x0), double(tile.contentTop), double(tile.width()), double(contentHeight)},
                   index,
                   task.depth + 1,
                   {tile.cushion[0], tile.cushion[1], tile.cushion[2], tile.cushion[3]}};
        tasks.push_back(child);
    }
    return true;
}

void VNTTreemapLayout::squarify(std::size_t count, bool withRest, double restSize, const Rect& rect)
{
    const std::size_t n = count + (withRest ? 1 : 0);
    areas_.resize(n);
    double total = 0;
    for (std::size_t i = 0; i < count; ++i)
        total += areas_[i] = double(entries_[i].size);
    if (withRest)
        total += areas_[count] = restSize;
    rects_.resize(n);
    if (n == 0 || total <= 0)
        return;
    const double scale = rect.w * rect.h / total;
    for (double& a : areas_)
        a *= scale;

    Rect free = rect;
    std::size_t i = 0;
    while (i < n) {
        // A row along the shorter side: take entries while the worst aspect
        // ratio in the row keeps improving.
        const bool column = free.w >= free.h;
        const double side = column ? free.h : free.w;
        const double side2 = side * side;
        double rowSum = areas_[i];
        double rowMax = areas_[i];
        double rowMin = areas_[i];
        double worst = std::max(side2 * rowMax / (rowSum * rowSum), rowSum * rowSum / (side2 * rowMin));
        std::size_t j = i + 1;
        for (; j < n; ++j) {
            const double a = areas_[j];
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
            const double length = k + 1 == j ? end - along : side * areas_[k] / rowSum;
            rects_[k] = column ? Rect{free.x, along, thickness, length} : Rect{along, free.y, length, thickness};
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
        if (i == tile || to.width() <= 0 || to.height() <= 0)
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
