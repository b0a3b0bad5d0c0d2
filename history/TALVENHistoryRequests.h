// What the history section asks of the window: a new folder scan, or a
// recorded scan shown in the folder-scan section. The application
// implements it and installs one at start-up. Main thread.
#pragma once

#include "platform/Installed.h"

#include <QString>

class TALVENHistoryRequests : public Installed<TALVENHistoryRequests> {
public:
    virtual ~TALVENHistoryRequests();

    // Start a folder scan, unless one is already running.
    virtual void scanClicked() = 0;
    // Show the recorded scan of that key.
    virtual void loadHistoryItem(const QString& key) = 0;
    // Show what changed between the recorded scans of those two keys (one
    // folder's) on the folder-scan section's comparison page. Here: nothing.
    virtual void compareHistoryItems(const QString& firstKey, const QString& secondKey);

    // With none installed (current() is nullptr) requests go nowhere.
};
