// The memory of one scan tree: aligned arena chunks that hold its nodes, heap
// blocks for large child lists, the side table of long names, and the change
// count that tells cached folder totals from stale ones.
//
// Threading: chunks, heap blocks and long names may be taken by several threads
// at once (each through its own Arena); an Arena itself belongs to one thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <optional>
#include <unordered_map>
#include <vector>

#include "scan/VNTFileIdentity.h"
#include "scan/VNTSizeMeasure.h"

class VNTFileItem;
class VNTFileContainer;

class VNTTreeStorage {
public:
    // Every chunk is aligned to its size, so a node finds its tree by masking its
    // own address: the chunk starts with a pointer to the storage.
    static constexpr std::size_t kChunkSize = std::size_t(1) << 18;

    // Bump allocation from chunks of one storage, for one thread.
    class Arena {
    public:
        explicit Arena(VNTTreeStorage& storage) : storage_(storage) {}
        void* allocate(std::size_t bytes, std::size_t alignment);
        VNTTreeStorage& storage() const { return storage_; }

    private:
        VNTTreeStorage& storage_;
        char* next_ = nullptr;
        char* end_ = nullptr;
    };

    VNTTreeStorage();
    ~VNTTreeStorage();
    VNTTreeStorage(const VNTTreeStorage&) = delete;
    VNTTreeStorage& operator=(const VNTTreeStorage&) = delete;

    static VNTTreeStorage& of(const void* node);

    // The arena of the public append operations (one thread at a time).
    Arena& mainArena() { return mainArena_; }

    static VNTFileItem* makeItem(Arena& arena, std::string_view name, uint64_t size);
    static VNTFileContainer* makeContainer(Arena& arena, std::string_view name, uint64_t size);

    // An array of `count` child pointers: from the arena when small, else a
    // heap block owned by the storage (freeList gives an old one back).
    static VNTFileItem** allocateList(Arena& arena, std::size_t count);
    void freeList(VNTFileItem** list, std::size_t count);
    // Takes over a list of more than kLargeListBytes made with malloc.
    void adoptLargeList(VNTFileItem** list, std::size_t count);
    static constexpr std::size_t kLargeListBytes = kChunkSize / 16;

    std::string_view longName(const VNTFileItem* node) const;
    void setLongName(const VNTFileItem* node, std::string_view name);

    // The side table of hard-link identities (VNTFileItem::fileIdentity).
    const VNTFileIdentity* fileIdentity(const VNTFileItem* node) const;
    void setFileIdentity(const VNTFileItem* node, const VNTFileIdentity& identity);

    // Cached totals carry the change count they were made at; a change to any
    // size or list makes them all stale at once.
    uint32_t changeCount() const { return changeCount_.load(std::memory_order_acquire); }
    void noteChange()
    {
        if (totalsTaken_.load(std::memory_order_relaxed)) {
            totalsTaken_.store(false, std::memory_order_relaxed);
            changeCount_.fetch_add(1, std::memory_order_acq_rel);
        }
    }
    void noteTotalsTaken() { totalsTaken_.store(true, std::memory_order_relaxed); }

    // Bytes taken from the system for nodes and lists (chunks and heap blocks).
    std::size_t bytesReserved() const;

    // The folders the scan of the tree could not read; nothing when not
    // known (a tree stored before the count was).
    std::optional<uint64_t> unreadableFolders() const { return unreadableFolders_; }
    void setUnreadableFolders(std::optional<uint64_t> count) { unreadableFolders_ = count; }

    // What every size in the tree measures; one value for the whole tree.
    VNTSizeMeasure sizeMeasure() const { return sizeMeasure_; }
    void setSizeMeasure(VNTSizeMeasure measure) { sizeMeasure_ = measure; }

    // The machine the tree was scanned on, when it was recorded; empty when not known.
    const std::string& scanHost() const { return scanHost_; }
    void setScanHost(std::string host) { scanHost_ = std::move(host); }
    // The size below which files were gathered per folder; 0 for a whole tree.
    uint64_t prunedBelow() const { return prunedBelow_; }
    void setPrunedBelow(uint64_t bytes) { prunedBelow_ = bytes; }

private:
    char* newChunk();

    mutable std::mutex mutex_;
    std::vector<char*> chunks_;
    std::vector<void*> largeLists_;
    std::size_t largeBytes_ = 0;
    std::unordered_map<const VNTFileItem*, std::string> longNames_;
    std::unordered_map<const VNTFileItem*, VNTFileIdentity> identities_;
    std::string scanHost_;
    uint64_t prunedBelow_ = 0;
    std::optional<uint64_t> unreadableFolders_;
    std::atomic<uint32_t> changeCount_{1};
    std::atomic<bool> totalsTaken_{false};
    VNTSizeMeasure sizeMeasure_ = VNTSizeMeasure::FileSize;
    Arena mainArena_;
};
