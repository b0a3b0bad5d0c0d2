// The calls the application delegate hands on to the main window controller,
// so the delegate needs nothing else of the window.
// Calls arrive on the caller's thread: historyStoreUpdated and
// reloadHistoryDelete may come from a scanning thread.
#pragma once

#include <QString>

class TALVENWindowControllerCalls {
public:
    virtual ~TALVENWindowControllerCalls();

    virtual void historyStoreUpdated() = 0;
    virtual void reloadHistoryDelete(const QString& key) = 0;
    virtual void loadHistoryItem(const QString& key) = 0;
    // The comparison of two recorded scans, in the folder-scan section.
    virtual void compareHistoryItems(const QString& firstKey, const QString& secondKey)
    {
        (void)firstKey;
        (void)secondKey;
    }
    virtual void scanClicked() = 0;
    // Sent once after launching on the older systems (10.7, 10.8).
    virtual void windowLoaded() = 0;
    // The user clicked a scan's notification: the window comes to the front
    // (with the server's activation token, when it sent one) on that result:
    // the home folder's, or the folder scan of the record `scanKey` (none
    // for a cancelled one). Main thread.
    virtual void showScanResult(bool homeFolder, const QString& scanKey, const QString& activationToken) = 0;
    // Sent once after launching when the settings file could not be read
    // and the settings started anew; `keptAs` is where the file was kept
    // (empty when it could not be moved aside).
    virtual void settingsFileUnreadable(const QString& keptAs) { (void)keptAs; }
};
