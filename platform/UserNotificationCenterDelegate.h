// What a notification centre asks its delegate before it shows a notification.
// Asked on the thread that delivers the notification.
#pragma once

#include "platform/UserNotification.h"

class UserNotificationCenter;

class UserNotificationCenterDelegate {
public:
    virtual ~UserNotificationCenterDelegate() = default;
    // false keeps the notification from being shown.
    virtual bool shouldPresentNotification(UserNotificationCenter& center, const UserNotification& notification) = 0;
};
