/*
 * Copies a tree folder by folder from an explicit stack, so nesting depth costs heap and not call
 * stack. Each folder's children are read twice: the first pass totals the small files, the second
 * copies what stays in listing order, and the gathered entry is appended last. A copied folder is
 * pushed together with its source, to be filled when it is popped.
 */
#include "scan/VNTTreePruner.h"

#include <algorithm>
#include <vector>

std::shared_ptr<VNTFileContainer> VNTTreePruner::prune(const VNTFileContainer& source, uint64_t below)
{
    auto root = VNTFileContainer::make(source.itemName(), source.itemSize());
    root->setSizeMeasure(source.sizeMeasure());
    root->setScanHost(source.scanHost());
    // Files gathered earlier under a larger threshold cannot be split again, so the larger one
    // holds.
    root->setPrunedBelow(std::max(source.prunedBelow(), below));
    root->setUnreadableFolders(source.unreadableFolders());
    if (source.isUnreadable())
        root->markUnreadable();

    struct Frame {
        const VNTFileContainer* from;
        VNTFileContainer* to;
    };
    // An entry already gathered counts as small whatever its size. The comparison is strict: with
    // below at 1000, a file of 999 bytes is small and one of 1000 stays.
    auto isSmall = [below](const VNTFileItem* file) {
        const VNTFileIdentity* identity = file->fileIdentity();
        return file->isGathered() || (identity ? identity->size : file->itemSize()) < below;
    };
    std::vector<Frame> stack{{&source, root.get()}};
    while (!stack.empty()) {
        const Frame frame = stack.back();
        stack.pop_back();
        const auto children = frame.from->subitems();
        uint64_t smallFiles = 0, smallCount = 0, smallTotal = 0;
        bool smallGathered = false;
        for (const VNTFileItem* child : children) {
            if (!child->isContainer() && isSmall(child)) {
                ++smallFiles;
                smallCount += child->fileCount();
                smallTotal += child->itemSize();
                smallGathered = smallGathered || child->isGathered();
            }
        }
        // A lone entry gathered before is made again through appendGathered, because appendItem is
        // given no file count.
        const bool gather = smallFiles > 1 || smallGathered;
        // Ten children, four of them small, need 10 - (4 - 1) = 7 places.
        frame.to->reserveSubitems(children.size() - (gather ? smallFiles - 1 : 0));
        for (const VNTFileItem* child : children) {
            if (const VNTFileContainer* folder = child->asContainer()) {
                VNTFileContainer* copy = frame.to->appendContainer(folder->itemName(), folder->itemSize());
                if (folder->isUnreadable())
                    copy->markUnreadable();
                stack.push_back({folder, copy});
                continue;
            }
            if (gather && isSmall(child))
                continue;
            VNTFileItem* copy = frame.to->appendItem(child->itemName(), child->itemSize());
            if (const VNTFileIdentity* identity = child->fileIdentity())
                copy->setFileIdentity(*identity);
        }
        if (gather)
            frame.to->appendGathered(smallCount, smallTotal);
    }
    return root;
}
