// Filtering a tree: the levels near the root are split into pieces that the
// threads take one at a time, each piece filtered depth first with an
// explicit stack (no recursion, so a deep tree cannot exhaust the stack);
// the levels above the pieces are put together on the calling thread.
#include "scan/VNTTreeFilter.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "scan/VNTTreeStorage.h"

namespace {

struct Built {
    VNTFileContainer* node = nullptr;
    uint64_t total = 0;
};

} // namespace

// Fills the new tree through one arena, for one thread.
class VNTTreeFilterFiller {
public:
    VNTTreeFilterFiller(VNTTreeStorage& storage, const VNTSearchQuery& query, const std::atomic<bool>* cancel,
                        uint32_t stamp)
        : arena_(storage), query_(query), cancel_(cancel), stamp_(stamp)
    {
    }

    // The filtered copy of `source`'s subtree (its parent not yet set), or
    // none when nothing below it matches and `whole` is false.
    Built run(const VNTFileContainer& source, bool whole);

    // Keeps `file` in the list being gathered when it matches or `whole`;
    // returns the bytes it adds.
    uint64_t visitFile(const VNTFileItem& file, bool whole);
    bool folderMatches(const VNTFileItem& folder);
    // Makes the folder of the kept entries from `start` on and drops them from the list.
    Built close(const VNTFileContainer& source, std::size_t start, uint64_t total, bool whole);
    void setChildren(VNTFileContainer* container, VNTFileItem* const* items, std::size_t count, uint64_t total);

    std::vector<VNTFileItem*> kept;
    uint64_t matches = 0;
    bool cancelled = false;

private:
    struct Frame {
        const VNTFileContainer* source;
        std::size_t next;
        std::size_t keptStart;
        uint64_t total;
        bool whole;
    };

    bool shouldStop()
    {
        if (cancel_ && cancel_->load(std::memory_order_relaxed))
            cancelled = true;
        return cancelled;
    }

    VNTTreeStorage::Arena arena_;
    const VNTSearchQuery& query_;
    const std::atomic<bool>* cancel_;
    const uint32_t stamp_;
    std::vector<Frame> stack_;
};

uint64_t VNTTreeFilterFiller::visitFile(const VNTFileItem& file, bool whole)
{
    // Inside a folder that matched, every entry is kept and none is tried:
    // the folder is the match.
    if (!whole) {
        if (file.isGathered() || !query_.matchesFile(file.itemName(), file.itemSize()))
            return 0;
        ++matches;
    }
    VNTFileItem* copy = VNTTreeStorage::makeItem(arena_, file.itemName(), file.itemSize());
    if (file.isGathered())
        copy->markGathered(file.fileCount());
    kept.push_back(copy);
    return file.itemSize();
}

bool VNTTreeFilterFiller::folderMatches(const VNTFileItem& folder)
{
    const bool match = query_.matchesName(folder.itemName());
    if (match)
        ++matches;
    return match;
}

void VNTTreeFilterFiller::setChildren(VNTFileContainer* container, VNTFileItem* const* items, std::size_t count,
                                      uint64_t total)
{
    if (count > 0) {
        VNTFileItem** list = VNTTreeStorage::allocateList(arena_, count);
        std::copy_n(items, count, list);
        for (std::size_t i = 0; i < count; ++i)
            if (VNTFileContainer* sub = list[i]->asContainer())
                sub->parent_ = container;
        container->subitems_ = list;
        container->count_ = static_cast<uint32_t>(count);
        container->capacity_ = static_cast<uint32_t>(count);
    }
    container->total_.store(total, std::memory_order_relaxed);
    container->totalStamp_.store(stamp_, std::memory_order_release);
}

Built VNTTreeFilterFiller::close(const VNTFileContainer& source, std::size_t start, uint64_t total, bool whole)
{
    const std::size_t count = kept.size() - start;
    if (count == 0 && !whole)
        return {};
    VNTFileContainer* container =
        VNTTreeStorage::makeContainer(arena_, source.itemName(), whole ? source.itemSize() : 0);
    setChildren(container, kept.data() + start, count, total);
    kept.resize(start);
    return {container, total};
}

Built VNTTreeFilterFiller::run(const VNTFileContainer& source, bool whole)
{
    stack_.clear();
    stack_.push_back({&source, 0, kept.size(), whole ? source.itemSize() : 0, whole});
    Built result;
    while (!stack_.empty()) {
        Frame& frame = stack_.back();
        const VNTSubitems children = frame.source->subitems();
        bool descended = false;
        while (frame.next < children.size()) {
            const VNTFileItem& child = *children[frame.next++];
            const VNTFileContainer* sub = child.asContainer();
            if (!sub) {
                frame.total += visitFile(child, frame.whole);
                continue;
            }
            if (shouldStop())
                return {};
            const bool childWhole = frame.whole || folderMatches(child);
            stack_.push_back({sub, 0, kept.size(), childWhole ? sub->itemSize() : 0, childWhole});
            descended = true;
            break;
        }
        if (descended)
            continue;
        const Frame done = frame;
        stack_.pop_back();
        const Built built = close(*done.source, done.keptStart, done.total, done.whole);
        if (stack_.empty()) {
            result = built;
        } else if (built.node) {
            kept.push_back(built.node);
            stack_.back().total += built.total;
        }
    }
    return result;
}

