// Notify calls over QtDBus. The call is sent asynchronously and its answer
// dropped, so a scanning thread never waits on a slow or absent server.

#include "platform/UserNotificationCenter.h"

#include "platform/UserNotificationCenterDelegate.h"

#include "VantoryBuildInfo.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>

#include <atomic>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

QString uniqueConnectionName()
{
    static std::atomic<int> next{0};
    return QStringLiteral("vantory-notifications-%1").arg(next++);
}

QDBusMessage notifyMessage(const UserNotification& notification)
{
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral(VANTORY_APP_ID));
    if (notification.playsDefaultSound)
        hints.insert(QStringLiteral("sound-name"), QString::fromLatin1(UserNotificationCenter::kDefaultSoundName));
    else
        hints.insert(QStringLiteral("suppress-sound"), true);

    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    message << QStringLiteral(VANTORY_APP_NAME) // app_name
            << uint(0)                          // replaces_id: a new notification
            << QString()                        // app_icon
            << notification.title               // summary
            << notification.informativeText     // body
            << QStringList()                    // actions
            << hints                            // hints
            << int(-1);                         // expire_timeout: the server's choice
    return message;
}

} // namespace

UserNotificationCenter& UserNotificationCenter::defaultCenter()
{
    // Never destroyed: scanning threads may post while the process ends.
    static auto* center = new UserNotificationCenter();
    return *center;
}

UserNotificationCenter::UserNotificationCenter() = default;

UserNotificationCenter::UserNotificationCenter(const QString& busAddress)
    : busAddress_(busAddress)
    , connectionName_(uniqueConnectionName())
{
}

UserNotificationCenter::~UserNotificationCenter()
{
    std::lock_guard lock(connectionMutex_);
    if (!connectionName_.isEmpty() && connected_)
        QDBusConnection::disconnectFromBus(connectionName_);
}

void UserNotificationCenter::setDelegate(UserNotificationCenterDelegate* delegate)
{
    std::lock_guard lock(delegateMutex_);
    delegate_ = delegate;
}

UserNotificationCenterDelegate* UserNotificationCenter::delegate() const
{
    std::lock_guard lock(delegateMutex_);
    return delegate_;
}

bool UserNotificationCenter::connection(QDBusConnection& out)
{
    if (busAddress_.isEmpty()) {
        out = QDBusConnection::sessionBus();
        return out.isConnected();
    }
    // A failed connection is dropped and tried again at the next delivery:
    // connecting to an address nobody listens on fails at once.
    std::lock_guard lock(connectionMutex_);
    if (!connected_) {
        QDBusConnection made = QDBusConnection::connectToBus(busAddress_, connectionName_);
        if (!made.isConnected()) {
            QDBusConnection::disconnectFromBus(connectionName_);
            return false;
        }
        connected_ = true;
    }
    out = QDBusConnection(connectionName_);
    if (out.isConnected())
        return true;
    // The bus went away since; connect afresh next time.
    QDBusConnection::disconnectFromBus(connectionName_);
    connected_ = false;
    return false;
}

void UserNotificationCenter::deliverNotification(const QString& title, const QString& informativeText,
                                                 bool withDefaultSound)
{
    deliverNotification(UserNotification{title, informativeText, withDefaultSound});
}

void UserNotificationCenter::deliverNotification(const UserNotification& notification)
{
    {
        // Held while the delegate answers, so that setDelegate(nullptr) on
        // another thread cannot let the delegate go mid-question.
        std::lock_guard lock(delegateMutex_);
        if (delegate_ && !delegate_->shouldPresentNotification(*this, notification))
            return;
    }
    QDBusConnection bus(QString{});
    if (!connection(bus))
        return;
    // The pending answer is dropped on purpose: nothing is reported back,
    // and an error reply (no server on the bus) is simply discarded.
    bus.asyncCall(notifyMessage(notification), kCallTimeoutMs);
}
