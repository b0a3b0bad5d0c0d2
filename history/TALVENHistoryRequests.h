// What the history section asks of the window: a new folder scan, or a
// recorded scan shown in the folder-scan section. The application
// implements it and installs one at start-up. Main thread.
#pragma once

#include <QString>

class TALVENHistoryRequests {
public:
    virtual ~TALVENHistoryRequests();

    // Start a folder scan, unless one is already running.
    virtual void scanClicked() = 0;
    // Show the recorded scan of that key.
    virtual void loadHistoryItem(const QString& key) = 0;

    // The installed receiver, or nullptr: then requests go nowhere.
    static TALVENHistoryRequests* current();
    // Installs `requests` (not owned) in place of any other.
    static void install(TALVENHistoryRequests* requests);
    // Removes `requests` when it is the one installed; nothing otherwise.
    static void uninstall(TALVENHistoryRequests* requests);
};
