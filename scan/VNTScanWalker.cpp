// Listing folders with getdents64 on directory descriptors, one query per entry
// at most, and closing totals bottom-up as subtrees finish.
#include "scan/VNTScanWalker.h"

#include "scan/VNTSaturatingSum.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
// A folder's first files are sized while it is listed; past this many, the
// rest are sized afterwards in batches that other workers can take.
constexpr uint64_t kSizesReadWhileListing = 1024;
constexpr std::size_t kSizeBatch = 1024;
// An open that finds no descriptor free is tried again for about 10 s.
constexpr int kDescriptorRetries = 1000;
// How far up a closed folder is looked for from the one listed last.
constexpr std::size_t kMostLevelsUp = 64;

struct LinuxDirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// Drops one reference; a handle that has none left goes, and with it its
// reference on the handle above.
void dropReference(VNTDirectoryHandle* handle)
{
    while (handle && handle->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        VNTDirectoryHandle* parent = handle->parent;
        delete handle;
        handle = parent;
    }
}

bool outOfDescriptors(int error)
{
    return error == EMFILE || error == ENFILE;
}

uint64_t blocksOf(const struct stat& st)
{
    return uint64_t(st.st_blocks) * 512;
}

// Folders that changed or went away between listing and opening are not
// counted as unreadable: there is nothing left to read.
// Running out of descriptors says nothing of the folder: such an open is
// tried again (openRetrying), and only counts when it never succeeds.
bool isUnreadable(int error)
{
    return error != ENOENT && error != ENOTDIR && error != ELOOP && error != EXDEV;
}

// Who an open folder is, for telling a moved folder from a new one later:
// its device and inode, and its birth time where the file system keeps one.
uint64_t folderIdentityOf(int fd)
{
    struct statx sx;
    if (statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_INO | STATX_BTIME, &sx) != 0 || !(sx.stx_mask & STATX_INO))
        return 0;
    return VNTFileContainer::identityOf(makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino,
                                        (sx.stx_mask & STATX_BTIME) != 0, sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
}

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

} // namespace

bool VNTScanWalker::mountIdOf(int fd, uint64_t& id)
{
    // glibc's struct statx leaves the kernel's stx_mnt_id (at byte 0x90) in its padding.
    static_assert(sizeof(struct statx) >= 0x98, "struct statx holds stx_mnt_id");
    struct statx sx;
    if (statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_MNT_ID, &sx) != 0 || !(sx.stx_mask & STATX_MNT_ID))
        return false;
    std::memcpy(&id, reinterpret_cast<const char*>(&sx) + 0x90, sizeof id);
    return true;
}

VNTScanWalker::VNTScanWalker(VNTScanState& state, VNTScanState::Counters& counters)
    : state_(state),
      counters_(counters),
      hardLinks_(state.hardLinks[&counters - state.counters.get()]),
      diskUsage_(state.measure == VNTSizeMeasure::DiskUsage),
      arena_(VNTTreeStorage::of(state.root.get())),
      buffer_(new char[kBufferSize])
{
}

VNTScanWalker::~VNTScanWalker()
{
    if (recentFd_ >= 0)
        close(recentFd_);
}

const char* VNTScanWalker::terminated(std::string_view name)
{
    nameBuffer_.assign(name);
    return nameBuffer_.c_str();
}

