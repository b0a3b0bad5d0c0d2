// One user notification as the application hands it to the desktop.
#pragma once

#include <QString>

struct UserNotification {
    QString title;
    QString informativeText;
    // true: the desktop's default notification sound; false: silent.
    bool playsDefaultSound = false;
};
