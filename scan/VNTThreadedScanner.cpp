// Starting a scan: the pool, the root listing on the caller's thread, the end.
#include "scan/VNTThreadedScanner.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sched.h>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "scan/VNTSaturatingSum.h"
#include "scan/VNTScanState.h"
#include "scan/VNTScanWalker.h"
#include "scan/VNTTreeStorage.h"

namespace {

unsigned coresAvailable()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    const unsigned cores = std::thread::hardware_concurrency();
    return cores ? cores : 1;
}

// Folders with jobs still to run hold descriptors, up to a budget taken from
// this limit (descriptorBudget); raise the soft limit to the hard one so that
// the budget, and the rest of the process, have room.
void raiseDescriptorLimit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        rlimit limit;
        if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
            limit.rlim_cur = limit.rlim_max;
            setrlimit(RLIMIT_NOFILE, &limit);
        }
    });
}

// How many folders a scan keeps open for their waiting jobs: half of what
// the process may open, less what each thread holds besides (the folder it
// lists, the one it opens next, and one or two while opening by path) and
// a margin for the rest of the process.
int32_t descriptorBudget(unsigned threads)
{
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1 << 16;
    const int64_t spare = int64_t(limit.rlim_cur) - 64 - 8 * int64_t(threads);
    return static_cast<int32_t>(std::clamp<int64_t>(spare / 2, 8, 1 << 16));
}

// Opens a folder by a path of any length: a path that is too long for one call
// is opened one component at a time.
int openRootFolder(const std::string& path)
{
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    int fd = open(path.c_str(), flags);
    if (fd >= 0 || errno != ENAMETOOLONG)
        return fd;
    fd = open(path[0] == '/' ? "/" : ".", flags);
    std::size_t start = 0;
    while (fd >= 0 && start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start) {
            const std::string component = path.substr(start, end - start);
            const int next = openat(fd, component.c_str(), flags);
            const int error = errno;
            close(fd);
            errno = error;
            fd = next;
        }
        start = end + 1;
    }
    return fd;
}

// Sets the scheduling of the calling thread. Linux keeps nice values and
// policies per thread, so this leaves the rest of the process as it is.
// Lowering needs no privilege; a refusal leaves the thread as it was.
void applyWorkerPriority(VNTWorkerPriority priority)
{
    if (priority == VNTWorkerPriority::Normal)
        return;
    const pid_t self = static_cast<pid_t>(gettid());
    if (priority == VNTWorkerPriority::Batch || priority == VNTWorkerPriority::Idle) {
        sched_param param{};
        param.sched_priority = 0;
        sched_setscheduler(self, priority == VNTWorkerPriority::Idle ? SCHED_IDLE : SCHED_BATCH, &param);
        if (priority == VNTWorkerPriority::Idle)
            return;
    }
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, static_cast<id_t>(self));
    if (errno == 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(self), std::min(current + 10, 19));
}

// Joins the pool's threads (or lets them go while they still work). The
// completion handler runs on one of them and may wait for the scan or drop the
// scanner there: that thread cannot join itself, so it is let go and ends on its own.
void endWorkers(std::vector<std::thread>& workers, bool join)
{
    const std::thread::id self = std::this_thread::get_id();
    for (std::thread& worker : workers) {
        if (join && worker.get_id() != self)
            worker.join();
        else
            worker.detach();
    }
    workers.clear();
}

// The fewest threads a scan gets by default, whatever the core count: with an
// empty cache each thread spends most of its time waiting for the disk, and on
// one or two cores four threads list a cold tree 30% faster than one per core
// while costing nothing warm.
constexpr unsigned kLeastDefaultThreads = 4;

} // namespace

VNTThreadedScanner::VNTThreadedScanner(unsigned threads, VNTSizeMeasure measure)
    : state_(std::make_shared<VNTScanState>())
{
    state_->root = VNTFileContainer::make();
    state_->threads = threads ? threads : std::max(coresAvailable(), kLeastDefaultThreads);
    state_->measure = measure;
    state_->counters.reset(new VNTScanState::Counters[state_->threads + 1]);
    state_->hardLinks.reset(new std::vector<VNTHardLink>[state_->threads + 1]);
}

VNTThreadedScanner::~VNTThreadedScanner()
{
    // A scan still running keeps going: its threads hold the state.
    std::lock_guard join(state_->joinMutex);
    bool finished;
    {
        std::lock_guard lock(state_->mutex);
        finished = state_->finished;
    }
    endWorkers(state_->workers, finished);
}

