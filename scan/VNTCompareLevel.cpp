// A level's rows come from VNTTreeDiff::compareLevel in name order; the
// order by change is a stable sort of that, so equal changes stay by name.
#include "scan/VNTCompareLevel.h"

#include <algorithm>

VNTCompareLevel VNTCompareLevel::build(const VNTFileContainer* oldFolder, const VNTFileContainer* newFolder,
                                       Order order, const VNTMoveFinder* moves)
{
    VNTCompareLevel level;
    level.oldFolder_ = oldFolder;
    level.newFolder_ = newFolder;
    level.oldTotal_ = oldFolder ? oldFolder->valueOfSubitems() : 0;
    level.newTotal_ = newFolder ? newFolder->valueOfSubitems() : 0;
    std::vector<VNTTreeDiff::Entry> entries = VNTTreeDiff::compareLevel(oldFolder, newFolder);
    level.rows_.reserve(entries.size());
    for (const VNTTreeDiff::Entry& entry : entries) {
        Row row;
        row.entry = entry;
        row.nameRank = level.rows_.size();
        if (moves && entry.isFolder && !entry.newItem) {
            if (const VNTFileContainer* to = moves->movedTo(entry.oldItem->asContainer())) {
                row.movedPartner = to;
                row.movedAway = true;
                level.rows_.push_back(row);
                continue;
            }
        }
        if (moves && entry.isFolder && !entry.oldItem) {
            if (const VNTFileContainer* from = moves->movedFrom(entry.newItem->asContainer())) {
                row.movedPartner = from;
                row.entry.oldSize = from->valueOfSubitems();
            }
        }
        if (entry.state == VNTTreeDiff::State::Unreadable) {
            // What changed there is not known: no change, no bar, never shrunk.
            level.rows_.push_back(row);
            continue;
        }
        row.shrank = row.entry.newSize < row.entry.oldSize;
        row.magnitude = row.shrank ? row.entry.oldSize - row.entry.newSize : row.entry.newSize - row.entry.oldSize;
        level.largest_ = std::max(level.largest_, row.magnitude);
        level.rows_.push_back(row);
    }
    if (level.largest_ > 0) {
        const double largest = static_cast<double>(level.largest_);
        for (Row& row : level.rows_)
            row.barFraction = static_cast<float>(static_cast<double>(row.magnitude) / largest);
    }
    level.order_ = Order::ByName;
    if (order != Order::ByName)
        level.sort(order);
    return level;
}

void VNTCompareLevel::sort(Order order)
{
    if (order == Order::ByChange) {
        // From name order, so that equal changes keep it.
        if (order_ != Order::ByName)
            sort(Order::ByName);
        std::stable_sort(rows_.begin(), rows_.end(),
                         [](const Row& a, const Row& b) { return a.magnitude > b.magnitude; });
    } else {
        std::sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) { return a.nameRank < b.nameRank; });
    }
    order_ = order;
}

const VNTFileContainer* VNTCompareLevel::folderAt(const VNTFileContainer* root, std::string_view path)
{
    const VNTFileContainer* at = root;
    if (path == ".")
        return at;
    while (at && !path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        const VNTFileContainer* next = nullptr;
        for (const VNTFileItem* child : at->subitems()) {
            if (child->isContainer() && child->itemName() == name) {
                next = child->asContainer();
                break;
            }
        }
        at = next;
    }
    return at;
}
