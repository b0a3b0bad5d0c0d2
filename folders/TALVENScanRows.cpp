// Building, filtering and ordering the rows of a folder level.

#include "folders/TALVENScanRows.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <system_error>
#include <thread>
#include <utility>

namespace {

bool isHidden(std::string_view name)
{
    return !name.empty() && name.front() == '.';
}

} // namespace

bool TALVENScanRows::childGetsRow(std::string_view name, bool isFolder, uint64_t size, uint64_t compareHiddenItem,
                                  uint64_t compareLargeFile)
{
    if (isFolder) {
        if (!isHidden(name))
            return true;
        if (name == ".Trash")
            return true;
        return compareHiddenItem != 0 && size > compareHiddenItem;
    }
    const uint64_t threshold = isHidden(name) ? compareHiddenItem : compareLargeFile;
    return threshold != 0 && size > threshold;
}

namespace {

// The rows of children [begin, end) in listing order, and their total.
struct Slice {
    TALVENFolderRows rows;
    uint64_t total = 0;
    TALVENScanRows::LeftOut leftOut;
};

Slice buildSlice(VNTSubitems children, std::size_t begin, std::size_t end, uint64_t compareHiddenItem,
                 uint64_t compareLargeFile)
{
    Slice slice;
    // Most levels show most of their children; reserving for all of them
    // costs little and saves the regrowth of a list of 100,000 rows.
    slice.rows.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
        const VNTFileItem* child = children[i];
        const VNTFileContainer* folder = child->asContainer();
        const uint64_t size = folder ? folder->valueOfSubitems() : child->itemSize();
        slice.total += size;
        const std::string_view name = child->itemName();
        if (!TALVENScanRows::childGetsRow(name, folder != nullptr, size, compareHiddenItem, compareLargeFile)) {
            if (isHidden(name)) {
                ++slice.leftOut.hiddenItems;
                slice.leftOut.hiddenBytes += size;
            } else {
                ++slice.leftOut.smallFiles;
                slice.leftOut.smallFileBytes += size;
            }
            continue;
        }
        slice.rows.push_back(std::make_unique<TALVENFolderObject>(std::string(name), std::string(name),
                                                                  VNTNumber::fromUnsigned(size), folder != nullptr));
    }
    return slice;
}

// Below this many children one thread builds the rows; above it the work
// is cut into slices of at least this size, built side by side.
constexpr std::size_t kSliceSize = 16384;
constexpr unsigned kMostThreads = 8;

} // namespace

TALVENScanRows::Level TALVENScanRows::populate(const VNTFileContainer& level, uint64_t compareHiddenItem,
                                               uint64_t compareLargeFile)
{
    const VNTSubitems children = level.subitems();
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t slices =
        std::min<std::size_t>({std::max<std::size_t>(1, children.size() / kSliceSize), cores, kMostThreads});

    Level result;
    if (slices == 1) {
        Slice all = buildSlice(children, 0, children.size(), compareHiddenItem, compareLargeFile);
        result.rows = std::move(all.rows);
        result.exactTotal = all.total;
        result.leftOut = all.leftOut;
    } else {
        // A finished tree may be read by several threads at once. Each
        // slice keeps its children's order, and the slices are joined in
        // order, so the result is the one a single pass gives.
        std::vector<Slice> parts(slices);
        std::vector<std::thread> workers;
        const std::size_t step = (children.size() + slices - 1) / slices;
        auto sliceBounds = [&children, step](std::size_t s) {
            const std::size_t begin = std::min(children.size(), s * step);
            return std::pair{begin, std::min(children.size(), begin + step)};
        };
        // Slice 0, and every slice the system refuses a thread for, is built
        // here on the calling thread.
        std::size_t firstUnstarted = slices;
        for (std::size_t s = 1; s < slices; ++s) {
            const auto [begin, end] = sliceBounds(s);
            try {
                workers.emplace_back([&parts, s, children, begin, end, compareHiddenItem, compareLargeFile] {
                    parts[s] = buildSlice(children, begin, end, compareHiddenItem, compareLargeFile);
                });
            } catch (const std::system_error&) {
                firstUnstarted = s;
                break;
            }
        }
        for (std::size_t s = 0; s < slices; s = s == 0 ? firstUnstarted : s + 1) {
            const auto [begin, end] = sliceBounds(s);
            parts[s] = buildSlice(children, begin, end, compareHiddenItem, compareLargeFile);
        }
        for (std::thread& worker : workers)
            worker.join();
        std::size_t count = 0;
        for (const Slice& part : parts)
            count += part.rows.size();
        result.rows.reserve(count);
        for (Slice& part : parts) {
            result.exactTotal += part.total;
            result.leftOut.hiddenItems += part.leftOut.hiddenItems;
            result.leftOut.hiddenBytes += part.leftOut.hiddenBytes;
            result.leftOut.smallFiles += part.leftOut.smallFiles;
            result.leftOut.smallFileBytes += part.leftOut.smallFileBytes;
            std::move(part.rows.begin(), part.rows.end(), std::back_inserter(result.rows));
        }
    }
    // Counting space on disk, a folder's own blocks belong to it and to no
    // child: the level's whole size holds them, so that the top's total is
    // what du says of the folder.
    result.exactTotal = std::max(result.exactTotal, level.valueOfSubitems());
    sortBySize(result.rows);
    // The float rounding is what the labels and the bars show: a level of
    // 999999999 bytes reads 1.00 GB.
    result.total = static_cast<float>(result.exactTotal);
    return result;
}

