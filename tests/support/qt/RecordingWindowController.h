// A stand-in for the main window controller that records, in order, every
// call the application delegate forwards to it, from whatever thread.
#pragma once

#include "app/TALVENWindowControllerCalls.h"
#include "tests/support/std/CallRecorder.h"

#include <QString>

namespace vantory::test {

class RecordingWindowController : public TALVENWindowControllerCalls, public CallRecorder {
public:
    void historyStoreUpdated() override { record("historyStoreUpdated"); }
    void reloadHistoryDelete(const QString& key) override { record("reloadHistoryDelete " + key.toStdString()); }
    void loadHistoryItem(const QString& key) override { record("loadHistoryItem " + key.toStdString()); }
    void scanClicked() override { record("scanClicked"); }
    void windowLoaded() override { record("windowLoaded"); }
    void showScanResult(bool homeFolder, const QString& scanKey, const QString& activationToken) override
    {
        record(std::string("showScanResult ") + (homeFolder ? "home" : "folder") + " " + scanKey.toStdString()
               + (activationToken.isEmpty() ? "" : " token " + activationToken.toStdString()));
    }
    void settingsFileUnreadable(const QString& keptAs) override
    {
        record("settingsFileUnreadable " + keptAs.toStdString());
    }
};

} // namespace vantory::test
