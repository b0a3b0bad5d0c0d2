// Scanning one folder again and splicing its new subtree into a copy of the tree.
#include "scan/VNTFolderRefresh.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "scan/VNTThreadedScanner.h"

namespace {

// Rescans one folder of a tree and builds a new tree around the outcome, leaving the old one
// untouched. refresh() finds the old entry by its names, asks the file system what stands at its
// path now, and hands splice() a fresh subtree, a lone file or nothing. splice() finds the entry
// again and copies the tree through appendCopy, which swaps or drops it on the way. The mutex
// guards only the running scanner and the cancelled flag, which cancel() and progress() reach from
// other threads.
const VNTFileItem* childNamed(const VNTFileContainer& folder, std::string_view name)
{
    for (const VNTFileItem* child : folder.subitems())
        if (child->itemName() == name)
            return child;
    return nullptr;
}

// Appends a copy of `source` (a file, or a folder with its whole subtree) to
// `into`, named `name`, without recursion.
void appendCopy(VNTFileContainer& into, const VNTFileItem& source, std::string_view name,
                const VNTFileItem* target, const VNTFileItem* replacement)
{
    // A gathered node is built anew from its count and size, so fileName is not used for it. Other
    // files take their identity along, so the copy still knows the links of one file.
    auto appendFile = [](VNTFileContainer& folder, const VNTFileItem& file, std::string_view fileName) {
        if (file.isGathered()) {
            folder.appendGathered(file.fileCount(), file.itemSize());
            return;
        }
        VNTFileItem* copy = folder.appendItem(fileName, file.itemSize());
        if (const VNTFileIdentity* identity = file.fileIdentity())
            copy->setFileIdentity(*identity);
    };
    const VNTFileContainer* sourceFolder = source.asContainer();
    if (!sourceFolder) {
        appendFile(into, source, name);
        return;
    }
    struct Frame {
        const VNTFileContainer* source;
        VNTFileContainer* copy;
        std::size_t next;
    };
    VNTFileContainer* top = into.appendContainer(name, sourceFolder->itemSize());
    top->setFolderIdentity(sourceFolder->folderIdentity());
    if (sourceFolder->isUnreadable())
        top->markUnreadable();
    top->reserveSubitems(sourceFolder->subitems().size());
    std::vector<Frame> stack{{sourceFolder, top, 0}};
    while (!stack.empty()) {
        // A reference into the vector: the push_back below may move the frames, so the child is
        // taken, next advanced and the parent copied out before it.
        Frame& frame = stack.back();
        const VNTSubitems children = frame.source->subitems();
        if (frame.next == children.size()) {
            stack.pop_back();
            continue;
        }
        const VNTFileItem* child = children[frame.next++];
        VNTFileContainer* parent = frame.copy;
        // Taken before child may be swapped, so that the replacement stands under the old entry's
        // name and not under its own.
        const std::string_view childName = child->itemName();
        // Compared by address, not by name, so target must be a node of the very tree being
        // copied. Without a replacement the entry is skipped with all that is below it.
        if (child == target) {
            if (!replacement)
                continue;
            child = replacement;
        }
        if (const VNTFileContainer* sub = child->asContainer()) {
            VNTFileContainer* copy = parent->appendContainer(childName, sub->itemSize());
            copy->setFolderIdentity(sub->folderIdentity());
            if (sub->isUnreadable())
                copy->markUnreadable();
            copy->reserveSubitems(sub->subitems().size());
            stack.push_back({sub, copy, 0});
        } else {
            appendFile(*parent, *child, childName);
        }
    }
}

// The folders of `item`'s subtree, itself included, marked unreadable.
uint64_t unreadableMarks(const VNTFileItem& item)
{
    uint64_t marks = 0;
    std::vector<const VNTFileItem*> stack{&item};
    while (!stack.empty()) {
        const VNTFileItem* at = stack.back();
        stack.pop_back();
        const VNTFileContainer* folder = at->asContainer();
        if (!folder)
            continue;
        if (folder->isUnreadable())
            ++marks;
        for (const VNTFileItem* child : folder->subitems())
            stack.push_back(child);
    }
    return marks;
}

} // namespace

VNTFolderRefresh::VNTFolderRefresh(unsigned threads) : threads_(threads) {}

VNTFolderRefresh::~VNTFolderRefresh() = default;

// Works on the text alone and resolves no links or dots. From "/data", the path "/data/a//b/"
// gives "a" and "b", as empty pieces are dropped; "/data" itself gives an empty list, which is not
// the same as none.
std::optional<std::vector<std::string>> VNTFolderRefresh::namesBelow(std::string_view rootPath, std::string_view path)
{
    if (path.size() < rootPath.size() || path.compare(0, rootPath.size(), rootPath) != 0)
        return std::nullopt;
    std::string_view rest = path.substr(rootPath.size());
    // A root that ends in a slash, such as "/", has already used up the separator, so "home" may
    // follow directly.
    if (!rest.empty() && rest.front() != '/' && !(rootPath.size() > 0 && rootPath.back() == '/'))
        return std::nullopt; // "/data2" is not below "/data"
    std::vector<std::string> names;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view name = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (!name.empty())
            names.emplace_back(name);
    }
    return names;
}

