// Folder-node operations: appending children and cached totals.
#include "scan/VNTFileContainer.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "scan/VNTSaturatingSum.h"
#include "scan/VNTTreeStorage.h"

// Builds folder nodes and adds up their sizes, all within one VNTTreeStorage arena per tree.
// make() creates the storage and its root; the append methods grow a folder's pointer array when
// it is full, create the child in the same arena and report the change to the storage.
// valueOfSubitems() compares a folder's stamp with the storage's change count, reuses totals that
// match and sums the others again.
std::shared_ptr<VNTFileContainer> VNTFileContainer::make()
{
    return make("Empty Item", 0);
}

std::shared_ptr<VNTFileContainer> VNTFileContainer::make(std::string_view name, uint64_t size)
{
    auto storage = std::make_shared<VNTTreeStorage>();
    VNTFileContainer* root = VNTTreeStorage::makeContainer(storage->mainArena(), name, size);
    // The aliasing constructor points at the root but shares ownership of the storage, so the last
    // copy to go releases the whole arena and the root is not deleted by itself.
    return std::shared_ptr<VNTFileContainer>(std::move(storage), root);
}

void VNTFileContainer::growSubitems(std::size_t minimum)
{
    // The count and capacity fields are 32 bits wide, so a larger minimum has to be refused before
    // the cast below narrows it.
    if (minimum > std::numeric_limits<uint32_t>::max())
        throw std::length_error("a folder holds at most 2^32-1 entries");
    if (minimum <= capacity_)
        return;
    VNTTreeStorage& tree = storage();
    VNTFileItem** list = VNTTreeStorage::allocateList(tree.mainArena(), minimum);
    std::copy_n(subitems_, count_, list);
    tree.freeList(subitems_, capacity_);
    subitems_ = list;
    capacity_ = static_cast<uint32_t>(minimum);
}

void VNTFileContainer::reserveSubitems(std::size_t count)
{
    growSubitems(count);
}

VNTFileItem* VNTFileContainer::appendItem(std::string_view name, uint64_t size)
{
    // Without a reserve the capacity runs 0, 4, 8, 16, which keeps the copying per append low on
    // average; the cast makes the doubling happen in std::size_t.
    if (count_ == capacity_)
        growSubitems(std::max<std::size_t>(4, std::size_t(capacity_) * 2));
    VNTTreeStorage& tree = storage();
    VNTFileItem* item = VNTTreeStorage::makeItem(tree.mainArena(), name, size);
    subitems_[count_++] = item;
    tree.noteChange();
    return item;
}

VNTFileContainer* VNTFileContainer::appendContainer(std::string_view name, uint64_t size)
{
    if (count_ == capacity_)
        growSubitems(std::max<std::size_t>(4, std::size_t(capacity_) * 2));
    VNTTreeStorage& tree = storage();
    VNTFileContainer* container = VNTTreeStorage::makeContainer(tree.mainArena(), name, size);
    container->parent_ = this;
    subitems_[count_++] = container;
    tree.noteChange();
    return container;
}

std::optional<uint64_t> VNTFileContainer::unreadableFolders() const
{
    return storage().unreadableFolders();
}

void VNTFileContainer::setUnreadableFolders(std::optional<uint64_t> count)
{
    storage().setUnreadableFolders(count);
}

VNTSizeMeasure VNTFileContainer::sizeMeasure() const
{
    return storage().sizeMeasure();
}

void VNTFileContainer::setSizeMeasure(VNTSizeMeasure measure)
{
    storage().setSizeMeasure(measure);
}

const std::string& VNTFileContainer::scanHost() const
{
    return storage().scanHost();
}

void VNTFileContainer::setScanHost(std::string host)
{
    storage().setScanHost(std::move(host));
}

uint64_t VNTFileContainer::prunedBelow() const
{
    return storage().prunedBelow();
}

void VNTFileContainer::setPrunedBelow(uint64_t bytes)
{
    storage().setPrunedBelow(bytes);
}

VNTFileItem* VNTFileContainer::appendGathered(uint64_t count, uint64_t size)
{
    VNTFileItem* item = appendItem(gatheredName(count), size);
    item->flags_ |= kGatheredFlag;
    return item;
}

// The acquire load pairs with the release store in valueOfSubitems(): a thread that sees a
// matching stamp also sees the total stored before it.
bool VNTFileContainer::totalIsCurrent(uint32_t stamp) const
{
    return totalStamp_.load(std::memory_order_acquire) == stamp;
}

uint64_t VNTFileContainer::valueOfSubitems() const
{
    VNTTreeStorage& tree = storage();
    const uint32_t stamp = tree.changeCount();
    if (totalIsCurrent(stamp))
        return total_.load(std::memory_order_relaxed);

    // Post-order walk with an explicit stack; every folder on the way keeps its
    // total. Two threads doing this at once store the same values.
    tree.noteTotalsTaken();
    struct Frame {
        const VNTFileContainer* container;
        std::size_t next;
        uint64_t sum;
    };
    std::vector<Frame> stack;
    stack.push_back({this, 0, itemSize()});
    uint64_t result = 0;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        VNTSubitems children = frame.container->subitems();
        bool descended = false;
        while (frame.next < children.size()) {
            const VNTFileItem* child = children[frame.next++];
            const VNTFileContainer* sub = child->asContainer();
            if (!sub) {
                frame.sum = VNTSaturatingSum::add(frame.sum, child->itemSize());
            } else if (sub->totalIsCurrent(stamp)) {
                frame.sum = VNTSaturatingSum::add(frame.sum, sub->total_.load(std::memory_order_relaxed));
            } else {
                stack.push_back({sub, 0, sub->itemSize()});
                descended = true;
                break;
            }
        }
        if (descended)
            continue;
        const uint64_t sum = frame.sum;
        frame.container->total_.store(sum, std::memory_order_relaxed);
        frame.container->totalStamp_.store(stamp, std::memory_order_release);
        stack.pop_back();
        if (stack.empty())
            result = sum;
        else
            stack.back().sum = VNTSaturatingSum::add(stack.back().sum, sum);
    }
    return result;
}

uint64_t VNTFileContainer::identityOf(uint64_t device, uint64_t inode, bool hasBirth, int64_t birthSeconds,
                                      uint32_t birthNanoseconds)
{
    // splitmix64's finaliser over the facts, one after another.
    const auto mix = [](uint64_t x) {
        x ^= x >> 30;
        x *= 0xbf58476d1ce4e5b9ULL;
        x ^= x >> 27;
        x *= 0x94d049bb133111ebULL;
        return x ^ (x >> 31);
    };
    uint64_t h = mix(device + 0x9e3779b97f4a7c15ULL);
    h = mix(h ^ inode);
    if (hasBirth) {
        h = mix(h ^ static_cast<uint64_t>(birthSeconds));
        h = mix(h ^ birthNanoseconds);
    }
    h &= kIdentityHasBirth - 1;
    if (h == 0)
        h = 1;
    return hasBirth ? h | kIdentityHasBirth : h;
}
