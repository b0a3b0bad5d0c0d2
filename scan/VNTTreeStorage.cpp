// Chunks, large lists and long names of one scan tree.
#include "scan/VNTTreeStorage.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

#include "scan/VNTFileContainer.h"

namespace {

// Sits at the very start of each chunk, where of() reads it; nodes and lists are placed behind it.
struct ChunkHeader {
    VNTTreeStorage* storage;
};

// The largest length that fits the one-byte nameLength_.
constexpr std::size_t kMaxInlineName = 255;

} // namespace

VNTTreeStorage::VNTTreeStorage() : mainArena_(*this) {}

VNTTreeStorage::~VNTTreeStorage()
{
    // Nodes are trivially destructible: dropping the chunks drops the tree.
    for (char* chunk : chunks_)
        munmap(chunk, kChunkSize);
    // These blocks come from malloc, here or at the caller of adoptLargeList, so free is their
    // match.
    for (void* list : largeLists_)
        std::free(list);
}

VNTTreeStorage& VNTTreeStorage::of(const void* node)
{
    // Clears the low 18 bits: a node at 0xa51230 lies in the chunk at 0xa40000. The address must
    // lie inside a chunk, or the word read there is no header.
    auto address = reinterpret_cast<std::uintptr_t>(node) & ~(std::uintptr_t(kChunkSize) - 1);
    return *reinterpret_cast<const ChunkHeader*>(address)->storage;
}