std::shared_ptr<VNTFileContainer> VNTFolderRefresh::splice(const VNTFileContainer& root,
                                                           const std::vector<std::string>& names,
                                                           const VNTFileItem* replacement)
{
    // The root has no parent to be replaced in; refresh() returns the fresh tree itself in that
    // case.
    if (names.empty())
        return nullptr;
    const VNTFileItem* target = &root;
    for (const std::string& name : names) {
        const VNTFileContainer* folder = target->asContainer();
        target = folder ? childNamed(*folder, name) : nullptr;
        if (!target)
            return nullptr;
    }
    auto tree = VNTFileContainer::make(root.itemName(), root.itemSize());
    tree->setSizeMeasure(root.sizeMeasure());
    tree->setScanHost(root.scanHost());
    tree->setPrunedBelow(root.prunedBelow());
    tree->reserveSubitems(root.subitems().size());
    for (const VNTFileItem* child : root.subitems()) {
        // appendCopy compares only the nodes below its source with target, so an entry directly
        // under the root has to be replaced or left out here.
        if (child == target) {
            if (replacement)
                appendCopy(*tree, *replacement, child->itemName(), nullptr, nullptr);
            continue;
        }
        appendCopy(*tree, *child, child->itemName(), target, replacement);
    }
    // The root's count of unreadable folders: the old subtree's leave, the new one's come.
    if (const std::optional<uint64_t> count = root.unreadableFolders()) {
        // With 5 counted, 2 marks in the old subtree and 1 in the new, the result is 5 - 2 + 1 =
        // 4. The minimum keeps the unsigned subtraction from wrapping if the tree holds more marks
        // than were counted.
        const uint64_t gone = std::min(*count, unreadableMarks(*target));
        const uint64_t added = replacement ? unreadableMarks(*replacement) : 0;
        tree->setUnreadableFolders(*count - gone + added);
    }
    tree->valueOfSubitems(); // every total cached before the tree is handed out
    return tree;
}

VNTFolderRefresh::Result VNTFolderRefresh::refresh(const std::shared_ptr<VNTFileContainer>& root,
                                                   const std::vector<std::string>& names)
{
    // The outcome starts as Failed, so the error returns below set only the text.
    Result result;
    const VNTFileItem* old = root.get();
    for (const std::string& name : names) {
        const VNTFileContainer* folder = old->asContainer();
        old = folder ? childNamed(*folder, name) : nullptr;
        if (!old) {
            result.error = "the folder is not in the result";
            return result;
        }
    }
    const VNTFileContainer* oldFolder = old->asContainer();
    result.oldSize = oldFolder ? oldFolder->valueOfSubitems() : old->itemSize();

    std::string path(root->itemName());
    for (const std::string& name : names) {
        if (path.empty() || path.back() != '/')
            path += '/';
        path += name;
    }
    const VNTSizeMeasure measure = root->sizeMeasure();
    struct stat st;
    // lstat does not follow links, so a link that took the folder's place is seen as a link and
    // not scanned through.
    if (::lstat(path.c_str(), &st) != 0) {
        // Either the entry or a folder above it is gone. Other errors, such as a denied
        // permission, do not prove that, so they fail and the entry stays; so does a missing root,
        // which has no tree to be taken out of.
        if ((errno != ENOENT && errno != ENOTDIR) || names.empty()) {
            result.error = path + ": " + std::strerror(errno);
            return result;
        }
        result.outcome = Outcome::Vanished;
        result.tree = splice(*root, names, nullptr);
        return result;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (names.empty()) {
            result.error = path + ": not a folder";
            return result;
        }
        // A link or anything else that is no folder: the scan's rules for it.
        const uint64_t size = !S_ISREG(st.st_mode) ? 0
                              : measure == VNTSizeMeasure::DiskUsage ? uint64_t(st.st_blocks) * 512
                                                                     : uint64_t(st.st_size);
        // A throwaway tree, needed because nodes live only in an arena. It must outlast the
        // splice() call, which copies the node.
        auto lone = VNTFileContainer::make("", 0);
        const VNTFileItem* file = lone->appendItem(names.back(), size);
        result.outcome = Outcome::BecameFile;
        // By disk usage, a 100-byte file with 8 blocks counts 8 * 512 = 4096, otherwise 100; a
        // link counts 0.
        result.newSize = size;
        result.tree = splice(*root, names, file);
        return result;
    }

    auto scanner = std::make_shared<VNTThreadedScanner>(threads_, measure);
    {
        // Testing the flag and publishing the scanner under one lock leaves no gap: a cancel()
        // either came before and is seen here, or comes later and finds scanner_. The flag is not
        // set back, so after a cancel this object starts no further scan.
        std::lock_guard lock(mutex_);
        if (cancelled_) {
            result.outcome = Outcome::Cancelled;
            return result;
        }
        scanner_ = scanner;
    }
    std::shared_ptr<VNTFileContainer> fresh = scanner->scanRootFolder(path);
    // Waits without holding the mutex, so that cancel() and progress() can get in while the scan
    // runs.
    scanner->waitUntilFinished();
    {
        std::lock_guard lock(mutex_);
        scanner_.reset();
    }
    // Asked before fresh is looked at, so a cancelled scan is not reported as a failure or spliced
    // in half done.
    if (scanner->scanWasCancelled()) {
        result.outcome = Outcome::Cancelled;
        return result;
    }
    if (!fresh) {
        result.error = path + ": cannot be scanned";
        return result;
    }
    result.newSize = fresh->valueOfSubitems();
    result.outcome = Outcome::Refreshed;
    if (names.empty()) {
        fresh->setScanHost(root->scanHost());
        result.tree = std::move(fresh);
    } else {
        result.tree = splice(*root, names, fresh.get());
    }
    return result;
}

void VNTFolderRefresh::cancel()
{
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    if (scanner_)
        scanner_->cancelScanInProgress();
}

VNTScanProgress VNTFolderRefresh::progress() const
{
    std::lock_guard lock(mutex_);
    return scanner_ ? scanner_->progress() : VNTScanProgress{};
}
