/*
 * Answers from the marks in a finished tree whether a folder or anything below it was unreadable,
 * and lists such folders with their paths. Both queries first ask the count on the tree's root,
 * where a zero spares the walk, then go depth first over an explicit stack, so deep nesting does
 * not deepen recursion. Listed entries point into the tree, which must outlive them.
 */
#include "scan/VNTUnreadableMarks.h"

#include <utility>

namespace {

// The count kept on the tree's root: none known (an older file) means look.
bool treeMayHoldAny(const VNTFileContainer& folder)
{
    const VNTFileContainer* root = &folder;
    while (root->parentContainer())
        root = root->parentContainer();
    const std::optional<uint64_t> count = root->unreadableFolders();
    // A positive count may come from elsewhere in the tree, so callers still have to walk their
    // own subtree.
    return !count || *count > 0;
}

std::string joined(const std::string& parent, std::string_view name)
{
    std::string path = parent;
    // Parent "/" and name "usr" give "/usr", not "//usr".
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

} // namespace

VNTUnreadableMarks::Mark VNTUnreadableMarks::markOf(const VNTFileContainer& folder)
{
    if (folder.isUnreadable())
        return Mark::Unreadable;
    if (!treeMayHoldAny(folder))
        return Mark::None;
    std::vector<const VNTFileContainer*> pending{&folder};
    while (!pending.empty()) {
        const VNTFileContainer* level = pending.back();
        pending.pop_back();
        for (const VNTFileItem* child : level->subitems()) {
            if (const VNTFileContainer* sub = child->asContainer()) {
                if (sub->isUnreadable())
                    return Mark::Below;
                pending.push_back(sub);
            }
        }
    }
    return Mark::None;
}

std::vector<VNTUnreadableMarks::Entry> VNTUnreadableMarks::listBelow(const VNTFileContainer& root, std::size_t limit)
{
    std::vector<Entry> found;
    if (!treeMayHoldAny(root))
        return found;
    // Depth first in listing order: children pushed in reverse.
    std::vector<std::pair<const VNTFileContainer*, std::string>> pending;
    pending.emplace_back(&root, std::string(root.itemName()));
    while (!pending.empty() && found.size() < limit) {
        // Moved out first, since the pop destroys the element and later pushes may reallocate the
        // stack.
        auto [level, path] = std::move(pending.back());
        pending.pop_back();
        if (level->isUnreadable())
            found.push_back({level, path});
        const VNTSubitems children = level->subitems();
        // With three children i runs 2, 1, 0, leaving the first on top.
        for (std::size_t i = children.size(); i-- > 0;)
            if (const VNTFileContainer* sub = children[i]->asContainer())
                pending.emplace_back(sub, joined(path, sub->itemName()));
    }
    return found;
}