void VNTScanWalker::noteUnreadable()
{
    counters_.unreadable.store(counters_.unreadable.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void VNTScanWalker::noteUnstatable()
{
    // A file listed in a folder without search permission (du's "cannot
    // access"): its folder could not be read, counted once however many of
    // its files fail. One that vanished since the listing is simply gone.
    if (errno == ENOENT || unstatableNoted_)
        return;
    unstatableNoted_ = true;
    noteUnreadable();
}

VNTFileContainer* VNTScanWalker::addFolder(const char* name, std::size_t length, bool walked)
{
    VNTFileContainer* folder = VNTTreeStorage::makeContainer(arena_, std::string_view(name, length), 0);
    folder->parent_ = listing_;
    children_.push_back(folder);
    ++folders_;
    if (walked) {
        subfolders_.push_back(folder);
    } else {
        // A folder that is not walked is complete as it is: empty, total 0.
        folder->totalStamp_.store(state_.totalStamp, std::memory_order_relaxed);
    }
    return folder;
}

uint64_t VNTScanWalker::measuredSize(const struct stat& st, VNTFileItem* item, VNTFileContainer* container)
{
    if (!diskUsage_)
        return uint64_t(st.st_size);
    const uint64_t size = blocksOf(st);
    if (st.st_nlink <= 1 || !S_ISREG(st.st_mode))
        return size;
    hardLinks_.push_back({uint64_t(st.st_dev), uint64_t(st.st_ino), item, container, size, uint64_t(st.st_nlink), {}});
    return 0;
}

void VNTScanWalker::addFile(const char* name, std::size_t length, const struct stat* st)
{
    VNTFileItem* item = VNTTreeStorage::makeItem(arena_, std::string_view(name, length), 0);
    const uint64_t size = st ? measuredSize(*st, item, listing_) : 0;
    item->storeSize(size);
    children_.push_back(item);
    ++files_;
    bytes_ = VNTSaturatingSum::add(bytes_, size);
}

void VNTScanWalker::addEntry(int fd, const char* name, std::size_t length, unsigned char type)
{
    struct stat st;
    switch (type) {
    case DT_DIR:
        addFolder(name, length, true);
        return;
    case DT_REG:
        break;
    case DT_LNK:
        // Only a link to a folder is kept, as an empty folder node; a link to a
        // file and a broken link are left out. On disk a link's own blocks
        // count as its folder's own size.
        if (fstatat(fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode))
            addFolder(name, length, false);
        if (diskUsage_ && fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (st.st_nlink > 1)
                hardLinks_.push_back({uint64_t(st.st_dev), uint64_t(st.st_ino), nullptr, listing_, blocksOf(st),
                                      uint64_t(st.st_nlink), std::string(name, length)});
            else
                linkBlocks_ = VNTSaturatingSum::add(linkBlocks_, blocksOf(st));
        }
        return;
    case DT_UNKNOWN:
        if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            noteUnstatable();
            addFile(name, length, nullptr);
        } else if (S_ISDIR(st.st_mode)) {
            addFolder(name, length, true);
        } else if (S_ISLNK(st.st_mode)) {
            addEntry(fd, name, length, DT_LNK);
        } else if (S_ISREG(st.st_mode)) {
            addFile(name, length, &st);
        } else {
            addFile(name, length, nullptr);
        }
        return;
    default:
        // Pipes, sockets and devices report no length and take no blocks: a
        // file of size 0, no query needed.
        addFile(name, length, nullptr);
        return;
    }
    // Sizes are left to other threads only while they can be read: in a
    // folder whose files cannot be queried each query fails at once.
    if (sizesReadHere_ >= kSizesReadWhileListing && state_.threads > 1 && !unstatableNoted_) {
        VNTFileItem* item = VNTTreeStorage::makeItem(arena_, std::string_view(name, length), 0);
        item->flags_ |= VNTFileItem::kSizePendingFlag;
        if (!anyPending_)
            firstPending_ = children_.size();
        anyPending_ = true;
        children_.push_back(item);
        ++files_;
        return;
    }
    // A regular file: its own attributes; one that vanished counts with the
    // size 0, and one that cannot be queried too, as unreadable.
    ++sizesReadHere_;
    if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        addFile(name, length, &st);
    } else {
        noteUnstatable();
        addFile(name, length, nullptr);
    }
}

