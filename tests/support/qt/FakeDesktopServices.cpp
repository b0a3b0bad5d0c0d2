// The fake desktop services: one connection, one registration routine, and
// answers of plain success (fresh ids for notifications).

#include "tests/support/qt/FakeDesktopServices.h"

#include <QDBusMessage>
#include <QTest>

#include <atomic>

namespace vantory::test {

namespace {

// Qt keeps D-Bus connections in a process-wide table keyed by name, and connecting under a name
// already in use returns the existing connection. The atomic counter keeps the names apart,
// "fake-desktop-services-0" then "-1", so each fake owns its own services.
QString uniqueConnectionName()
{
    static std::atomic<int> next{0};
    return QStringLiteral("fake-desktop-services-%1").arg(next++);
}

} // namespace

FakeDesktopServices::FakeDesktopServices(const QString& busAddress, int services)
    : connectionName_(uniqueConnectionName())
    , connection_(QDBusConnection::connectToBus(busAddress, connectionName_))
{
    struct Wanted {
        Service service;
        QString name;
        QString path;
        QObject* object;
    };
    // Both objects are created whatever the mask says; as children of this fake they are deleted
    // with it.
    const Wanted all[] = {
        {Notifications, QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
         new FakeNotificationsObject(*this)},
        {FileManager, QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
         new FakeFileManagerObject(*this)},
    };
    // From here this is a running result: the first failure clears it, and the loop then skips
    // whatever is left.
    registered_ = connection_.isConnected();
    for (const Wanted& wanted : all) {
        // With services = 2, 2 & 1 is 0 and Notifications is skipped, while 2 & 2 lets FileManager
        // through.
        if (!(services & wanted.service) || !registered_)
            continue;
        // The object goes up before the name, so a client that sees the name appear finds
        // something to answer it.
        if (!connection_.registerObject(wanted.path, wanted.object, QDBusConnection::ExportAllSlots)) {
            registered_ = false;
            continue;
        }
        // Noted before the name is tried, so the destructor also removes an object whose name
        // could not be had.
        paths_ << wanted.path;
        if (!connection_.registerService(wanted.name)) {
            registered_ = false;
            continue;
        }
        names_ << wanted.name;
    }
}

// Names go before objects, the reverse of registration. The exported children are still alive
// here, because QObject deletes them only after this body.
FakeDesktopServices::~FakeDesktopServices()
{
    if (connection_.isConnected()) {
        for (const QString& name : names_)
            connection_.unregisterService(name);
        for (const QString& path : paths_)
            connection_.unregisterObject(path);
    }
    QDBusConnection::disconnectFromBus(connectionName_);
}

// Ids come from the list's size, so the next notification after this gets id 1 again.
void FakeDesktopServices::clear()
{
    notifications_.clear();
    fileManagerCalls_.clear();
}

// The count is a total since the last clear(), not of new calls: with 2 already in, waiting for 2
// returns at once.
bool FakeDesktopServices::waitForNotifications(qsizetype count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return notifications_.size() >= count; }, timeoutMs);
}

// The id is not checked against the recorded notifications. True means the signals were queued for
// sending, not that a client has handled them.
bool FakeDesktopServices::clickNotification(uint id, const QString& actionKey, const QString& token)
{
    const QString path = QStringLiteral("/org/freedesktop/Notifications");
    const QString interface = QStringLiteral("org.freedesktop.Notifications");
    QDBusMessage invoked = QDBusMessage::createSignal(path, interface, QStringLiteral("ActionInvoked"));
    invoked << id << actionKey;
    QDBusMessage closed = QDBusMessage::createSignal(path, interface, QStringLiteral("NotificationClosed"));
    // The uint matters: a plain int would go out as a signed D-Bus argument and change the
    // signal's signature.
    closed << id << uint(2);
    if (!token.isEmpty()) {
        QDBusMessage activation = QDBusMessage::createSignal(path, interface, QStringLiteral("ActivationToken"));
        activation << id << token;
        if (!connection_.send(activation))
            return false;
    }
    return connection_.send(invoked) && connection_.send(closed);
}

bool FakeDesktopServices::waitForFileManagerCalls(qsizetype count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return fileManagerCalls_.size() >= count; }, timeoutMs);
}

FakeNotificationsObject::FakeNotificationsObject(FakeDesktopServices& services)
    : QObject(&services)
    , services_(services)
{
}

// The id is the list's size after the append, so the third call returns 3. A call with replacesId
// set is appended as well and gets a new id.
uint FakeNotificationsObject::Notify(const QString& appName, uint replacesId, const QString& appIcon,
                                     const QString& summary, const QString& body, const QStringList& actions,
                                     const QVariantMap& hints, int expireTimeout)
{
    services_.notifications_.append(
        FakeDesktopServices::Notification{appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
    return uint(services_.notifications_.size());
}

QStringList FakeNotificationsObject::GetCapabilities()
{
    return {QStringLiteral("body"), QStringLiteral("sound")};
}

void FakeNotificationsObject::CloseNotification(uint)
{
}

// QtDBus sends the return value as the first reply argument and the non-const references after it,
// in order.
QString FakeNotificationsObject::GetServerInformation(QString& vendor, QString& version, QString& specVersion)
{
    vendor = QStringLiteral("Vantory tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("fake-notification-service");
}

FakeFileManagerObject::FakeFileManagerObject(FakeDesktopServices& services)
    : QObject(&services)
    , services_(services)
{
}

// The call is recorded before any refusal, so refused calls count in waitForFileManagerCalls()
// too.
void FakeFileManagerObject::record(const char* method, const QStringList& uris, const QString& startupId)
{
    services_.fileManagerCalls_.append(
        FakeDesktopServices::FileManagerCall{QString::fromLatin1(method), uris, startupId});
    for (const QString& uri : uris) {
        // An error reply needs a D-Bus message to answer, so a direct C++ call is only recorded.
        if (uri.contains(QLatin1String(FakeDesktopServices::kRefusedUriMark)) && calledFromDBus()) {
            sendErrorReply(QDBusError::Failed, QStringLiteral("refused by the test"));
            // One marked URI refuses the whole call; stopping here keeps it to a single error
            // reply.
            return;
        }
    }
}

void FakeFileManagerObject::ShowFolders(const QStringList& uris, const QString& startupId)
{
    record("ShowFolders", uris, startupId);
}

void FakeFileManagerObject::ShowItems(const QStringList& uris, const QString& startupId)
{
    record("ShowItems", uris, startupId);
}

void FakeFileManagerObject::ShowItemProperties(const QStringList& uris, const QString& startupId)
{
    record("ShowItemProperties", uris, startupId);
}

} // namespace vantory::test
