// The clicks on the notifications a centre has shown: which server id belongs
// to which notification, the server's ActionInvoked and NotificationClosed
// signals, and the report of a default action. Lives on the main thread,
// where the answers and the signals are taken in.
#pragma once

#include "platform/UserNotification.h"

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class UserNotificationActions : public QObject {
    Q_OBJECT

public:
    // `activated` runs on the main thread for each default action.
    explicit UserNotificationActions(std::function<void(const UserNotification&)> activated);

    // Listens for the server's signals on `bus`, once per connection name.
    void listenOn(const QDBusConnection& bus);
    // Remembers `notification` under the id that `call` (its Notify) answers.
    void track(const QDBusPendingCall& call, const UserNotification& notification);
    // The notifications shown and not yet closed.
    qsizetype pendingCount() const { return shown_.size(); }

private slots:
    void actionInvoked(uint id, const QString& actionKey);
    void activationToken(uint id, const QString& token);
    void notificationClosed(uint id, uint reason);

private:
    std::function<void(const UserNotification&)> activated_;
    QHash<uint, UserNotification> shown_;
    QString listeningOn_;
};