void VNTScanWalker::listFolder(int fd, VNTFileContainer* container, CheckCancel checkCancel)
{
    listing_ = container;
    children_.clear();
    subfolders_.clear();
    files_ = folders_ = bytes_ = sizesReadHere_ = linkBlocks_ = 0;
    anyPending_ = false;
    unstatableNoted_ = false;
    bool stopped = false;
    while (!stopped) {
        const long read = syscall(SYS_getdents64, fd, buffer_.get(), kBufferSize);
        if (read == 0)
            break;
        if (read < 0) {
            if (errno == EINTR)
                continue;
            noteUnreadable();
            container->markUnreadable();
            break;
        }
        for (long offset = 0; offset < read;) {
            const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer_.get() + offset);
            offset += entry->d_reclen;
            if (checkCancel == CheckCancel::Yes && state_.cancelScanFlag.load(std::memory_order_relaxed)) {
                stopped = true;
                break;
            }
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            const std::size_t length = std::strlen(name);
            addEntry(fd, name, length, entry->d_type);
        }
    }

    const std::size_t listed = children_.size();
    listed_ = listed;
    if (listed > 0) {
        // A scan appends to a list only when scanRootFolder runs twice on one root.
        if (container->count_ > 0) {
            container->growSubitems(container->count_ + listed);
            std::copy(children_.begin(), children_.end(), container->subitems_ + container->count_);
        } else if (listed * sizeof(VNTFileItem*) > VNTTreeStorage::kLargeListBytes) {
            container->subitems_ = children_.release();
            container->capacity_ = static_cast<uint32_t>(listed);
            arena_.storage().adoptLargeList(container->subitems_, listed);
        } else {
            VNTFileItem** list = VNTTreeStorage::allocateList(arena_, listed);
            std::copy(children_.begin(), children_.end(), list);
            container->subitems_ = list;
            container->capacity_ = static_cast<uint32_t>(listed);
        }
        container->count_ += static_cast<uint32_t>(listed);
    }
    VNTSaturatingSum::addTo(container->total_, bytes_);
    if (linkBlocks_)
        container->storeSize(VNTSaturatingSum::add(container->itemSize(), linkBlocks_));

    auto bump = [](std::atomic<uint64_t>& counter, uint64_t by) {
        counter.store(VNTSaturatingSum::add(counter.load(std::memory_order_relaxed), by), std::memory_order_relaxed);
    };
    bump(counters_.files, files_);
    bump(counters_.folders, folders_);
    bump(counters_.bytes, bytes_);
}

VNTScanWalker::JobCounts VNTScanWalker::makeJobs(int fd, VNTFileContainer* container, VNTDirectoryHandle* parent,
                                                 std::vector<VNTScanJob>& into)
{
    JobCounts counts;
    counts.walks = subfolders_.size();
    // The pending sizes lie in this listing's part of the list, which starts
    // after what an earlier scan of the same root put there.
    const std::size_t listed = listed_;
    const std::size_t base = container->count_ - listed;
    const std::size_t pendingFrom = anyPending_ ? firstPending_ : listed;
    counts.sizes = (listed - pendingFrom + kSizeBatch - 1) / kSizeBatch;
    const std::size_t jobs = counts.walks + counts.sizes;
    // Own listing plus every job; set before any job can finish.
    container->pending_.store(static_cast<uint32_t>(jobs + 1), std::memory_order_relaxed);
    if (jobs == 0) {
        // The next job is most often its parent's or one a few levels up:
        // kept open, this folder leads there through "..".
        keepAsRecent(fd, container);
        dropReference(parent);
        return counts;
    }
    // At the bound of open folders, the sub-folder walked next is opened now
    // and this folder is closed until another of its jobs runs.
    VNTScanJob next{subfolders_.empty() ? nullptr : subfolders_.front(), nullptr};
    bool keepOpen = true;
    if (jobs > 1 && counts.walks > 0 &&
        state_.openHandles.load(std::memory_order_relaxed) >= state_.handleBudget.load(std::memory_order_relaxed)) {
        next.fd = openChild(fd, next.container);
        next.openError = next.fd >= 0 ? 0 : errno;
        if (next.fd < 0)
            noteOwnBlocks(fd, next.container, next.openError);
        keepOpen = false;
    }
    auto* handle = new VNTDirectoryHandle;
    handle->fd.store(keepOpen ? fd : -1, std::memory_order_relaxed);
    handle->jobs.store(static_cast<int32_t>(keepOpen ? jobs : jobs - 1), std::memory_order_relaxed);
    handle->references.store(static_cast<int32_t>(jobs), std::memory_order_relaxed);
    handle->parent = parent;
    handle->container = container;
    if (keepOpen) {
        state_.openHandles.fetch_add(1, std::memory_order_relaxed);
    } else {
        struct stat st;
        if (fstat(fd, &st) == 0) {
            handle->device = uint64_t(st.st_dev);
            handle->inode = uint64_t(st.st_ino);
        }
        close(fd);
    }
    for (std::size_t first = pendingFrom; first < listed; first += kSizeBatch) {
        const std::size_t count = std::min(kSizeBatch, listed - first);
        into.push_back({container, handle, static_cast<uint32_t>(base + first), static_cast<uint32_t>(count)});
    }
    // Pushed in reverse so that a worker's stack pops them in listing order.
    for (auto it = subfolders_.rbegin(); it != subfolders_.rend(); ++it)
        into.push_back({*it, handle});
    if (!keepOpen) {
        into.back().fd = next.fd;
        into.back().openError = next.openError;
    }
    return counts;
}