VNTTreeFilter::Result VNTTreeFilter::filter(const VNTFileContainer& root, const VNTSearchQuery& query,
                                            unsigned threads, const std::atomic<bool>* cancel)
{
    std::shared_ptr<VNTFileContainer> tree = VNTFileContainer::make(root.itemName(), 0);
    VNTTreeStorage& storage = VNTTreeStorage::of(tree.get());
    tree->setSizeMeasure(root.sizeMeasure());
    tree->setScanHost(root.scanHost());
    tree->setPrunedBelow(root.prunedBelow());
    const uint32_t stamp = storage.changeCount();
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());

    // The upper levels, breadth first, and the pieces below them: a level is
    // split further while there are fewer pieces than a few per thread.
    struct Upper {
        const VNTFileContainer* source;
        bool whole;
    };
    struct Piece {
        const VNTFileContainer* source;
        bool whole;
        uint64_t bytes;
    };
    VNTTreeFilterFiller caller(storage, query, cancel, stamp);
    std::vector<Upper> upper{{&root, false}};
    std::vector<Piece> pieces;
    std::size_t levelStart = 0;
    const std::size_t wanted = threads > 1 ? std::size_t(threads) * 16 : 0;
    for (int depth = 0;; ++depth) {
        pieces.clear();
        for (std::size_t i = levelStart; i < upper.size(); ++i)
            for (const VNTFileItem* child : upper[i].source->subitems())
                if (const VNTFileContainer* sub = child->asContainer())
                    pieces.push_back({sub, upper[i].whole, 0});
        if (pieces.size() >= wanted || pieces.empty() || depth == 5)
            break;
        levelStart = upper.size();
        for (const Piece& piece : pieces)
            upper.push_back({piece.source, piece.whole || caller.folderMatches(*piece.source)});
    }
    // The pieces, largest first, so that one big piece does not start last.
    for (Piece& piece : pieces)
        piece.bytes = piece.source->valueOfSubitems();
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.bytes > b.bytes; });

    std::unordered_map<const VNTFileContainer*, Built> built;
    std::vector<Built> pieceResults(pieces.size());
    std::atomic<std::size_t> nextPiece{0};
    std::atomic<uint64_t> pieceMatches{0};
    std::atomic<bool> pieceCancelled{false};
    auto work = [&](VNTTreeFilterFiller& filler) {
        for (std::size_t i; (i = nextPiece.fetch_add(1, std::memory_order_relaxed)) < pieces.size();) {
            const bool whole = pieces[i].whole || filler.folderMatches(*pieces[i].source);
            pieceResults[i] = filler.run(*pieces[i].source, whole);
            if (filler.cancelled)
                break;
        }
        pieceMatches.fetch_add(filler.matches, std::memory_order_relaxed);
        if (filler.cancelled)
            pieceCancelled.store(true, std::memory_order_relaxed);
    };
    {
        const std::size_t helpers = pieces.size() > 1 ? std::min<std::size_t>(threads, pieces.size()) - 1 : 0;
        std::vector<std::thread> pool;
        pool.reserve(helpers);
        for (std::size_t t = 0; t < helpers; ++t) {
            try {
                pool.emplace_back([&] {
                    VNTTreeFilterFiller filler(storage, query, cancel, stamp);
                    work(filler);
                });
            } catch (const std::system_error&) {
                break; // the calling thread does the rest
            }
        }
        VNTTreeFilterFiller own(storage, query, cancel, stamp);
        work(own);
        for (std::thread& thread : pool)
            thread.join();
    }
    if (pieceCancelled.load() || (cancel && cancel->load()))
        return {};
    for (std::size_t i = 0; i < pieces.size(); ++i)
        built.emplace(pieces[i].source, pieceResults[i]);

    // The upper levels from the deepest up; the root is always made.
    uint64_t matches = pieceMatches.load();
    for (std::size_t u = upper.size(); u-- > 0;) {
        const Upper& level = upper[u];
        const std::size_t start = caller.kept.size();
        uint64_t total = level.whole ? level.source->itemSize() : 0;
        for (const VNTFileItem* child : level.source->subitems()) {
            if (!child->isContainer()) {
                total += caller.visitFile(*child, level.whole);
                continue;
            }
            const auto found = built.find(child->asContainer());
            if (found != built.end() && found->second.node) {
                caller.kept.push_back(found->second.node);
                total += found->second.total;
            }
        }
        if (u == 0) {
            caller.setChildren(tree.get(), caller.kept.data() + start, caller.kept.size() - start, total);
            caller.kept.resize(start);
        } else {
            built[level.source] = caller.close(*level.source, start, total, level.whole);
        }
    }
    storage.noteTotalsTaken();
    return {std::move(tree), matches + caller.matches};
}
