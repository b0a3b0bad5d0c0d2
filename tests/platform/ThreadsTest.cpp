// Work handed to the main thread is queued, never run inside the call; work
// handed to the background runs on its own thread and lets go of what it owns.

#include "platform/Threads.h"

#include "tests/support/std/TemporaryFolder.h"
#include "tests/support/std/ThreadlessChild.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Nothing handles events between the two posts and the first check, so a filled vector there can
// only mean the work ran directly. Qt's qWaitFor then processes events while it polls, which gives
// the queued work its turn.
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
    // Joining before any event is handled shows that the call returns without waiting for its
    // work; if it waited, this join would never end.
    caller.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ranOn != nullptr; }, 5000));
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

TEST(ThreadsTest, BackgroundWorkRunsElsewhereAndReleasesWhatItOwns)
{
    auto owned = std::make_shared<int>(7);
    // A weak pointer adds no owner, so it expires as soon as the last shared pointer to the number
    // is gone.
    std::weak_ptr<int> watch = owned;
    // Starts at the failing value, so the later check passes only if the work really stored its
    // answer.
    std::atomic<bool> onMainThread{true};
    std::atomic<int> seen{0};
    // The move leaves the closure as the sole owner. The two atomics are captured by reference, so
    // the work has to end before this scope does.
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

// In a child process as an unprivileged user whose process limit is already
// reached (the limit does not hold for root): the refusal is answered, the
// work neither runs nor stays held, and nothing counts as running.
TEST(ThreadsTest, BackgroundWorkRefusedAThreadIsAnsweredNotThrown)
{
    vantory::test::TemporaryFolder reachable;
    ::chmod(reachable.path().c_str(), 0755);
    // The facts come back as one string, because a failed expectation inside a child process would
    // not be counted in this one.
    const vantory::test::UnprivilegedRun run = vantory::test::runWithoutAThread(
        reachable.path(),
        [] {
            auto owned = std::make_shared<int>(7);
            std::weak_ptr<int> watch = owned;
            std::atomic<bool> ran{false};
            const bool started = runInBackground([owned = std::move(owned), &ran] { ran = *owned == 7; });
            return std::string(started ? "started" : "refused") + (ran ? " ran" : "") +
                   (watch.expired() ? " released" : " held") + " running=" +
                   std::to_string(backgroundThreadsRunning());
        });
    using Outcome = vantory::test::UnprivilegedRun::Outcome;
    // A folder out of reach says nothing about the code under test, so it skips. The next two
    // checks tell a crashed child from a setup that did not work.
    if (run.outcome == Outcome::CannotReach)
        GTEST_SKIP() << "the unprivileged user cannot reach the temporary folder (" << reachable.path() << ")";
    ASSERT_NE(run.outcome, Outcome::Failed) << "the refused thread ended the process";
    ASSERT_EQ(run.outcome, Outcome::Finished) << "could not become an unprivileged user with a process limit";
    EXPECT_EQ(run.result, "refused released running=0");
}

TEST(ThreadsTest, AnExceptionInBackgroundWorkStaysThere)
{
    // An exception that leaves a thread's function ends the whole process through std::terminate,
    // so merely reaching the next line is part of the test.
    runInBackground([] { throw std::runtime_error("unreadable"); });
    std::atomic<bool> after{false};
    runInBackground([&] { after = true; });
    ASSERT_TRUE(waitForBackgroundThreads(10s));
    EXPECT_TRUE(after.load());
}

TEST(ThreadsTest, WaitingTimesOutWhileWorkIsStillRunning)
{
    std::atomic<bool> release{false};
    // Blocks for as long as the flag is false, so the 20 ms wait below must time out with one
    // thread counted.
    runInBackground([&] { release.wait(false); });
    EXPECT_FALSE(waitForBackgroundThreads(20ms));
    EXPECT_EQ(backgroundThreadsRunning(), 1);
    // The store has to precede the notification: a waiter that wakes and still finds false goes
    // back to sleep.
    release = true;
    release.notify_all();
    EXPECT_TRUE(waitForBackgroundThreads(10s));
}

} // namespace