void VNTScanWalker::keepAsRecent(int fd, const VNTFileContainer* folder)
{
    if (recentFd_ >= 0)
        close(recentFd_);
    recentFd_ = fd;
    recent_ = folder;
}

void VNTScanWalker::doneWithFd(VNTDirectoryHandle* handle)
{
    if (handle->jobs.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    std::lock_guard lock(handle->mutex);
    const int fd = handle->fd.load(std::memory_order_relaxed);
    if (fd < 0)
        return;
    handle->fd.store(-1, std::memory_order_relaxed);
    state_.openHandles.fetch_sub(1, std::memory_order_relaxed);
    close(fd);
}

bool VNTScanWalker::isFolder(int fd, const VNTDirectoryHandle* handle)
{
    struct stat st;
    return fstat(fd, &st) == 0 && uint64_t(st.st_dev) == handle->device && uint64_t(st.st_ino) == handle->inode;
}

int VNTScanWalker::folderFd(VNTDirectoryHandle* handle)
{
    const int fd = handle->fd.load(std::memory_order_acquire);
    if (fd >= 0)
        return fd;
    std::lock_guard lock(handle->mutex);
    if (const int opened = handle->fd.load(std::memory_order_relaxed); opened >= 0)
        return opened;
    int at = -1;
    // Up from the folder this thread listed last, when it lies a few levels
    // below: one call, where the path from the root takes one per level.
    std::size_t up = 0;
    for (const VNTFileContainer* c = recent_; recentFd_ >= 0 && c && up <= kMostLevelsUp; c = c->parent_, ++up) {
        if (c == handle->container) {
            std::string dots;
            for (std::size_t i = 0; i < up; ++i)
                dots += i ? "/.." : "..";
            at = openRetrying([&] { return openat(recentFd_, dots.c_str(), kFolderFlags); });
            if (at >= 0 && !isFolder(at, handle)) {
                close(at);
                at = -1;
            }
            break;
        }
    }
    if (at >= 0) {
        state_.openHandles.fetch_add(1, std::memory_order_relaxed);
        handle->fd.store(at, std::memory_order_release);
        return at;
    }
    // By its path from the root, one level at a time and each level as the
    // walk took it (no links); the folder reached must be the one listed.
    std::vector<const VNTFileContainer*> path;
    const VNTFileContainer* const root = state_.root.get();
    for (const VNTFileContainer* c = handle->container; c && c != root; c = c->parent_)
        path.push_back(c);
    at = state_.rootFd;
    for (auto it = path.rbegin(); at >= 0 && it != path.rend(); ++it) {
        const char* name = terminated((*it)->itemName());
        const int from = at;
        at = openRetrying([&] { return openat(from, name, kFolderFlags); });
        const int error = errno;
        if (from != state_.rootFd)
            close(from);
        errno = error;
    }
    if (at < 0)
        return -1;
    if (at == state_.rootFd || !isFolder(at, handle)) {
        if (at != state_.rootFd)
            close(at);
        errno = ENOENT; // replaced since it was listed: what was listed is gone
        return -1;
    }
    state_.openHandles.fetch_add(1, std::memory_order_relaxed);
    handle->fd.store(at, std::memory_order_release);
    return at;
}

template <class Open>
int VNTScanWalker::openRetrying(Open open)
{
    int fd = open();
    if (fd >= 0 || !outOfDescriptors(errno))
        return fd;
    // Out of descriptors, which says nothing of the folder: hold fewer open
    // from now on, and try again while others close theirs.
    const int32_t held = state_.openHandles.load(std::memory_order_relaxed);
    state_.handleBudget.store(std::max<int32_t>(8, held / 2), std::memory_order_relaxed);
    for (int attempt = 0; attempt < kDescriptorRetries; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(attempt < 10 ? 1 : 10));
        fd = open();
        if (fd >= 0 || !outOfDescriptors(errno))
            return fd;
    }
    return fd;
}

