// Records, in order, the calls a stand-in receives, from whatever thread, and
// can run a step inside each; stand-ins derive from it beside the interface
// they implement.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vantory::test {

class CallRecorder {
public:
    std::vector<std::string> calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // Runs inside every call, on the caller's thread, after it is recorded
    // and outside the recorder's lock.
    std::function<void(const std::string&)> onCall;

protected:
    void record(const std::string& call)
    {
        {
            std::lock_guard lock(mutex_);
            calls_.push_back(call);
        }
        if (onCall)
            onCall(call);
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

} // namespace vantory::test
