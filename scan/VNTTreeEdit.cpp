// Copying a scan tree with entries left out or put in.
#include "scan/VNTTreeEdit.h"

#include <algorithm>
#include <unordered_map>

// Walks the source with an explicit stack, so a deep tree costs heap and not call stack. Each job
// pairs a source folder with its still empty copy. A folder left out is never pushed, so its
// subtree and the insertions into it drop out too. The root itself is not looked up in `without`.
std::shared_ptr<VNTFileContainer> VNTTreeEdit::copy(const VNTFileContainer& root,
                                                    const std::unordered_set<const VNTFileItem*>& without,
                                                    const std::vector<Insertion>& with)
{
    std::unordered_map<const VNTFileContainer*, std::vector<const Insertion*>> insertions;
    for (const Insertion& insertion : with) {
        if (insertion.into && insertion.entry)
            insertions[insertion.into].push_back(&insertion);
    }
    // The merge below passes through each list once, so it must be in index order; equal indexes
    // keep their order in `with`.
    for (auto& [folder, list] : insertions) {
        (void)folder;
        std::stable_sort(list.begin(), list.end(),
                         [](const Insertion* a, const Insertion* b) { return a->index < b->index; });
    }

    std::shared_ptr<VNTFileContainer> made = VNTFileContainer::make(root.itemName(), root.itemSize());
    made->setSizeMeasure(root.sizeMeasure());
    struct Job {
        const VNTFileContainer* from;
        VNTFileContainer* to;
    };
    std::vector<Job> stack{{&root, made.get()}};
    while (!stack.empty()) {
        const Job job = stack.back();
        stack.pop_back();
        const VNTSubitems children = job.from->subitems();
        static const std::vector<const Insertion*> none;
        const auto found = insertions.find(job.from);
        const std::vector<const Insertion*>& in = found == insertions.end() ? none : found->second;
        job.to->reserveSubitems(children.size() + in.size());
        // Entries put in are not checked against `without`, so an entry named in both is moved.
        auto put = [&](const VNTFileItem* item) {
            if (const VNTFileContainer* folder = item->asContainer()) {
                VNTFileContainer* copied = job.to->appendContainer(folder->itemName(), folder->itemSize());
                stack.push_back({folder, copied});
            } else {
                job.to->appendItem(item->itemName(), item->itemSize());
            }
        };
        std::size_t next = 0;
        // Runs one step past the last child, so that insertions at the end get their turn: with 3
        // children, index 7 is clamped to 3.
        for (std::size_t i = 0; i <= children.size(); ++i) {
            // Indexes count the source's children, left out or not: A, B, C without B and with X
            // at 1 gives A, X, C.
            while (next < in.size() && std::min(in[next]->index, children.size()) == i)
                put(in[next++]->entry);
            if (i < children.size() && !without.count(children[i]))
                put(children[i]);
        }
    }
    // Called for its side effect, caching the totals before other threads can read the copy.
    made->valueOfSubitems();
    return made;
}

const VNTFileItem* VNTTreeEdit::find(const VNTFileContainer& root, const std::vector<std::string>& names)
{
    const VNTFileItem* at = &root;
    for (const std::string& name : names) {
        const VNTFileContainer* folder = at->asContainer();
        if (!folder)
            return nullptr;
        const VNTSubitems children = folder->subitems();
        // Among equal names the first in the list is taken.
        const auto hit = std::find_if(children.begin(), children.end(),
                                      [&](const VNTFileItem* child) { return child->itemName() == name; });
        if (hit == children.end())
            return nullptr;
        at = *hit;
    }
    return at;
}

std::optional<std::vector<std::string>> VNTTreeEdit::namesBelow(std::string_view rootPath, std::string_view path)
{
    while (rootPath.size() > 1 && rootPath.back() == '/')
        rootPath.remove_suffix(1);
    if (path.substr(0, rootPath.size()) != rootPath)
        return std::nullopt;
    std::string_view rest = path.substr(rootPath.size());
    // The prefix must end where a name ends: "/a/bc" is not below "/a/b". Root "/" has already
    // consumed the slash.
    if (!rest.empty() && rest.front() != '/' && rootPath != "/")
        return std::nullopt;
    std::vector<std::string> names;
    // Repeated and trailing slashes give no empty names: "/a//b/" below "/a" gives "b". The same
    // path gives an empty list, which find() resolves to the root.
    while (!rest.empty()) {
        while (!rest.empty() && rest.front() == '/')
            rest.remove_prefix(1);
        if (rest.empty())
            break;
        const auto slash = rest.find('/');
        names.emplace_back(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    return names;
}

std::optional<std::size_t> VNTTreeEdit::indexOf(const VNTFileContainer& folder, const VNTFileItem* child)
{
    const VNTSubitems children = folder.subitems();
    // Compares nodes, not names, so an equally named entry of another tree is not found.
    const auto hit = std::find(children.begin(), children.end(), child);
    if (hit == children.end())
        return std::nullopt;
    return static_cast<std::size_t>(hit - children.begin());
}
