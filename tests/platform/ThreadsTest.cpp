// Work handed to the main thread is queued, never run inside the call; work
// handed to the background runs on its own thread and lets go of what it owns.

#include "platform/Threads.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(ThreadsTest, MainThreadWorkIsQueuedInOrderEvenFromTheMainThread)
{
    std::vector<int> order;
    runOnMainThread([&] { order.push_back(1); });
    runOnMainThread([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty()) << "ran inside the call";
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 2; }, 5000));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(ThreadsTest, WorkFromAPlainThreadRunsOnTheMainThread)
{
    QThread* ranOn = nullptr;
    std::thread caller([&] { runOnMainThread([&] { ranOn = QThread::currentThread(); }); });
    caller.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ranOn != nullptr; }, 5000));
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

TEST(ThreadsTest, BackgroundWorkRunsElsewhereAndReleasesWhatItOwns)
{
    auto owned = std::make_shared<int>(7);
    std::weak_ptr<int> watch = owned;
    std::atomic<bool> onMainThread{true};
    std::atomic<int> seen{0};
    runInBackground([owned = std::move(owned), &onMainThread, &seen] {
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        seen = *owned;
    });
    ASSERT_TRUE(waitForBackgroundThreads(10s));
    EXPECT_EQ(seen.load(), 7);
    EXPECT_FALSE(onMainThread.load());
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(backgroundThreadsRunning(), 0);
}

TEST(ThreadsTest, AnExceptionInBackgroundWorkStaysThere)
{
    runInBackground([] { throw std::runtime_error("unreadable"); });
    std::atomic<bool> after{false};
    runInBackground([&] { after = true; });
    ASSERT_TRUE(waitForBackgroundThreads(10s));
    EXPECT_TRUE(after.load());
}

TEST(ThreadsTest, WaitingTimesOutWhileWorkIsStillRunning)
{
    std::atomic<bool> release{false};
    runInBackground([&] { release.wait(false); });
    EXPECT_FALSE(waitForBackgroundThreads(20ms));
    EXPECT_EQ(backgroundThreadsRunning(), 1);
    release = true;
    release.notify_all();
    EXPECT_TRUE(waitForBackgroundThreads(10s));
}

} // namespace
