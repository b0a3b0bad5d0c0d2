// One worker thread reads the mount points in turn; when it misses a
// deadline it is abandoned to its stuck call and a fresh worker takes the
// rest. The shared state lives as long as the last thread that uses it.

#include "platform/VolumeSizeReader.h"

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sys/statvfs.h>
#include <thread>

namespace {

struct Stuck {
    std::mutex mutex;
    std::set<std::string> mountPoints;
    VolumeSizeReader::Query query;
};

Stuck& stuck()
{
    // Never destroyed: an abandoned worker may finish after exit has begun.
    static auto* state = new Stuck;
    return *state;
}

VolumeSizeReader::Query currentQuery()
{
    std::lock_guard lock(stuck().mutex);
    return stuck().query ? stuck().query : VolumeSizeReader::Query(&VolumeSizeReader::statvfsOf);
}

struct Batch {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> mountPoints;
    std::vector<std::optional<VolumeSize>> answers;
    VolumeSizeReader::Query query;
    // The worker now running and the index it is reading; a worker whose
    // number is not `worker` any more has been abandoned.
    int worker = 0;
    std::size_t next = 0;
    std::size_t current = 0;
    bool busy = false;
    std::chrono::steady_clock::time_point started;
};

void work(const std::shared_ptr<Batch>& batch, int number)
{
    for (;;) {
        std::size_t index;
        std::string point;
        {
            std::unique_lock lock(batch->mutex);
            if (batch->worker != number || batch->next >= batch->mountPoints.size()) {
                batch->changed.notify_all();
                return;
            }
            index = batch->next++;
            point = batch->mountPoints[index];
            {
                std::lock_guard stuckLock(stuck().mutex);
                if (stuck().mountPoints.count(point)) {
                    batch->answers[index] = VolumeSize{};
                    continue;
                }
            }
            batch->current = index;
            batch->busy = true;
            batch->started = std::chrono::steady_clock::now();
        }
        const VolumeSize answer = batch->query(point);
        std::lock_guard lock(batch->mutex);
        if (batch->worker != number) {
            // Abandoned while stuck: the mount point may be asked again.
            std::lock_guard stuckLock(stuck().mutex);
            stuck().mountPoints.erase(point);
            return;
        }
        batch->answers[index] = answer;
        batch->busy = false;
        batch->changed.notify_all();
    }
}

} // namespace

void VolumeSizeReader::setQuery(Query query)
{
    std::lock_guard lock(stuck().mutex);
    stuck().query = std::move(query);
}

VolumeSize VolumeSizeReader::statvfsOf(const std::string& mountPoint)
{
    struct statvfs info {};
    int result;
    do {
        result = ::statvfs(mountPoint.c_str(), &info);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        return VolumeSize{errno == ENOENT || errno == ENOTDIR ? VolumeSize::State::Gone : VolumeSize::State::Unreadable};
    return fromStatvfs(info.f_blocks, info.f_bfree, info.f_bavail, info.f_frsize);
}

VolumeSize VolumeSizeReader::fromStatvfs(uint64_t blocks, uint64_t freeBlocks, uint64_t availableBlocks,
                                         uint64_t fragmentSize)
{
    VolumeSize size;
    size.state = VolumeSize::State::Read;
    size.total = blocks * fragmentSize;
    size.free = availableBlocks * fragmentSize;
    size.reserved = static_cast<int64_t>(freeBlocks * fragmentSize) - static_cast<int64_t>(size.free);
    return size;
}

int VolumeSizeReader::stuckCount()
{
    std::lock_guard lock(stuck().mutex);
    return static_cast<int>(stuck().mountPoints.size());
}

std::vector<VolumeSize> VolumeSizeReader::read(const std::vector<std::string>& mountPoints,
                                               std::chrono::milliseconds deadline)
{
    auto batch = std::make_shared<Batch>();
    batch->mountPoints = mountPoints;
    batch->answers.resize(mountPoints.size());
    batch->query = currentQuery();
    if (mountPoints.empty())
        return {};

    std::unique_lock lock(batch->mutex);
    batch->worker = 1;
    std::thread(work, batch, 1).detach();
    for (;;) {
        const bool finished = batch->next >= batch->mountPoints.size() && !batch->busy;
        if (finished)
            break;
        if (batch->busy) {
            const auto due = batch->started + deadline;
            if (std::chrono::steady_clock::now() >= due) {
                // Leave the stuck worker behind and go on with a new one.
                const std::size_t index = batch->current;
                batch->answers[index] = VolumeSize{};
                {
                    std::lock_guard stuckLock(stuck().mutex);
                    stuck().mountPoints.insert(batch->mountPoints[index]);
                }
                batch->busy = false;
                const int number = ++batch->worker;
                std::thread(work, batch, number).detach();
                continue;
            }
            batch->changed.wait_until(lock, due);
        } else {
            batch->changed.wait_for(lock, deadline);
        }
    }
    std::vector<VolumeSize> sizes;
    sizes.reserve(mountPoints.size());
    for (auto& answer : batch->answers)
        sizes.push_back(answer.value_or(VolumeSize{}));
    return sizes;
}
