// One user notification as the application hands it to the desktop.
#pragma once

#include <QString>
#include <QVariantMap>

struct UserNotification {
    QString title;
    QString informativeText;
    // true: the desktop's default notification sound; false: silent.
    bool playsDefaultSound = false;
    // What the notification is about, handed back to the centre's delegate
    // when the user clicks it. A notification with none has no action.
    QVariantMap userInfo;
    // On a click: the token the server sent with it (ActivationToken), which
    // lets a Wayland compositor bring the window to the front; else empty.
    QString activationToken;
};