void VNTScanWalker::noteOwnBlocks(int parentFd, VNTFileContainer* folder, int openError)
{
    // A folder's own blocks, as du counts them: also for one that cannot be
    // listed, but not for a mount point, which du -x leaves out.
    struct stat st;
    if (diskUsage_ && isUnreadable(openError) &&
        fstatat(parentFd, terminated(folder->itemName()), &st, AT_SYMLINK_NOFOLLOW) == 0)
        folder->storeSize(blocksOf(st));
}

void VNTScanWalker::readSizes(const VNTScanJob& job)
{
    VNTFileContainer* container = job.container;
    const int fd = folderFd(job.directory);
    uint64_t bytes = 0;
    unstatableNoted_ = false;
    for (uint32_t i = job.sizeFirst; i < job.sizeFirst + job.sizeCount; ++i) {
        if (state_.cancelScanFlag.load(std::memory_order_relaxed))
            break;
        VNTFileItem* item = container->subitems_[i];
        if (!(item->flags_ & VNTFileItem::kSizePendingFlag))
            continue;
        item->flags_ &= static_cast<uint8_t>(~VNTFileItem::kSizePendingFlag);
        struct stat st;
        uint64_t size = 0;
        if (fd >= 0 && fstatat(fd, terminated(item->itemName()), &st, AT_SYMLINK_NOFOLLOW) == 0)
            size = measuredSize(st, item, container);
        else if (fd >= 0)
            noteUnstatable();
        item->storeSize(size);
        bytes = VNTSaturatingSum::add(bytes, size);
    }
    VNTSaturatingSum::addTo(container->total_, bytes);
    counters_.bytes.store(VNTSaturatingSum::add(counters_.bytes.load(std::memory_order_relaxed), bytes), std::memory_order_relaxed);
    doneWithFd(job.directory);
    dropReference(job.directory);
    finish(container);
    // The root's own size batches are activities of the scan as well.
    if (container == state_.root.get())
        endActivity();
}

void VNTScanWalker::listRoot(int fd)
{
    VNTFileContainer* root = state_.root.get();
    struct stat st;
    if (diskUsage_ && fstat(fd, &st) == 0)
        root->storeSize(blocksOf(st));
    // Kept for the whole walk: folders closed to stay within the bound of
    // descriptors are opened again from here.
    state_.rootFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    listFolder(fd, root, CheckCancel::No);
    state_.firstLevel = subfolders_;
    state_.firstLevelListed.store(true, std::memory_order_release);
    std::vector<VNTScanJob> jobs;
    const JobCounts counts = makeJobs(fd, root, nullptr, jobs);
    if (!jobs.empty()) {
        // Counted before they can finish: the root listing's own activity keeps
        // the count above 0 until this point.
        state_.threadCount.fetch_add(static_cast<int32_t>(counts.walks + counts.sizes), std::memory_order_acq_rel);
        {
            std::lock_guard lock(state_.mutex);
            state_.sharedJobs.insert(state_.sharedJobs.end(), jobs.begin(), jobs.end());
            state_.sharedJobCount.store(state_.sharedJobs.size(), std::memory_order_relaxed);
        }
        state_.workAvailable.notify_all();
    }
    finish(root);
    endActivity();
}

void VNTScanWalker::failRoot()
{
    noteUnreadable();
    VNTFileContainer* root = state_.root.get();
    root->markUnreadable();
    root->pending_.store(1, std::memory_order_relaxed);
    finish(root);
    endActivity();
}

