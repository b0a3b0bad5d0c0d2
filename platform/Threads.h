// Hands work to a new background thread or to the main thread, never waiting
// for it. Both may be called from any thread.
#pragma once

#include <chrono>
#include <functional>

// Runs `work` on a new detached thread. Whatever `work` uses must be owned by
// it (captured by value or through a shared_ptr): the caller does not wait.
// An exception escaping `work` is logged and stops there.
// False when the system refuses a thread (a process or memory limit): then
// `work` does not run and is released before the call returns, and the
// caller says so; nothing is thrown.
bool runInBackground(std::function<void()> work);

// Queues `work` to run on the main thread's event loop, also when called on
// the main thread itself (it never runs inside the call). Without an
// application object there is no main loop, and the work is dropped.
void runOnMainThread(std::function<void()> work);

// The number of runInBackground threads that have not finished yet.
int backgroundThreadsRunning();

// Blocks until every runInBackground thread has finished or the time is up;
// true when none is left. For the end of the process and for tests.
bool waitForBackgroundThreads(std::chrono::milliseconds timeout);
