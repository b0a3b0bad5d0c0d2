// What a notification centre asks and tells its delegate. Asked on the thread
// that delivers the notification; told of clicks on the main thread.
#pragma once

#include "platform/UserNotification.h"

class UserNotificationCenter;

class UserNotificationCenterDelegate {
public:
    virtual ~UserNotificationCenterDelegate() = default;
    // false keeps the notification from being shown.
    virtual bool shouldPresentNotification(UserNotificationCenter& center, const UserNotification& notification) = 0;
    // The user clicked a notification that carries a userInfo (its default
    // action); `notification` is the one delivered.
    virtual void didActivateNotification(UserNotificationCenter& center, const UserNotification& notification)
    {
        (void)center;
        (void)notification;
    }
};