int VNTScanWalker::openChild(int parent, VNTFileContainer* folder)
{
    const char* name = terminated(folder->itemName());
    bool refused = false;
    if (state_.useOpenat2.load(std::memory_order_relaxed)) {
        open_how how{};
        how.flags = kFolderFlags;
        how.resolve = RESOLVE_NO_XDEV;
        const int fd =
            openRetrying([&] { return static_cast<int>(syscall(SYS_openat2, parent, name, &how, sizeof how)); });
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM && errno != E2BIG))
            return fd;
        // A kernel without openat2, or a sandbox that refuses it: EPERM may
        // also be the folder's own answer, so openat decides which it was.
        refused = errno == EPERM;
        if (!refused)
            state_.useOpenat2.store(false, std::memory_order_relaxed);
    }
    const int fd = openRetrying([&] { return openat(parent, name, kFolderFlags); });
    if (fd < 0)
        return fd;
    if (refused)
        state_.useOpenat2.store(false, std::memory_order_relaxed);
    // The same rule as RESOLVE_NO_XDEV: a mount point of any kind (a bind
    // mount of the same file system too) is not entered, and a folder inside
    // the root's mount is, whatever its device (btrfs subvolumes).
    uint64_t mountId = 0;
    bool other;
    if (state_.haveRootMountId && mountIdOf(fd, mountId)) {
        other = mountId != state_.rootMountId;
    } else {
        struct stat st;
        other = fstat(fd, &st) == 0 && uint64_t(st.st_dev) != state_.rootDevice;
    }
    if (other) {
        close(fd);
        errno = EXDEV;
        return -1;
    }
    return fd;
}

void VNTScanWalker::walk(const VNTScanJob& job)
{
    if (job.sizeCount > 0) {
        readSizes(job);
        return;
    }
    VNTFileContainer* container = job.container;
    VNTDirectoryHandle* const parent = job.directory;
    const bool opened = job.openError >= 0;
    if (state_.cancelScanFlag.load(std::memory_order_relaxed)) {
        if (!opened)
            doneWithFd(parent);
        else if (job.fd >= 0)
            close(job.fd);
        dropReference(parent);
        container->pending_.store(1, std::memory_order_relaxed);
        finish(container);
        return;
    }
    int fd = job.fd;
    int error = job.openError;
    if (!opened) {
        const int parentFd = folderFd(parent);
        fd = parentFd >= 0 ? openChild(parentFd, container) : -1;
        error = fd >= 0 ? 0 : errno;
        if (fd < 0 && parentFd >= 0)
            noteOwnBlocks(parentFd, container, error);
        doneWithFd(parent);
    }
    if (fd < 0) {
        // Unreadable, gone, or on another file system: an empty folder node.
        if (isUnreadable(error)) {
            noteUnreadable();
            container->markUnreadable();
        }
        dropReference(parent);
        container->pending_.store(1, std::memory_order_relaxed);
        finish(container);
        return;
    }
    struct stat st;
    if (diskUsage_ && fstat(fd, &st) == 0)
        container->storeSize(blocksOf(st));
    container->setFolderIdentity(folderIdentityOf(fd));
    listFolder(fd, container, CheckCancel::Yes);
    const JobCounts counts = makeJobs(fd, container, parent, local_);
    if (counts.walks + counts.sizes > 0)
        shareWork();
    finish(container);
}

void VNTScanWalker::shareWork()
{
    // Keeps the job on top for itself and offers the rest when others are idle
    // or the shared stack runs low.
    if (local_.size() < 2)
        return;
    if (state_.idleWorkers.load(std::memory_order_relaxed) == 0 &&
        state_.sharedJobCount.load(std::memory_order_relaxed) >= state_.threads)
        return;
    {
        std::lock_guard lock(state_.mutex);
        state_.sharedJobs.insert(state_.sharedJobs.end(), local_.begin(), local_.end() - 1);
        state_.sharedJobCount.store(state_.sharedJobs.size(), std::memory_order_relaxed);
    }
    const std::size_t shared = local_.size() - 1;
    local_.erase(local_.begin(), local_.end() - 1);
    if (shared > 1)
        state_.workAvailable.notify_all();
    else
        state_.workAvailable.notify_one();
}

bool VNTScanWalker::takeSharedJob(VNTScanJob& job)
{
    std::unique_lock lock(state_.mutex);
    while (state_.sharedJobs.empty()) {
        if (state_.finished)
            return false;
        state_.idleWorkers.fetch_add(1, std::memory_order_relaxed);
        state_.workAvailable.wait(lock);
        state_.idleWorkers.fetch_sub(1, std::memory_order_relaxed);
    }
    job = state_.sharedJobs.back();
    state_.sharedJobs.pop_back();
    state_.sharedJobCount.store(state_.sharedJobs.size(), std::memory_order_relaxed);
    return true;
}

void VNTScanWalker::runWorker()
{
    VNTScanJob job;
    for (;;) {
        if (!local_.empty()) {
            job = local_.back();
            local_.pop_back();
        } else if (!takeSharedJob(job)) {
            return;
        }
        walk(job);
    }
}

