// The earlier tree's folders are indexed by identity (a walk of the folders
// alone, nothing sorted); each folder of the later tree whose identity is
// there at another place is a candidate, and the candidates, from the top
// down, are checked by their paths: gone from where they were and new where
// they are.
#include "scan/VNTMoveFinder.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>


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

// The folder at `path` below `root` (names joined by "/"); null when a name
// on the way is not a folder there.
const VNTFileContainer* folderAtPath(const VNTFileContainer* root, const std::string& path)
{
    const VNTFileContainer* at = root;
    std::string_view rest(path);
    while (at && !rest.empty() && rest != ".") {
        const std::size_t slash = rest.find('/');
        const std::string_view name = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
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

} // namespace

VNTMoveFinder VNTMoveFinder::find(const VNTFileContainer& before, const VNTFileContainer& after)
{
    VNTMoveFinder found;
    // Every folder of the earlier tree by identity; two of one identity say
    // nothing certain, and neither is matched.
    std::unordered_map<uint64_t, const VNTFileContainer*> byIdentity;
    std::vector<const VNTFileContainer*> folders;
    collectFolders(&before, folders);
    byIdentity.reserve(folders.size());
    for (const VNTFileContainer* folder : folders) {
        const uint64_t identity = folder->folderIdentity();
        if (identity == 0)
            continue;
        const auto [at, inserted] = byIdentity.emplace(identity, folder);
        if (!inserted)
            at->second = nullptr;
    }
    if (byIdentity.empty())
        return found;
    folders.clear();
    collectFolders(&after, folders);
    // From the top down, so that a moved folder is matched before what it holds.
    std::vector<std::pair<std::size_t, const VNTFileContainer*>> candidates;
    for (const VNTFileContainer* folder : folders) {
        const uint64_t identity = folder->folderIdentity();
        if (identity == 0)
            continue;
        const auto match = byIdentity.find(identity);
        if (match == byIdentity.end() || !match->second)
            continue;
        const VNTFileContainer* old = match->second;
        // At the same place: under the same folder (or within one that
        // moved, which is the same folder too) and of the same name.
        const VNTFileContainer* oldParent = old->parentContainer();
        const VNTFileContainer* newParent = folder->parentContainer();
        if (!oldParent || !newParent)
            continue;
        const bool sameParent = (!oldParent->parentContainer() && !newParent->parentContainer()) ||
                                (oldParent->folderIdentity() != 0 &&
                                 oldParent->folderIdentity() == newParent->folderIdentity());
        if (sameParent && old->itemName() == folder->itemName())
            continue;
        std::size_t depth = 0;
        for (const VNTFileContainer* at = folder; at; at = at->parentContainer())
            ++depth;
        candidates.push_back({depth, folder});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [depth, folder] : candidates) {
        (void)depth;
        const VNTFileContainer* old = byIdentity.find(folder->folderIdentity())->second;
        if (found.to_.count(old))
            continue;
        // Gone from where it was and new where it is: the names say so.
        if (folderAtPath(&after, pathOf(old)) || folderAtPath(&before, pathOf(folder)))
            continue;
        if (!(folder->folderIdentity() & VNTFileContainer::kIdentityHasBirth) && !shareAName(old, folder))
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
