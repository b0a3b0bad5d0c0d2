// A scan tree with entries taken out or put back, made as a new tree so that
// the one on screen (and every thread still reading it) is never changed:
// the entries removed are left out of the copy, every folder above them
// totals without them, and an entry put back (from any tree) comes in with
// its whole subtree. The copy's totals are all cached when it is handed out.
//
// Threading: any thread; the source trees must not change meanwhile (a
// finished scan tree never does).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "scan/VNTFileContainer.h"

class VNTTreeEdit {
public:
    VNTTreeEdit() = delete;

    struct Insertion {
        const VNTFileContainer* into = nullptr; // a folder of the tree being copied
        std::size_t index = 0;                  // its place in that folder's list (clamped)
        const VNTFileItem* entry = nullptr;     // from any tree
    };

    // The tree of `root` without the entries in `without` (nodes of that
    // tree) and with each insertion's entry, the root's size measure kept.
    static std::shared_ptr<VNTFileContainer> copy(const VNTFileContainer& root,
                                                  const std::unordered_set<const VNTFileItem*>& without,
                                                  const std::vector<Insertion>& with = {});

    // The entry reached from `root` through `names` (exact bytes, one per
    // level); the root itself for no names; null when a name is not there.
    static const VNTFileItem* find(const VNTFileContainer& root, const std::vector<std::string>& names);
    // The names leading from the folder at `rootPath` to `path`, or none
    // when `path` is not `rootPath` or below it.
    static std::optional<std::vector<std::string>> namesBelow(std::string_view rootPath, std::string_view path);
    // A child's place in its folder's list; none when it is not there.
    static std::optional<std::size_t> indexOf(const VNTFileContainer& folder, const VNTFileItem* child);
};