namespace {

// Puts the rows in the order of `order` (indices into rows).
void permute(TALVENFolderRows& rows, const std::vector<uint32_t>& order)
{
    TALVENFolderRows sorted;
    sorted.reserve(rows.size());
    for (uint32_t index : order)
        sorted.push_back(std::move(rows[index]));
    rows = std::move(sorted);
}

} // namespace

// Both orders are those of TALVENDiskObject::sortRows on the same keys. The
// general sort reads every key into a variant and compares through it, which
// costs a drill into a folder of 100,000 entries several frames; here
// the keys are compared directly, ties broken by position to stay stable.
void TALVENScanRows::sortBySize(TALVENFolderRows& rows)
{
    const bool allUnsigned = std::all_of(rows.begin(), rows.end(), [](const std::unique_ptr<TALVENFolderObject>& row) {
        return row->folderSizeAsNumber().kind() == VNTNumber::Kind::Unsigned;
    });
    // Rows built here always hold unsigned sizes; others take the general path.
    if (!allUnsigned || rows.size() > UINT32_MAX) {
        TALVENDiskObject::sortRows(rows, "SizeLevel", false);
        return;
    }
    struct Key {
        uint64_t size;
        uint32_t index;
    };
    std::vector<Key> keys;
    keys.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        keys.push_back({rows[i]->folderSizeAsNumber().unsignedLongLongValue(), static_cast<uint32_t>(i)});
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return a.size != b.size ? a.size > b.size : a.index < b.index;
    });
    std::vector<uint32_t> order;
    order.reserve(keys.size());
    for (const Key& key : keys)
        order.push_back(key.index);
    permute(rows, order);
}

void TALVENScanRows::sortByName(TALVENFolderRows& rows)
{
    if (rows.size() > UINT32_MAX) {
        TALVENDiskObject::sortRows(rows, "Folder", true);
        return;
    }
    // std::string compares bytes as unsigned char, as compareNames does.
    // The rows lie far apart in memory; most comparisons are settled by the
    // first sixteen bytes, kept side by side as big-endian numbers (names
    // hold no NUL, so the zero padding of a short name sorts it first, as
    // the byte comparison does).
    struct Key {
        uint64_t high;
        uint64_t low;
        uint32_t index;
    };
    auto bigEndian = [](const std::string& name, std::size_t from) {
        uint64_t value = 0;
        for (std::size_t b = from; b < from + 8; ++b)
            value = (value << 8) | (b < name.size() ? static_cast<unsigned char>(name[b]) : 0u);
        return value;
    };
    std::vector<Key> keys;
    keys.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string& name = rows[i]->folderName();
        keys.push_back({bigEndian(name, 0), bigEndian(name, 8), static_cast<uint32_t>(i)});
    }
    std::sort(keys.begin(), keys.end(), [&rows](const Key& a, const Key& b) {
        if (a.high != b.high)
            return a.high < b.high;
        if (a.low != b.low)
            return a.low < b.low;
        const int c = rows[a.index]->folderName().compare(rows[b.index]->folderName());
        return c != 0 ? c < 0 : a.index < b.index;
    });
    std::vector<uint32_t> order;
    order.reserve(keys.size());
    for (const Key& key : keys)
        order.push_back(key.index);
    permute(rows, order);
}

VNTFileContainer* TALVENScanRows::childContainerNamed(const VNTFileContainer& level, std::string_view name)
{
    for (VNTFileItem* child : level.subitems()) {
        if (child->itemName() == name)
            return child->asContainer();
    }
    return nullptr;
}

std::string TALVENScanRows::pathByAppending(const std::optional<std::string>& path, std::string_view name)
{
    if (!path)
        return std::string(name);
    // Appended piece by piece: g++ 12 at -O3 misreads "a" + b + c as an
    // overlapping copy and -Werror turns that into a failed build.
    std::string joined;
    const std::string_view parent = *path == "/" ? std::string_view() : std::string_view(*path);
    joined.reserve(parent.size() + 1 + name.size());
    joined.append(parent);
    joined.push_back('/');
    joined.append(name);
    return joined;
}

std::string TALVENScanRows::pathByDeletingLastComponent(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return "/";
    std::string_view parent = path.substr(0, slash);
    while (parent.size() > 1 && parent.back() == '/')
        parent.remove_suffix(1);
    if (parent.empty())
        return "/";
    return std::string(parent);
}
