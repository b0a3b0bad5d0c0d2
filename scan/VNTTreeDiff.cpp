// Matching two levels by name is a sort of each side and a merge, so a whole
// diff costs O(n log n); the growth lists come from one walk of the folders
// present in the new tree, keeping only the best ten of each list.
#include "scan/VNTTreeDiff.h"

#include <algorithm>
#include <cstdint>
#include <queue>
#include <utility>

namespace {

// Differences of sizes and their sums, exact: a part is within ±(2^64 - 1)
// and a folder has fewer than 2^32 entries.
using Wide = __int128;

uint64_t clampedGrowth(Wide growth)
{
    return growth > Wide(UINT64_MAX) ? UINT64_MAX : static_cast<uint64_t>(growth);
}

// Compares two scan trees level by level and finds the folders where the growth sits. A level is
// read as two name-sorted lists that a merge pairs up; compareLevel turns the pairs into entries,
// while findGrowth adds up their size changes. compare checks both roots and their measures, then
// runs findGrowth once, so a diff it returns already holds both growth lists. A missing entry is a
// null pointer and counts as size 0, which lets new and gone folders take the same path as matched
// ones.
uint64_t sizeOf(const VNTFileItem* item)
{
    if (!item)
        return 0;
    const VNTFileContainer* folder = item->asContainer();
    return folder ? folder->valueOfSubitems() : item->itemSize();
}

// The children of a folder in name order (stable: equal names keep their order).
void sortedChildren(const VNTFileContainer* folder, std::vector<const VNTFileItem*>& out)
{
    // The caller reuses the vector from folder to folder, so it must be emptied even when there is
    // no folder to list.
    out.clear();
    if (!folder)
        return;
    const VNTSubitems children = folder->subitems();
    out.assign(children.begin(), children.end());
    std::stable_sort(out.begin(), out.end(),
                     [](const VNTFileItem* a, const VNTFileItem* b) { return a->itemName() < b->itemName(); });
}

// `unknownSide`: the level of one side could not be read, so an entry
// missing there is not known to be gone or new.
VNTTreeDiff::Entry entryOf(const VNTFileItem* oldItem, const VNTFileItem* newItem, bool unknownSide)
{
    VNTTreeDiff::Entry entry;
    entry.name = (newItem ? newItem : oldItem)->itemName();
    entry.oldItem = oldItem;
    entry.newItem = newItem;
    entry.oldSize = sizeOf(oldItem);
    entry.newSize = sizeOf(newItem);
    entry.isFolder = (newItem ? newItem : oldItem)->isContainer();
    using State = VNTTreeDiff::State;
    const bool unreadable = unknownSide || (oldItem && oldItem->isUnreadable()) || (newItem && newItem->isUnreadable());
    entry.state = unreadable                          ? State::Unreadable
                  : !oldItem                          ? State::New
                  : !newItem                          ? State::Gone
                  : entry.newSize > entry.oldSize     ? State::Grown
                  : entry.newSize < entry.oldSize     ? State::Shrunk
                                                      : State::Same;
    return entry;
}

// Calls visit(oldItem, newItem) for every entry of the two sorted lists, in
// name order; a name that is a file on one side and a folder on the other
// gives two calls (gone, then new).
template <typename Visit>
void merge(const std::vector<const VNTFileItem*>& olds, const std::vector<const VNTFileItem*>& news, Visit&& visit)
{
    std::size_t i = 0, j = 0;
    while (i < olds.size() || j < news.size()) {
        // The bounds tests come first so that neither list is read past its end. Old a, c against
        // new b, c gives (a, null), (null, b), (c, c).
        if (j == news.size() || (i < olds.size() && olds[i]->itemName() < news[j]->itemName())) {
            visit(olds[i++], nullptr);
        } else if (i == olds.size() || news[j]->itemName() < olds[i]->itemName()) {
            visit(nullptr, news[j++]);
        } else if (olds[i]->isContainer() != news[j]->isContainer()) {
            visit(olds[i++], nullptr);
            visit(nullptr, news[j++]);
        } else {
            visit(olds[i++], news[j++]);
        }
    }
}

struct Candidate {
    uint64_t change;
    const VNTFileContainer* folder; // in the new tree
};

// Keeps the `limit` largest changes seen.
class BestFolders {
public:
    void offer(uint64_t change, const VNTFileContainer* folder)
    {
        if (heap_.size() < VNTTreeDiff::kListLength) {
            heap_.push({change, folder});
        } else if (change > heap_.top().change) {
            heap_.pop();
            heap_.push({change, folder});
        }
    }

