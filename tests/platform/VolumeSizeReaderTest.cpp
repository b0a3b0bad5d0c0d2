// Sizes with a deadline per mount point: a query that hangs costs its
// deadline once, gets no second query while stuck, and is asked again once it
// has come back.

#include "platform/VolumeSizeReader.h"

#include "tests/support/std/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A query that answers at once except for "/hung", which waits until let go.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::map<std::string, int> calls;
};

class VolumeSizeReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gate_ = std::make_shared<Gate>();
        query_ = [gate = gate_](const std::string& point) {
            std::unique_lock lock(gate->mutex);
            ++gate->calls[point];
            if (point == "/hung")
                gate->opened.wait(lock, [&] { return gate->open; });
            return VolumeSize{VolumeSize::State::Read, 1000, point == "/hung" ? 1u : 250u};
        };
    }
    void TearDown() override
    {
        release();
        for (int i = 0; i < 200 && VolumeSizeReader::stuckCount() > 0; ++i)
            std::this_thread::sleep_for(10ms);
    }
    void release()
    {
        std::lock_guard lock(gate_->mutex);
        gate_->open = true;
        gate_->opened.notify_all();
    }
    int callsOf(const std::string& point)
    {
        std::lock_guard lock(gate_->mutex);
        return gate_->calls[point];
    }

    std::shared_ptr<Gate> gate_;
    VolumeSizeReader::Query query_;
};

TEST_F(VolumeSizeReaderTest, aHungMountCostsItsDeadlineOnceAndTheOthersAreStillRead)
{
    const std::vector<VolumeSize> sizes = VolumeSizeReader::read({"/a", "/hung", "/b"}, 200ms, query_);
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_EQ(sizes[0].state, VolumeSize::State::Read);
    EXPECT_EQ(sizes[0].free, 250u);
    EXPECT_EQ(sizes[1].state, VolumeSize::State::Unreadable);
    EXPECT_EQ(sizes[1].total, 0u);
    EXPECT_EQ(sizes[2].state, VolumeSize::State::Read);
    // The read came back while the hung query is still blocked at the gate:
    // it gave up on that mount instead of waiting for it.
    EXPECT_EQ(VolumeSizeReader::stuckCount(), 1);

    // While the first query is stuck, the mount is not asked again.
    const std::vector<VolumeSize> again = VolumeSizeReader::read({"/hung", "/a"}, 200ms, query_);
    EXPECT_EQ(again[0].state, VolumeSize::State::Unreadable);
    EXPECT_EQ(again[1].state, VolumeSize::State::Read);
    EXPECT_EQ(callsOf("/hung"), 1);

    // Once it comes back, the next read asks it again and gets its answer.
    release();
    for (int i = 0; i < 200 && VolumeSizeReader::stuckCount() > 0; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(VolumeSizeReader::stuckCount(), 0);
    const std::vector<VolumeSize> later = VolumeSizeReader::read({"/hung"}, 200ms, query_);
    EXPECT_EQ(later[0].state, VolumeSize::State::Read);
    EXPECT_EQ(callsOf("/hung"), 2);
}

TEST(VolumeSizeReaderStatvfs, readsRealSizesAndTellsAGoneMountPointFromAnUnreadableOne)
{
    vantory::test::TemporaryFolder folder;
    const VolumeSize here = VolumeSizeReader::statvfsOf(folder.path());
    EXPECT_EQ(here.state, VolumeSize::State::Read);
    EXPECT_GT(here.total, 0u);
    EXPECT_LE(here.free, here.total);
    EXPECT_EQ(VolumeSizeReader::statvfsOf(folder.file("gone")).state, VolumeSize::State::Gone);
    folder.writeText("file", "x");
    EXPECT_EQ(VolumeSizeReader::statvfsOf(folder.file("file/below")).state, VolumeSize::State::Gone);
    EXPECT_TRUE(VolumeSizeReader::read({}, 10ms).empty());
}

} // namespace