void VNTScanWalker::finish(VNTFileContainer* container)
{
    VNTFileContainer* const root = state_.root.get();
    bool firstLevelDone = false;
    while (container->pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        const uint64_t total = VNTSaturatingSum::add(container->total_.load(std::memory_order_relaxed), container->itemSize());
        container->total_.store(total, std::memory_order_relaxed);
        container->totalStamp_.store(state_.totalStamp, std::memory_order_release);
        if (container == root)
            break;
        VNTFileContainer* parent = container->parent_;
        if (parent == root)
            firstLevelDone = true;
        VNTSaturatingSum::addTo(parent->total_, total);
        container = parent;
    }
    if (firstLevelDone)
        endActivity();
}

void VNTScanWalker::settleHardLinks()
{
    std::vector<VNTHardLink> links;
    for (unsigned i = 0; i <= state_.threads; ++i) {
        std::vector<VNTHardLink>& part = state_.hardLinks[i];
        links.insert(links.end(), part.begin(), part.end());
        std::vector<VNTHardLink>().swap(part);
    }
    if (links.empty())
        return;
    std::sort(links.begin(), links.end(), [](const VNTHardLink& a, const VNTHardLink& b) {
        return a.device != b.device ? a.device < b.device : a.inode < b.inode;
    });
    // A link's path below the root, as its names from the top down.
    const VNTFileContainer* const root = state_.root.get();
    auto pathOf = [root](const VNTHardLink& link, std::vector<std::string_view>& path) {
        path.clear();
        path.push_back(link.item ? link.item->itemName() : std::string_view(link.name));
        for (const VNTFileContainer* c = link.container; c && c != root; c = c->parent_)
            path.push_back(c->itemName());
        std::reverse(path.begin(), path.end());
    };
    std::vector<std::string_view> best, other;
    uint64_t settled = 0;
    for (std::size_t first = 0; first < links.size();) {
        std::size_t end = first + 1;
        while (end < links.size() && links[end].device == links[first].device && links[end].inode == links[first].inode)
            ++end;
        std::size_t winner = first;
        if (end - first > 1) {
            pathOf(links[first], best);
            for (std::size_t i = first + 1; i < end; ++i) {
                pathOf(links[i], other);
                if (other < best) {
                    best.swap(other);
                    winner = i;
                }
            }
        }
        // Every link keeps which file it is, so an export or a later pass
        // over the tree counts the file once as well.
        for (std::size_t i = first; i < end; ++i) {
            const VNTHardLink& each = links[i];
            if (each.item)
                each.item->setFileIdentity({each.device, each.inode, each.linkCount, each.size});
        }
        const VNTHardLink& link = links[winner];
        if (link.item)
            link.item->storeSize(link.size);
        else
            link.container->storeSize(VNTSaturatingSum::add(link.container->itemSize(), link.size));
        for (VNTFileContainer* c = link.container; c; c = c->parent_)
            VNTSaturatingSum::addTo(c->total_, link.size);
        settled = VNTSaturatingSum::add(settled, link.size);
        first = end;
    }
    // Every activity has ended: the root listing's block has no writer now.
    std::atomic<uint64_t>& bytes = state_.counters[0].bytes;
    bytes.store(VNTSaturatingSum::add(bytes.load(std::memory_order_relaxed), settled), std::memory_order_relaxed);
}

void VNTScanWalker::endActivity()
{
    if (state_.threadCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (diskUsage_)
        settleHardLinks();
    if (state_.rootFd >= 0) {
        close(state_.rootFd);
        state_.rootFd = -1;
    }
    // The tree keeps its count of unreadable folders, so that a stored result says it too.
    uint64_t unreadable = 0;
    for (unsigned i = 0; i <= state_.threads; ++i)
        unreadable += state_.counters[i].unreadable.load(std::memory_order_relaxed);
    state_.root->setUnreadableFolders(unreadable);
    std::function<void()> handler;
    {
        std::lock_guard lock(state_.mutex);
        state_.finished = true;
        handler = state_.completionHandler;
    }
    state_.workAvailable.notify_all();
    state_.finishedChanged.notify_all();
    if (handler)
        handler();
}