char* VNTTreeStorage::newChunk()
{
    // Map twice the size and trim, so that the chunk is aligned to its size.
    void* mapped = mmap(nullptr, 2 * kChunkSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    auto start = reinterpret_cast<std::uintptr_t>(mapped);
    // With start 0x1000 past a boundary, aligned lies 0x3f000 further on. That head and a tail of
    // 0x1000 are unmapped, which leaves exactly one chunk of 0x40000.
    auto aligned = (start + kChunkSize - 1) & ~(std::uintptr_t(kChunkSize) - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (std::uintptr_t tail = start + 2 * kChunkSize - (aligned + kChunkSize); tail > 0)
        munmap(reinterpret_cast<void*>(aligned + kChunkSize), tail);
    char* chunk = reinterpret_cast<char*>(aligned);
    reinterpret_cast<ChunkHeader*>(chunk)->storage = this;
    // The lock covers only the shared list; no other thread knows the new chunk yet.
    std::lock_guard lock(mutex_);
    chunks_.push_back(chunk);
    return chunk;
}

// Rounds next_ up to the alignment, which must be a power of two, and moves it past the block.
// When the block does not fit, a new chunk is begun and the end of the old one stays unused. The
// fit is not tested again after that, so a request must be smaller than a chunk less its header.
void* VNTTreeStorage::Arena::allocate(std::size_t bytes, std::size_t alignment)
{
    auto place = [&](char* at) {
        auto p = reinterpret_cast<std::uintptr_t>(at);
        return reinterpret_cast<char*>((p + alignment - 1) & ~(std::uintptr_t(alignment) - 1));
    };
    char* start = next_ ? place(next_) : nullptr;
    if (!start || start + bytes > end_) {
        char* chunk = storage_.newChunk();
        next_ = chunk + sizeof(ChunkHeader);
        end_ = chunk + kChunkSize;
        start = place(next_);
    }
    next_ = start + bytes;
    return start;
}

// One allocation holds the node and, right behind it, the bytes of its name. No terminator is
// written, so nameLength_ alone tells where the name ends.
VNTFileItem* VNTTreeStorage::makeItem(Arena& arena, std::string_view name, uint64_t size)
{
    const bool inlineName = name.size() <= kMaxInlineName;
    const std::size_t nameBytes = inlineName ? name.size() : 0;
    void* memory = arena.allocate(sizeof(VNTFileItem) + nameBytes, alignof(VNTFileItem));
    auto* item = new (memory) VNTFileItem(size, inlineName ? 0 : VNTFileItem::kLongNameFlag);
    if (inlineName) {
        item->nameLength_ = static_cast<uint8_t>(nameBytes);
        std::memcpy(reinterpret_cast<char*>(item) + sizeof(VNTFileItem), name.data(), nameBytes);
    } else {
        arena.storage().setLongName(item, name);
    }
    return item;
}

VNTFileContainer* VNTTreeStorage::makeContainer(Arena& arena, std::string_view name, uint64_t size)
{
    const bool inlineName = name.size() <= kMaxInlineName;
    const std::size_t nameBytes = inlineName ? name.size() : 0;
    void* memory = arena.allocate(sizeof(VNTFileContainer) + nameBytes, alignof(VNTFileContainer));
    auto* container = new (memory) VNTFileContainer(size);
    if (inlineName) {
        container->nameLength_ = static_cast<uint8_t>(nameBytes);
        std::memcpy(reinterpret_cast<char*>(container) + sizeof(VNTFileContainer), name.data(), nameBytes);
    } else {
        // Added with |= so that flags set by the constructor stay.
        container->flags_ |= VNTFileItem::kLongNameFlag;
        arena.storage().setLongName(container, name);
    }
    return container;
}

VNTFileItem** VNTTreeStorage::allocateList(Arena& arena, std::size_t count)
{
    const std::size_t bytes = count * sizeof(VNTFileItem*);
    // The limit is 16384 bytes: with 8-byte pointers, 2048 children still go into the arena and
    // 2049 get a heap block.
    if (bytes <= kLargeListBytes)
        return static_cast<VNTFileItem**>(arena.allocate(bytes, alignof(VNTFileItem*)));
    void* block = std::malloc(bytes);
    if (!block)
        throw std::bad_alloc();
    VNTTreeStorage& storage = arena.storage();
    std::lock_guard lock(storage.mutex_);
    storage.largeLists_.push_back(block);
    storage.largeBytes_ += bytes;
    return static_cast<VNTFileItem**>(block);
}

// The count must be the one the list was allocated with: it decides whether the list lies in a
// chunk, and it is what largeBytes_ goes down by.
void VNTTreeStorage::freeList(VNTFileItem** list, std::size_t count)
{
    // A small list stays in its chunk until the tree goes; a large one is freed now.
    const std::size_t bytes = count * sizeof(VNTFileItem*);
    if (!list || bytes <= kLargeListBytes)
        return;
    std::lock_guard lock(mutex_);
    for (auto& block : largeLists_) {
        if (block == list) {
            std::free(block);
            // The last block fills the gap, as the order of the list carries no meaning.
            block = largeLists_.back();
            largeLists_.pop_back();
            largeBytes_ -= bytes;
            return;
        }
    }
}

// From here on the storage frees the block, in freeList or in its destructor, so the caller must
// not.
void VNTTreeStorage::adoptLargeList(VNTFileItem** list, std::size_t count)
{
    std::lock_guard lock(mutex_);
    largeLists_.push_back(list);
    largeBytes_ += count * sizeof(VNTFileItem*);
}

// The view points into the map's own string. Adding other names does not move it, since
// unordered_map keeps its elements in place when it rehashes, but setting this node's name again
// may. A node without an entry gives an empty view.
std::string_view VNTTreeStorage::longName(const VNTFileItem* node) const
{
    std::lock_guard lock(mutex_);
    auto it = longNames_.find(node);
    return it == longNames_.end() ? std::string_view() : std::string_view(it->second);
}

void VNTTreeStorage::setLongName(const VNTFileItem* node, std::string_view name)
{
    std::lock_guard lock(mutex_);
    longNames_[node].assign(name.data(), name.size());
}

// The pointer outlives the lock and stays valid while the storage lives, because entries are not
// erased; a later setFileIdentity for the same node overwrites what it points to.
const VNTFileIdentity* VNTTreeStorage::fileIdentity(const VNTFileItem* node) const
{
    std::lock_guard lock(mutex_);
    auto it = identities_.find(node);
    return it == identities_.end() ? nullptr : &it->second;
}

void VNTTreeStorage::setFileIdentity(const VNTFileItem* node, const VNTFileIdentity& identity)
{
    std::lock_guard lock(mutex_);
    identities_[node] = identity;
}

// Chunks count in full, however little of them is used: three chunks and one heap list of 20000
// bytes give 3 * 262144 + 20000 = 806432.
std::size_t VNTTreeStorage::bytesReserved() const
{
    std::lock_guard lock(mutex_);
    return chunks_.size() * kChunkSize + largeBytes_;
}
