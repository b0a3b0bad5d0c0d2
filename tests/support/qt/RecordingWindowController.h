// A stand-in for the main window controller that records, in order, every
// call the application delegate forwards to it, from whatever thread.
#pragma once

#include "app/TALVENWindowControllerCalls.h"

#include <QString>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vantory::test {

class RecordingWindowController : public TALVENWindowControllerCalls {
public:
    void historyStoreUpdated() override { record("historyStoreUpdated"); }
    void reloadHistoryDelete(const QString& key) override { record("reloadHistoryDelete " + key.toStdString()); }
    void loadHistoryItem(const QString& key) override { record("loadHistoryItem " + key.toStdString()); }
    void scanClicked() override { record("scanClicked"); }
    void windowLoaded() override { record("windowLoaded"); }

    std::vector<std::string> calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // Runs inside every call, on the caller's thread, after it is recorded
    // and outside the recorder's lock.
    std::function<void(const std::string&)> onCall;

private:
    void record(const std::string& call)
    {
        {
            std::lock_guard lock(mutex_);
            calls_.push_back(call);
        }
        if (onCall)
            onCall(call);
    }
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

} // namespace vantory::test
