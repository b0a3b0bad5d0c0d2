// The application's delegate: the system-version flags, the six preferences,
// the scan-end notifications and the calls forwarded to the window controller.
// It is what the lower folders report to: at creation it installs itself as
// the sections' preferences, the scan notifier, the history store's listener
// and the receiver of the history section's requests, and it removes itself
// when destroyed.
// The preferences and the window-controller link are atomic: any thread may
// read them; the flags are fixed at creation. Forwarded calls run on the
// caller's thread.
#pragma once

#include "folders/TALVENScanNotifier.h"
#include "history/TALVENHistoryListener.h"
#include "history/TALVENHistoryRequests.h"
#include "platform/AppPreferences.h"
#include "platform/UserNotificationCenterDelegate.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <cstdint>

class TALVENWindowControllerCalls;
class UserDefaults;
class UserNotificationCenter;

class TALVENAppDelegate : public QObject,
                          public UserNotificationCenterDelegate,
                          public AppPreferences,
                          public TALVENScanNotifier,
                          public TALVENHistoryListener,
                          public TALVENHistoryRequests {
    Q_OBJECT

public:
    // On the standard user defaults and the default notification centre.
    explicit TALVENAppDelegate(QObject* parent = nullptr);
    // On the given ones, which must outlive the delegate.
    TALVENAppDelegate(UserDefaults& defaults, UserNotificationCenter& center, QObject* parent = nullptr);
    ~TALVENAppDelegate() override;

    // The live delegate (the last one made and not yet destroyed), or nullptr.
    static TALVENAppDelegate* shared();

    bool run10p7Mode() const override { return run10p7Mode_; }
    bool run10p8Mode() const override { return run10p8Mode_; }

    // The in-memory preferences; the setters do not touch the user defaults.
    int32_t hiddenItemPreference() const override { return hiddenItemPreference_.load(); }
    int32_t largeFilePreference() const override { return largeFilePreference_.load(); }
    int32_t showNotificationPreference() const override { return showNotificationPreference_.load(); }
    int32_t notificationSoundPreference() const override { return notificationSoundPreference_.load(); }
    int32_t diskGraphColorPreference() const override { return diskGraphColorPreference_.load(); }
    int32_t folderGraphColorPreference() const override { return folderGraphColorPreference_.load(); }
    int32_t sizeMeasurePreference() const override { return sizeMeasurePreference_.load(); }
    void setHiddenItemPreference(int32_t v) { hiddenItemPreference_.store(v); }
    void setLargeFilePreference(int32_t v) { largeFilePreference_.store(v); }
    void setShowNotificationPreference(int32_t v) { showNotificationPreference_.store(v); }
    void setNotificationSoundPreference(int32_t v) { notificationSoundPreference_.store(v); }
    void setDiskGraphColorPreference(int32_t v) { diskGraphColorPreference_.store(v); }
    void setFolderGraphColorPreference(int32_t v) { folderGraphColorPreference_.store(v); }
    void setSizeMeasurePreference(int32_t v) { sizeMeasurePreference_.store(v); }

    // Not owned; set on the main thread once the window controller exists.
    TALVENWindowControllerCalls* windowController() const { return windowController_.load(); }
    void setWindowController(TALVENWindowControllerCalls* controller) { windowController_.store(controller); }

    // Called from scanning threads when a folder scan ends: "Scan
    // Completed" or "Scan Canceled" over the folder and its total, leading
    // back to that result when clicked.
    void showCompletedNotification(const ScanEnd& scan) override;
    void showCanceledNotification(const ScanEnd& scan) override;
    void showNotification(const QString& title, const QString& message, const QVariantMap& userInfo = {});
    // The notification's text for a scan's end.
    static QString messageFor(const ScanEnd& scan, bool cancelled);

    // Handed unchanged to the window controller; nothing happens without one.
    void historyStoreUpdated() override;
    void reloadHistoryDelete(const QString& key) override;
    void loadHistoryItem(const QString& key) override;
    void compareHistoryItems(const QString& firstKey, const QString& secondKey) override;
    void scanClicked() override;

    // Life cycle, called by the application entry on the main thread.
    void applicationDidFinishLaunching();
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
    void applicationWillTerminate() {}

    bool shouldPresentNotification(UserNotificationCenter& center, const UserNotification& notification) override;
    // A click on a scan's notification: the window controller shows that result.
    void didActivateNotification(UserNotificationCenter& center, const UserNotification& notification) override;

private:
    void readPreferences();

    UserDefaults& defaults_;
    UserNotificationCenter& center_;
    bool run10p7Mode_ = false;
    bool run10p8Mode_ = false;
    std::atomic<int32_t> hiddenItemPreference_{0};
    std::atomic<int32_t> largeFilePreference_{0};
    std::atomic<int32_t> showNotificationPreference_{0};
    std::atomic<int32_t> notificationSoundPreference_{0};
    std::atomic<int32_t> diskGraphColorPreference_{0};
    std::atomic<int32_t> folderGraphColorPreference_{0};
    std::atomic<int32_t> sizeMeasurePreference_{0};
    std::atomic<TALVENWindowControllerCalls*> windowController_{nullptr};

    static_assert(std::atomic<int32_t>::is_always_lock_free);
};
