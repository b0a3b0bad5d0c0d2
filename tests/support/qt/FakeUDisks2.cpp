// The fake disk service: one virtual object for the whole object tree.

#include "tests/support/qt/FakeUDisks2.h"

#include "tests/support/qt/PrivateSessionBus.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusMessage>

#include <atomic>
#include <cstdlib>

using FakeInterfaceMap = QMap<QString, QVariantMap>;
using FakeObjectMap = QMap<QDBusObjectPath, FakeInterfaceMap>;
// Answers D-Bus calls for a whole tree of objects that exists only as nested maps: path, then
// interface, then properties. Tests fill the maps through setInterface and its helpers, and
// handleMessage looks each incoming call up in them at that moment. GetManagedObjects returns the
// maps as they stand, while other method calls are recorded and then answered with a planned
// failure, an error or an empty success. A successful Unmount also changes the maps, so later
// queries show the new state.
Q_DECLARE_METATYPE(FakeInterfaceMap)
Q_DECLARE_METATYPE(FakeObjectMap)

namespace vantory::test {

namespace {

const QString kService = QStringLiteral("org.freedesktop.UDisks2");
const QString kRoot = QStringLiteral("/org/freedesktop/UDisks2");

QString uniqueConnectionName()
{
    static std::atomic<int> next{0};
    return QStringLiteral("fake-udisks2-%1").arg(next++);
}

QByteArray withNul(QByteArray bytes)
{
    bytes.append('\0');
    return bytes;
}

} // namespace

bool FakeUDisks2::usePrivateBusAsSystemBus(QString* why)
{
    PrivateSessionBus& bus = PrivateSessionBus::instance();
    if (!bus.isRunning()) {
        if (why)
            *why = bus.error();
        return false;
    }
    // The last argument replaces a value that is already set. setenv copies the string, so the
    // temporary byte array may go away afterwards.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().toLocal8Bit().constData(), 1);
    return true;
}

FakeUDisks2::FakeUDisks2(const QString& busAddress)
    : connectionName_(uniqueConnectionName())
    , connection_(QDBusConnection::connectToBus(busAddress, connectionName_))
{
    qDBusRegisterMetaType<QByteArrayList>();
    // The nested map types need D-Bus marshallers before GetManagedObjects can put them into a
    // reply.
    qDBusRegisterMetaType<FakeInterfaceMap>();
    qDBusRegisterMetaType<FakeObjectMap>();
    // SubPath sends calls for the root and for paths below it to handleMessage, so objects can be
    // added or removed later without registering them on the bus.
    registered_ = connection_.isConnected() &&
                  connection_.registerVirtualObject(kRoot, this, QDBusConnection::SubPath) &&
                  connection_.registerService(kService);
}

FakeUDisks2::~FakeUDisks2()
{
    if (connection_.isConnected()) {
        connection_.unregisterService(kService);
        connection_.unregisterObject(kRoot, QDBusConnection::UnregisterTree);
    }
    QDBusConnection::disconnectFromBus(connectionName_);
}

void FakeUDisks2::setInterface(const QString& path, const QString& interface, const QVariantMap& properties)
{
    // Replaces the whole property map of this interface, dropping properties set earlier; the
    // object's other interfaces stay.
    objects_[path][interface] = properties;
}

void FakeUDisks2::addFilesystem(const QString& name, const QByteArrayList& mountPoints, const QString& drive,
                                const QString& label, bool hintSystem)
{
    const QString path = blockPath(name);
    // For the name "sdb1" the object lies at block_devices/sdb1 below the root and Device holds
    // "/dev/sdb1" plus a NUL.
    setInterface(path, QStringLiteral("org.freedesktop.UDisks2.Block"),
                 {{QStringLiteral("Device"), withNul("/dev/" + name.toUtf8())},
                  {QStringLiteral("IdLabel"), label},
                  {QStringLiteral("HintSystem"), hintSystem},
                  {QStringLiteral("Drive"), QVariant::fromValue(QDBusObjectPath(drive.isEmpty() ? QStringLiteral("/") : drivePath(drive)))},
                  {QStringLiteral("CryptoBackingDevice"), QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")))}});
    QByteArrayList points;
    for (const QByteArray& point : mountPoints)
        points.append(withNul(point));
    setInterface(path, QStringLiteral("org.freedesktop.UDisks2.Filesystem"),
                 {{QStringLiteral("MountPoints"), QVariant::fromValue(points)}});
}

void FakeUDisks2::addDrive(const QString& name, bool removable, bool ejectable, bool canPowerOff)
{
    setInterface(drivePath(name), QStringLiteral("org.freedesktop.UDisks2.Drive"),
                 {{QStringLiteral("Removable"), removable},
                  {QStringLiteral("Ejectable"), ejectable},
                  {QStringLiteral("CanPowerOff"), canPowerOff}});
}

void FakeUDisks2::failNext(const QString& path, const QString& method, const Failure& failure)
{
    // handleMessage builds the same key from path, space and method. A second failure set for the
    // same pair before the call replaces the first.
    failures_[path + QLatin1Char(' ') + method] = failure;
}

QStringList FakeUDisks2::callSummary() const
{
    QStringList summary;
    // Section -1 is the text after the last slash, so an Unmount on ".../block_devices/sdb1" gives
    // "Unmount sdb1".
    for (const Call& call : calls_)
        summary << call.method + QLatin1Char(' ') + call.path.section(QLatin1Char('/'), -1);
    return summary;
}

QString FakeUDisks2::introspect(const QString&) const
{
    return QString();
}

bool FakeUDisks2::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    const QString path = message.path();
    if (path == kRoot && message.member() == QLatin1String("GetManagedObjects")) {
        // These queries are counted apart and return before the recording below, so they do not
        // show up in calls().
        ++queries_;
        FakeObjectMap objects;
        for (auto it = objects_.cbegin(); it != objects_.cend(); ++it)
            objects.insert(QDBusObjectPath(it.key()), it.value());
        connection.send(message.createReply(QVariant::fromValue(objects)));
        return true;
    }
    // Recorded before the outcome is decided, so calls that end in an error are in the list too.
    calls_.append(Call{path, message.interface(), message.member(), message.isInteractiveAuthorizationAllowed()});
    const QString key = path + QLatin1Char(' ') + message.member();
    // Looked up before the object check, so a failure can also be planned for a path that has no
    // object. It is copied out and erased before the reply, which makes it work once.
    if (auto failure = failures_.find(key); failure != failures_.end()) {
        const Failure f = failure.value();
        failures_.erase(failure);
        connection.send(message.createErrorReply(f.errorName, f.message));
        return true;
    }
    if (!objects_.contains(path)) {
        connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                                                 QStringLiteral("No such object")));
        return true;
    }
    if (message.member() == QLatin1String("Unmount")) {
        // A reference into the stored maps, so the change below is seen by the next query. For an
        // object without this interface, such as a drive, the list comes out empty and the answer
        // is NotMounted.
        QVariantMap& fs = objects_[path][QStringLiteral("org.freedesktop.UDisks2.Filesystem")];
        const QByteArrayList points = fs.value(QStringLiteral("MountPoints")).value<QByteArrayList>();
        if (points.isEmpty()) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.UDisks2.Error.NotMounted"),
                                                     QStringLiteral("Device is not mounted")));
            return true;
        }
        // The hook runs before the mount points are cleared and the reply is sent, so its work is
        // done when the caller hears of success.
        if (unmountHook_)
            unmountHook_(path);
        // Clears all mount points at once, so a block mounted at two places needs one Unmount and
        // a second one gets NotMounted.
        fs[QStringLiteral("MountPoints")] = QVariant::fromValue(QByteArrayList());
    }
    // Methods other than Unmount reach this point without changing the stored objects.
    connection.send(message.createReply());
    return true;
}

} // namespace vantory::test
