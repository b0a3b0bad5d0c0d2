// One walk of the folders present in both trees collects the folders gone
// from the earlier tree and new in the later one (with everything below
// them); the gone ones are indexed by identity and each new one, from the
// top down, looks its identity up.
#include "scan/VNTMoveFinder.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "scan/VNTTreeDiff.h"

namespace {

void collectFolders(const VNTFileContainer* top, std::vector<const VNTFileContainer*>& out)
{
    std::vector<const VNTFileContainer*> stack{top};
    while (!stack.empty()) {
        const VNTFileContainer* folder = stack.back();
        stack.pop_back();
        out.push_back(folder);
        for (const VNTFileItem* child : folder->subitems())
            if (const VNTFileContainer* sub = child->asContainer())
                stack.push_back(sub);
    }
}

// Whether two folders list at least one name in common.
bool shareAName(const VNTFileContainer* a, const VNTFileContainer* b)
{
    if (a->subitems().size() > b->subitems().size())
        std::swap(a, b);
    std::unordered_set<std::string_view> names;
    for (const VNTFileItem* child : a->subitems())
        names.insert(child->itemName());
    for (const VNTFileItem* child : b->subitems())
        if (names.count(child->itemName()))
            return true;
    return false;
}

} // namespace

VNTMoveFinder VNTMoveFinder::find(const VNTFileContainer& before, const VNTFileContainer& after)
{
    VNTMoveFinder found;
    std::vector<const VNTFileContainer*> gone, added;
    std::vector<std::pair<const VNTFileContainer*, const VNTFileContainer*>> stack{{&before, &after}};
    while (!stack.empty()) {
        const auto [was, is] = stack.back();
        stack.pop_back();
        for (const VNTTreeDiff::Entry& entry : VNTTreeDiff::compareLevel(was, is)) {
            if (!entry.isFolder)
                continue;
            const VNTFileContainer* old = entry.oldItem ? entry.oldItem->asContainer() : nullptr;
            const VNTFileContainer* now = entry.newItem ? entry.newItem->asContainer() : nullptr;
            if (old && now)
                stack.push_back({old, now});
            else if (old)
                collectFolders(old, gone);
            else if (now)
                collectFolders(now, added);
        }
    }
    if (gone.empty() || added.empty())
        return found;

    // Two gone folders of one identity say nothing certain: neither is matched.
    std::unordered_map<uint64_t, const VNTFileContainer*> byIdentity;
    for (const VNTFileContainer* folder : gone) {
        const uint64_t identity = folder->folderIdentity();
        if (identity == 0)
            continue;
        const auto [at, inserted] = byIdentity.emplace(identity, folder);
        if (!inserted)
            at->second = nullptr;
    }
    // From the top down, so that a moved folder is matched before what it holds.
    std::stable_sort(added.begin(), added.end(), [](const VNTFileContainer* a, const VNTFileContainer* b) {
        std::size_t da = 0, db = 0;
        for (const VNTFileContainer* at = a; at; at = at->parentContainer())
            ++da;
        for (const VNTFileContainer* at = b; at; at = at->parentContainer())
            ++db;
        return da < db;
    });
    for (const VNTFileContainer* folder : added) {
        const uint64_t identity = folder->folderIdentity();
        if (identity == 0)
            continue;
        const auto match = byIdentity.find(identity);
        if (match == byIdentity.end() || !match->second || found.to_.count(match->second))
            continue;
        const VNTFileContainer* old = match->second;
        // Where it was within a moved folder, it moved with it.
        if (found.movedFrom(folder->parentContainer()) == old->parentContainer() &&
            folder->itemName() == old->itemName())
            continue;
        if (!(identity & VNTFileContainer::kIdentityHasBirth) && !shareAName(old, folder))
            continue;
        found.to_.emplace(old, folder);
        found.from_.emplace(folder, old);
    }
    return found;
}

const VNTFileContainer* VNTMoveFinder::movedTo(const VNTFileContainer* before) const
{
    const auto at = to_.find(before);
    return at == to_.end() ? nullptr : at->second;
}

const VNTFileContainer* VNTMoveFinder::movedFrom(const VNTFileContainer* after) const
{
    if (!after)
        return nullptr;
    const auto at = from_.find(after);
    return at == from_.end() ? nullptr : at->second;
}

std::string VNTMoveFinder::pathOf(const VNTFileContainer* folder)
{
    std::vector<std::string_view> names;
    for (const VNTFileContainer* at = folder; at && at->parentContainer(); at = at->parentContainer())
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
