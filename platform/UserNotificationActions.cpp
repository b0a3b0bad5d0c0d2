// Notify's answers and the server's signals, both on the main thread.

#include "platform/UserNotificationActions.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

// Pairs each Notify answer with the notification it was for, so that signals carrying only a
// server id can be turned back into that notification. track() fills shown_ as answers come in,
// the slots look ids up there, and a close removes the entry.
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kService = QStringLiteral("org.freedesktop.Notifications");

} // namespace

UserNotificationActions::UserNotificationActions(std::function<void(const UserNotification&)> activated)
    : activated_(std::move(activated))
{
}

void UserNotificationActions::listenOn(const QDBusConnection& bus)
{
    if (listeningOn_ == bus.name())
        return;
    listeningOn_ = bus.name();
    // connect() is not const, so it goes through a copy, which refers to the same connection.
    QDBusConnection connection(bus);
    connection.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                       SLOT(actionInvoked(uint, QString)));
    connection.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                       SLOT(notificationClosed(uint, uint)));
    // Notification servers of protocol version 1.2 send it just before ActionInvoked.
    connection.connect(kService, kPath, kInterface, QStringLiteral("ActivationToken"), this,
                       SLOT(activationToken(uint, QString)));
}

void UserNotificationActions::track(const QDBusPendingCall& call, const UserNotification& notification)
{
    // The answer may already be in, since a delivery from another thread is tracked later; the
    // watcher still emits finished then. As a child it goes with this object, answered or not.
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, notification](QDBusPendingCallWatcher* done) {
        const QDBusPendingReply<uint> reply = *done;
        if (!reply.isError())
            shown_.insert(reply.value(), notification);
        done->deleteLater();
    });
}

void UserNotificationActions::actionInvoked(uint id, const QString& actionKey)
{
    const auto found = shown_.constFind(id);
    if (found == shown_.constEnd() || actionKey != QLatin1String("default"))
        return;
    // Copied: the report may deliver another notification, or close this one.
    const UserNotification notification = found.value();
    if (activated_)
        activated_(notification);
}

void UserNotificationActions::activationToken(uint id, const QString& token)
{
    // Kept in the entry so that the copy actionInvoked() takes afterwards carries it; a token for
    // an id not in shown_ is dropped.
    const auto found = shown_.find(id);
    if (found != shown_.end())
        found.value().activationToken = token;
}

void UserNotificationActions::notificationClosed(uint id, uint reason)
{
    (void)reason;
    shown_.remove(id);
}
