// The fake notification server: registers, records, answers with fresh ids.

#include "tests/support/qt/FakeNotificationService.h"

#include <QTest>

#include <atomic>

namespace vantory::test {

namespace {

// Exports the slots of a notification server on a connection of its own and keeps what Notify
// receives in one list. The size of that list also supplies the ids that Notify returns. The other
// slots give fixed answers and leave the list alone.
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

QString uniqueConnectionName()
{
    static std::atomic<int> next{0};
    return QStringLiteral("fake-notification-service-%1").arg(next++);
}

} // namespace

FakeNotificationService::FakeNotificationService(const QString& busAddress)
    : connectionName_(uniqueConnectionName())
    , connection_(QDBusConnection::connectToBus(busAddress, connectionName_))
{
    // The chain stops at the first failure. The object goes up before the name, so a client that
    // sees the name appear already finds the object.
    registered_ = connection_.isConnected() &&
                  connection_.registerObject(kPath, this, QDBusConnection::ExportAllSlots) &&
                  connection_.registerService(kService);
}

FakeNotificationService::~FakeNotificationService()
{
    if (connection_.isConnected()) {
        connection_.unregisterService(kService);
        connection_.unregisterObject(kPath);
    }
    QDBusConnection::disconnectFromBus(connectionName_);
}

bool FakeNotificationService::waitForCount(qsizetype count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return received_.size() >= count; }, timeoutMs);
}

uint FakeNotificationService::Notify(const QString& appName, uint replacesId, const QString& appIcon,
                                     const QString& summary, const QString& body, const QStringList& actions,
                                     const QVariantMap& hints, int expireTimeout)
{
    received_.append(Notification{appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
    // Taken after the append, so the first id is 1 and 0 is not handed out; after clear() the ids
    // start at 1 again.
    return uint(received_.size());
}

QStringList FakeNotificationService::GetCapabilities()
{
    return {QStringLiteral("body"), QStringLiteral("sound")};
}

void FakeNotificationService::CloseNotification(uint)
{
}

QString FakeNotificationService::GetServerInformation(QString& vendor, QString& version, QString& specVersion)
{
    // Qt D-Bus sends the return value first and then the reference parameters in order, so the
    // reply reads name, vendor, version, spec version.
    vendor = QStringLiteral("Vantory tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("fake-notification-service");
}

} // namespace vantory::test
