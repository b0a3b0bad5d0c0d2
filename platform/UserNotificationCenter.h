// Posts user notifications to the desktop's notification server
// (org.freedesktop.Notifications on the session bus), with the application's
// icon, and tells the delegate when the user clicks one that carries a
// userInfo. Any thread may deliver, a plain std::thread included; delivery
// never waits for the server. Clicks are reported on the main thread.
#pragma once

#include "platform/UserNotification.h"

#include <QString>

#include <memory>
#include <mutex>

class QDBusConnection;
class UserNotificationCenterDelegate;

class UserNotificationCenter {
public:
    // The centre of the process, on the session bus.
    static UserNotificationCenter& defaultCenter();

    // A centre on the bus at `busAddress` (a D-Bus address such as
    // "unix:path=/run/user/1000/bus"); tests give a private bus here.
    explicit UserNotificationCenter(const QString& busAddress);
    ~UserNotificationCenter();
    UserNotificationCenter(const UserNotificationCenter&) = delete;
    UserNotificationCenter& operator=(const UserNotificationCenter&) = delete;

    // Not owned. Clearing it (nullptr) waits for a question to it that is
    // under way on another thread, so the old delegate may go right after.
    void setDelegate(UserNotificationCenterDelegate* delegate);
    UserNotificationCenterDelegate* delegate() const;

    // Shows the notification at once, unless the delegate declines it. With
    // no bus or no notification server nothing is shown and nothing is
    // reported; the call returns without waiting for an answer. The text is
    // sent as plain text (escaped for the servers that read markup); one
    // with a userInfo gets a default action, which a click on it invokes.
    void deliverNotification(const QString& title, const QString& informativeText, bool withDefaultSound);
    void deliverNotification(const UserNotification& notification);

    // The notifications with a userInfo that the server has shown and not
    // yet closed, as far as its answers have come in. Main thread.
    int shownNotificationCount() const;

    // How long the bus keeps a call open before it gives up on the server.
    static constexpr int kCallTimeoutMs = 5000;
    static constexpr const char* kDefaultSoundName = "message-new-instant";

private:
    struct Clicks;

    UserNotificationCenter();
    bool connection(QDBusConnection& out);
    void activated(const UserNotification& notification);

    const QString busAddress_;     // empty: the session bus
    const QString connectionName_; // for a centre on its own address
    // Recursive: a delegate may ask the centre about itself while answering.
    mutable std::recursive_mutex delegateMutex_;
    UserNotificationCenterDelegate* delegate_ = nullptr;
    std::mutex connectionMutex_;
    bool connected_ = false;
    // Used on the main thread only; shared with the calls queued to it, so
    // that one arriving after the centre has gone does nothing.
    std::shared_ptr<Clicks> clicks_;
};
