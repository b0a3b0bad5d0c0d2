// One line per node of a scan tree, in tree order: its path, kind, size and,
// where it has them, its hard-link identity and the count of a gathered
// entry, and the mark of a folder that could not be read; the root line
// also names the measure, host and pruning. Two trees
// are the same exactly when their listings are.
#pragma once

#include <string>
#include <vector>

#include "scan/VNTFileContainer.h"

namespace vantory::test {

inline std::string treeListing(const VNTFileContainer& root)
{
    std::string out = "root \"" + std::string(root.itemName()) + "\" " + std::to_string(root.itemSize()) + " " +
                      std::string(VNTSizeMeasureName(root.sizeMeasure())) + " host=\"" + root.scanHost() +
                      "\" pruned=" + std::to_string(root.prunedBelow()) +
                      " total=" + std::to_string(root.valueOfSubitems()) + "\n";
    struct Frame {
        const VNTFileContainer* folder;
        std::string path;
        std::size_t next;
    };
    std::vector<Frame> stack{{&root, "", 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.folder->subitems().size()) {
            stack.pop_back();
            continue;
        }
        const VNTFileItem* child = frame.folder->subitems()[frame.next++];
        const std::string path = frame.path + "/" + std::string(child->itemName());
        out += (child->isContainer() ? "dir  " : "file ") + path + " " + std::to_string(child->itemSize());
        if (const VNTFileIdentity* id = child->fileIdentity())
            out += " link=" + std::to_string(id->device) + ":" + std::to_string(id->inode) + " n=" +
                   std::to_string(id->linkCount) + " inode=" + std::to_string(id->size);
        if (child->isGathered())
            out += " gathered=" + std::to_string(child->fileCount());
        if (child->isUnreadable())
            out += " unreadable";
        out += '\n';
        if (const VNTFileContainer* folder = child->asContainer())
            stack.push_back({folder, path, 0});
    }
    return out;
}

} // namespace vantory::test