std::shared_ptr<VNTFileContainer> VNTThreadedScanner::scanRootFolder(const std::string& path)
{
    VNTScanState& state = *state_;
    waitUntilFinished();
    raiseDescriptorLimit();
    state.handleBudget.store(descriptorBudget(state.threads), std::memory_order_relaxed);

    state.cancelScanFlag.store(0, std::memory_order_relaxed);
    state.firstLevelListed.store(false, std::memory_order_relaxed);
    state.threadCount.fetch_add(1, std::memory_order_acq_rel);
    {
        std::lock_guard lock(state.mutex);
        state.finished = false;
    }

    VNTFileContainer* root = state.root.get();
    root->setItemName(path);
    root->setItemSize(0);
    root->setParentContainer(nullptr);
    root->setSizeMeasure(state.measure);
    // A second scan on one scanner appends to what the first one found.
    root->total_.store(root->subitems().empty() ? 0 : root->valueOfSubitems(), std::memory_order_relaxed);
    // The walk stamps every folder's total; a later change to the tree must
    // make those stale like any other cached total.
    VNTTreeStorage& storage = VNTTreeStorage::of(root);
    storage.noteTotalsTaken();
    state.totalStamp = storage.changeCount();

    bool anyWorker;
    {
        std::lock_guard join(state.joinMutex);
        for (unsigned i = 0; i < state.threads; ++i) {
            try {
                state.workers.emplace_back([shared = state_, i] {
                    applyWorkerPriority(shared->workerPriority.load(std::memory_order_relaxed));
                    VNTScanWalker walker(*shared, shared->counters[i + 1]);
                    walker.runWorker();
                });
            } catch (const std::system_error&) {
                break; // the system gives no more threads: the scan makes do with those it has
            }
        }
        anyWorker = !state.workers.empty();
    }

    VNTScanWalker lister(state, state.counters[0]);
    const int fd = openRootFolder(path);
    struct stat st;
    int openError = fd >= 0 ? 0 : errno;
    if (fd >= 0 && fstat(fd, &st) != 0)
        openError = errno;
    state.rootOpenError.store(openError, std::memory_order_relaxed);
    if (openError == 0) {
        state.rootDevice = uint64_t(st.st_dev);
        state.haveRootMountId = VNTScanWalker::mountIdOf(fd, state.rootMountId);
        lister.listRoot(fd);
    } else {
        if (fd >= 0)
            close(fd);
        lister.failRoot();
    }
    // Without a single pool thread the whole walk happens here, before returning.
    if (!anyWorker)
        lister.runWorker();
    return state.root;
}

int VNTThreadedScanner::rootOpenError() const
{
    return state_->rootOpenError.load(std::memory_order_relaxed);
}

int32_t VNTThreadedScanner::scanThreadCount() const
{
    return state_->threadCount.load(std::memory_order_acquire);
}

bool VNTThreadedScanner::scanInProgress() const
{
    return scanThreadCount() > 0;
}

void VNTThreadedScanner::cancelScanInProgress()
{
    state_->cancelScanFlag.store(1, std::memory_order_relaxed);
}

bool VNTThreadedScanner::scanWasCancelled() const
{
    return state_->cancelScanFlag.load(std::memory_order_relaxed) != 0;
}

void VNTThreadedScanner::waitUntilFinished()
{
    VNTScanState& state = *state_;
    {
        std::unique_lock lock(state.mutex);
        state.finishedChanged.wait(lock, [&] { return state.finished; });
    }
    std::lock_guard join(state.joinMutex);
    endWorkers(state.workers, true);
}

void VNTThreadedScanner::setCompletionHandler(std::function<void()> handler)
{
    std::lock_guard lock(state_->mutex);
    state_->completionHandler = std::move(handler);
}

VNTScanProgress VNTThreadedScanner::progress() const
{
    VNTScanProgress progress;
    for (unsigned i = 0; i <= state_->threads; ++i) {
        const VNTScanState::Counters& c = state_->counters[i];
        progress.files += c.files.load(std::memory_order_relaxed);
        progress.folders += c.folders.load(std::memory_order_relaxed);
        progress.bytes = VNTSaturatingSum::add(progress.bytes, c.bytes.load(std::memory_order_relaxed));
        progress.unreadableFolders += c.unreadable.load(std::memory_order_relaxed);
    }
    progress.entries = progress.files + progress.folders;
    return progress;
}

std::shared_ptr<VNTFileContainer> VNTThreadedScanner::firstLevelSnapshot() const
{
    const VNTScanState& state = *state_;
    if (!state.firstLevelListed.load(std::memory_order_acquire))
        return nullptr;
    // A folder node's name and flags do not change once it is listed; its
    // total is an atomic the walk adds to.
    auto snapshot = VNTFileContainer::make(state.root->itemName(), 0);
    snapshot->setSizeMeasure(state.measure);
    snapshot->reserveSubitems(state.firstLevel.size());
    for (const VNTFileContainer* folder : state.firstLevel)
        snapshot->appendContainer(folder->itemName(), folder->total_.load(std::memory_order_relaxed));
    return snapshot;
}

std::shared_ptr<VNTFileContainer> VNTThreadedScanner::rootContainer() const
{
    std::lock_guard lock(state_->mutex);
    return state_->root;
}

void VNTThreadedScanner::setRootContainer(std::shared_ptr<VNTFileContainer> root)
{
    std::lock_guard lock(state_->mutex);
    state_->root = std::move(root);
}

VNTSizeMeasure VNTThreadedScanner::sizeMeasure() const
{
    return state_->measure;
}

void VNTThreadedScanner::setUseOpenat2(bool use)
{
    state_->useOpenat2.store(use, std::memory_order_relaxed);
}

unsigned VNTThreadedScanner::workerCount() const
{
    return state_->threads;
}

void VNTThreadedScanner::setWorkerPriority(VNTWorkerPriority priority)
{
    state_->workerPriority.store(priority, std::memory_order_relaxed);
}

VNTWorkerPriority VNTThreadedScanner::workerPriority() const
{
    return state_->workerPriority.load(std::memory_order_relaxed);
}