    std::vector<VNTTreeDiff::Growth> take(const VNTFileContainer* root)
    {
        std::vector<VNTTreeDiff::Growth> out;
        while (!heap_.empty()) {
            out.push_back({pathOf(heap_.top().folder, root), heap_.top().change});
            heap_.pop();
        }
        // The heap gives up its smallest change first, so the list is put in order here; equal
        // changes go by path.
        std::sort(out.begin(), out.end(), [](const VNTTreeDiff::Growth& a, const VNTTreeDiff::Growth& b) {
            return a.change != b.change ? a.change > b.change : a.path < b.path;
        });
        return out;
    }

private:
    static std::string pathOf(const VNTFileContainer* folder, const VNTFileContainer* root)
    {
        std::vector<std::string_view> names;
        // Climbs from the folder upwards, so a/b/c is gathered as c, b, a and joined in reverse.
        // Stopping at root leaves out its own name, and for root itself nothing is gathered.
        for (const VNTFileContainer* at = folder; at && at != root; at = at->parentContainer())
            names.push_back(at->itemName());
        if (names.empty())
            return ".";
        std::string path;
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            if (!path.empty())
                path += '/';
            path.append(*it);
        }
        return path;
    }

    struct Smaller {
        // priority_queue keeps the greatest element on top, so the comparison is reversed to bring
        // the smallest change there.
        bool operator()(const Candidate& a, const Candidate& b) const { return a.change > b.change; }
    };
    std::priority_queue<Candidate, std::vector<Candidate>, Smaller> heap_;
};

} // namespace

std::string_view VNTTreeDiff::stateName(State state)
{
    switch (state) {
    case State::New: return "new";
    case State::Gone: return "gone";
    case State::Grown: return "grown";
    case State::Shrunk: return "shrunk";
    case State::Unreadable: return "unreadable";
    case State::Same: break;
    }
    return "same";
}

VNTTreeDiff::VNTTreeDiff(std::shared_ptr<const VNTFileContainer> oldRoot, std::shared_ptr<const VNTFileContainer> newRoot)
    : oldRoot_(std::move(oldRoot)), newRoot_(std::move(newRoot))
{
}

std::optional<VNTTreeDiff> VNTTreeDiff::compare(std::shared_ptr<const VNTFileContainer> oldRoot,
                                                std::shared_ptr<const VNTFileContainer> newRoot, std::string& error)
{
    if (!oldRoot || !newRoot) {
        error = "there is no tree to compare";
        return std::nullopt;
    }
    if (oldRoot->sizeMeasure() != newRoot->sizeMeasure()) {
        error = "the old result measures " + std::string(VNTSizeMeasureName(oldRoot->sizeMeasure())) +
                " and the new one " + std::string(VNTSizeMeasureName(newRoot->sizeMeasure())) +
                "; only results of one measure can be compared";
        return std::nullopt;
    }
    VNTTreeDiff diff(std::move(oldRoot), std::move(newRoot));
    diff.moves_ = VNTMoveFinder::find(*diff.oldRoot_, *diff.newRoot_);
    diff.findGrowth();
    return diff;
}

std::vector<VNTTreeDiff::Entry> VNTTreeDiff::compareLevel(const VNTFileContainer* oldFolder,
                                                          const VNTFileContainer* newFolder)
{
    std::vector<const VNTFileItem*> olds, news;
    sortedChildren(oldFolder, olds);
    sortedChildren(newFolder, news);
    std::vector<Entry> entries;
    entries.reserve(std::max(olds.size(), news.size()));
    const bool unknownSide = (oldFolder && oldFolder->isUnreadable()) || (newFolder && newFolder->isUnreadable());
    merge(olds, news, [&](const VNTFileItem* o, const VNTFileItem* n) { entries.push_back(entryOf(o, n, unknownSide)); });
    return entries;
}

void VNTTreeDiff::findGrowth()
{
    // Only folders of the new tree can have grown: a folder that is gone,
    // and everything in it, only shrank.
    struct Pair {
        const VNTFileContainer* oldFolder; // null for a new folder
        const VNTFileContainer* newFolder;
    };
    std::vector<Pair> stack{{oldRoot_.get(), newRoot_.get()}};
    std::vector<const VNTFileItem*> olds, news;
    BestFolders own, spread;
    while (!stack.empty()) {
        const Pair pair = stack.back();
        stack.pop_back();
        const Wide change = Wide(sizeOf(pair.newFolder)) - Wide(sizeOf(pair.oldFolder));
        Wide foldersChange = 0;
        Wide largestPart = 0;
        sortedChildren(pair.oldFolder, olds);
        sortedChildren(pair.newFolder, news);
        merge(olds, news, [&](const VNTFileItem* o, const VNTFileItem* n) {
            const Wide part = Wide(sizeOf(n)) - Wide(sizeOf(o));
            largestPart = std::max(largestPart, part);
            if ((o ? o : n)->isContainer()) {
                foldersChange += part;
                // A folder that moved here grew from what it was there.
                if (n)
                    stack.push_back({o ? o->asContainer() : moves_.movedFrom(n->asContainer()), n->asContainer()});
            }
        });
        if (change - foldersChange > 0)
            own.offer(clampedGrowth(change - foldersChange), pair.newFolder);
        if (change > 0 && largestPart <= change - largestPart)
            spread.offer(clampedGrowth(change), pair.newFolder);
    }
    ownGrowth_ = own.take(newRoot_.get());
    spreadGrowth_ = spread.take(newRoot_.get());
}
