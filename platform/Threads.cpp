// Background threads counted so the end of the process can wait for them, and
// work queued to the main thread through the application object.

#include "platform/Threads.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QtDebug>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

struct BackgroundCount {
    std::mutex mutex;
    std::condition_variable finished;
    int running = 0;
};

BackgroundCount& backgroundCount()
{
    // Never destroyed: a detached thread may still finish after static
    // destruction has begun.
    static auto* count = new BackgroundCount;
    return *count;
}

} // namespace

bool runInBackground(std::function<void()> work)
{
    BackgroundCount& count = backgroundCount();
    {
        std::lock_guard lock(count.mutex);
        ++count.running;
    }
    auto body = [work = std::move(work), &count]() mutable {
        try {
            work();
        } catch (const std::exception& e) {
            qWarning("Background work ended with an exception: %s", e.what());
        } catch (...) {
            qWarning("Background work ended with an exception");
        }
        // Release what the work owns before the thread counts as finished.
        work = nullptr;
        std::lock_guard lock(count.mutex);
        --count.running;
        count.finished.notify_all();
    };
    try {
        std::thread(std::move(body)).detach();
        return true;
    } catch (const std::exception& e) {  // std::system_error, or no memory for the thread's state
        qWarning("No thread for background work: %s", e.what());
    }
    std::lock_guard lock(count.mutex);
    --count.running;
    count.finished.notify_all();
    return false;
}

void runOnMainThread(std::function<void()> work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        qWarning("runOnMainThread: no application object; the work is dropped");
        return;
    }
    // The queued call itself orders the hand-off (Qt's event queue is
    // locked), but that lock lives inside Qt, where a thread checker cannot
    // see it. Passing through a mutex of ours after `work` is made and
    // before it runs says the same thing in a way it can see.
    static std::mutex handOff;
    { std::lock_guard lock(handOff); }
    QMetaObject::invokeMethod(
        app,
        [work = std::move(work)] {
            { std::lock_guard lock(handOff); }
            work();
        },
        Qt::QueuedConnection);
}

int backgroundThreadsRunning()
{
    BackgroundCount& count = backgroundCount();
    std::lock_guard lock(count.mutex);
    return count.running;
}

bool waitForBackgroundThreads(std::chrono::milliseconds timeout)
{
    BackgroundCount& count = backgroundCount();
    std::unique_lock lock(count.mutex);
    return count.finished.wait_for(lock, timeout, [&count] { return count.running == 0; });
}
