// GetManagedObjects read by hand from its a{oa{sa{sv}}} answer, so that a
// property of an unexpected type is dropped rather than misread.

#include "platform/UDisks2Client.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

// Reads block devices and drives from the UDisks2 service on the system bus and calls methods on
// its objects. A GetManagedObjects reply becomes a snapshot of plain values that refer to each
// other by object path, and the lookups then work on that snapshot without touching the bus.
// query() blocks for the reply, while queryAsync() and call() return at once and later run a
// callback tied to a context object. A failed query yields an empty snapshot; a failed call()
// yields an error name and message.
const QString UDisks2Client::kService = QStringLiteral("org.freedesktop.UDisks2");
const QString UDisks2Client::kManagerPath = QStringLiteral("/org/freedesktop/UDisks2");
const QString UDisks2Client::kFilesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString UDisks2Client::kEncrypted = QStringLiteral("org.freedesktop.UDisks2.Encrypted");
const QString UDisks2Client::kDrive = QStringLiteral("org.freedesktop.UDisks2.Drive");
// The error UDisks2 answers with when the user dismisses the password dialog; call() passes error
// names on unchanged, so its callback can compare against this.
const QString UDisks2Client::kNotAuthorizedDismissed =
    QStringLiteral("org.freedesktop.UDisks2.Error.NotAuthorizedDismissed");

namespace {

const QString kBlock = QStringLiteral("org.freedesktop.UDisks2.Block");

std::string toStd(const QByteArray& bytes)
{
    // The length is passed explicitly, so a NUL inside the bytes does not cut the string short.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// UDisks2 gives paths as byte arrays ending in a NUL.
std::string withoutTrailingNul(QByteArray bytes)
{
    // A std::string counts a NUL as a character, so "/mnt/usb" with its terminator left on would
    // never equal the "/mnt/usb" a caller looks up. An empty array stays empty.
    while (!bytes.isEmpty() && bytes.back() == '\0')
        bytes.chop(1);
    return toStd(bytes);
}

bool boolProperty(const QVariantMap& properties, const char* name)
{
    const QVariant value = properties.value(QString::fromLatin1(name));
    // A missing property is an invalid QVariant and fails the type test, giving false. The test
    // also keeps toBool() from converting other types, such as a non-empty string, to true.
    return value.metaType() == QMetaType::fromType<bool>() && value.toBool();
}

std::string stringProperty(const QVariantMap& properties, const char* name)
{
    const QVariant value = properties.value(QString::fromLatin1(name));
    if (value.metaType() != QMetaType::fromType<QString>())
        return {};
    return toStd(value.toString().toUtf8());
}

std::string bytesProperty(const QVariantMap& properties, const char* name)
{
    const QVariant value = properties.value(QString::fromLatin1(name));
    if (value.metaType() != QMetaType::fromType<QByteArray>())
        return {};
    return withoutTrailingNul(value.toByteArray());
}

std::string objectPathProperty(const QVariantMap& properties, const char* name)
{
    const QVariant value = properties.value(QString::fromLatin1(name));
    if (value.metaType() != QMetaType::fromType<QDBusObjectPath>())
        return {};
    const QString path = value.value<QDBusObjectPath>().path();
    // UDisks2 writes "/" where there is no object; turning it into an empty string lets
    // drivePathOf() test links with empty().
    return path == QLatin1String("/") ? std::string() : toStd(path.toUtf8());
}

// MountPoints is aay; QtDBus hands nested arrays over still marshalled.
std::vector<std::string> mountPointsProperty(const QVariantMap& properties)
{
    std::vector<std::string> points;
    const QVariant value = properties.value(QStringLiteral("MountPoints"));
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return points;
    // Const matters: QDBusArgument's const overloads read, while the non-const ones are for
    // writing.
    const QDBusArgument argument = value.value<QDBusArgument>();
    // Checked before any reading, because the calls below assume exactly this layout.
    if (argument.currentSignature() != QLatin1String("aay"))
        return points;
    argument.beginArray();
    while (!argument.atEnd()) {
        QByteArray bytes;
        argument >> bytes;
        points.push_back(withoutTrailingNul(bytes));
    }
    argument.endArray();
    return points;
}

} // namespace

UDisks2Snapshot UDisks2Snapshot::fromManagedObjects(const QDBusMessage& reply)
{
    UDisks2Snapshot snapshot;
    // An error reply, a timeout included, ends here with an empty snapshot, so the caller cannot
    // tell it from a system with no devices.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("a{oa{sa{sv}}}") ||
        reply.arguments().isEmpty())
        return snapshot;
    const QDBusArgument objects = reply.arguments().constFirst().value<QDBusArgument>();
    objects.beginMap();
    // All reads advance one shared cursor, so they must follow the signature exactly: the path,
    // then the map of interfaces, with each begin closed by its end before the next entry.
    while (!objects.atEnd()) {
        objects.beginMapEntry();
        QDBusObjectPath path;
        objects >> path;
        std::map<QString, QVariantMap> interfaces;
        objects.beginMap();
        while (!objects.atEnd()) {
            objects.beginMapEntry();
            QString name;
            QVariantMap properties;
            objects >> name >> properties;
            objects.endMapEntry();
            interfaces[name] = properties;
        }
        objects.endMap();
        objects.endMapEntry();

        const std::string objectPath = toStd(path.path().toUtf8());
        // Objects with neither a Block nor a Drive interface are read to keep the cursor in step,
        // then dropped.
        if (auto block = interfaces.find(kBlock); block != interfaces.end()) {
            UDisks2Block entry;
            entry.objectPath = objectPath;
            entry.device = bytesProperty(block->second, "Device");
            entry.label = stringProperty(block->second, "IdLabel");
            entry.hintSystem = boolProperty(block->second, "HintSystem");
            entry.drive = objectPathProperty(block->second, "Drive");
            entry.cryptoBackingDevice = objectPathProperty(block->second, "CryptoBackingDevice");
            if (auto fs = interfaces.find(UDisks2Client::kFilesystem); fs != interfaces.end()) {
                // Kept apart from the mount points, since an unmounted filesystem has the
                // interface but an empty list.
                entry.hasFilesystem = true;
                entry.mountPoints = mountPointsProperty(fs->second);
            }
            entry.isEncrypted = interfaces.count(UDisks2Client::kEncrypted) > 0;
            snapshot.blocks.push_back(std::move(entry));
        }
        if (auto drive = interfaces.find(UDisks2Client::kDrive); drive != interfaces.end()) {
            UDisks2Drive entry;
            entry.objectPath = objectPath;
            entry.removable = boolProperty(drive->second, "Removable");
            entry.ejectable = boolProperty(drive->second, "Ejectable");
            entry.canPowerOff = boolProperty(drive->second, "CanPowerOff");
            snapshot.drives.push_back(std::move(entry));
        }
    }
    objects.endMap();
    return snapshot;
}

const UDisks2Block* UDisks2Snapshot::blockForMountPoint(const std::string& mountPoint) const
{
    for (const UDisks2Block& block : blocks) {
        for (const std::string& point : block.mountPoints) {
            // The match is exact, so "/mnt/usb/" does not find "/mnt/usb". The pointer returned
            // refers into blocks and is valid only while the snapshot lives and that vector is
            // unchanged.
            if (point == mountPoint)
                return &block;
        }
    }
    return nullptr;
}

const UDisks2Block* UDisks2Snapshot::blockAt(const std::string& objectPath) const
{
    for (const UDisks2Block& block : blocks) {
        if (block.objectPath == objectPath)
            return &block;
    }
    return nullptr;
}

std::string UDisks2Snapshot::drivePathOf(const UDisks2Block& block) const
{
    if (!block.drive.empty())
        return block.drive;
    // A chain of unlocked devices is short; the bound only guards a loop.
    const UDisks2Block* current = &block;
    // Follows backing devices until one names a drive: an unlocked device without a drive, backed
    // by a partition that has one, takes one step and yields the partition's drive. A missing link
    // or a backing path not in the snapshot makes current null. Two blocks naming each other stop
    // after 8 steps, with an empty result.
    for (int depth = 0; depth < 8 && current && current->drive.empty(); ++depth)
        current = current->cryptoBackingDevice.empty() ? nullptr : blockAt(current->cryptoBackingDevice);
    return current ? current->drive : std::string();
}

const UDisks2Drive* UDisks2Snapshot::driveOf(const UDisks2Block& block) const
{
    const std::string path = drivePathOf(block);
    // A block with no drive anywhere along its chain ends here; a path whose drive is not in the
    // snapshot reaches the nullptr at the end.
    if (path.empty())
        return nullptr;
    for (const UDisks2Drive& drive : drives) {
        if (drive.objectPath == path)
            return &drive;
    }
    return nullptr;
}

namespace {

QDBusMessage managedObjectsCall()
{
    return QDBusMessage::createMethodCall(UDisks2Client::kService, UDisks2Client::kManagerPath,
                                          QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                          QStringLiteral("GetManagedObjects"));
}

} // namespace

UDisks2Snapshot UDisks2Client::query(int timeoutMs)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return {};
    // Blocks the calling thread until the reply or the timeout, without running its event loop.
    return UDisks2Snapshot::fromManagedObjects(bus.call(managedObjectsCall(), QDBus::Block, timeoutMs));
}

void UDisks2Client::queryAsync(QObject* context, int timeoutMs, std::function<void(UDisks2Snapshot)> done)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        // Queued so that the callback never runs inside queryAsync() itself, just as when the bus
        // answers. If the context is destroyed first, the callback is dropped.
        QMetaObject::invokeMethod(context, [done = std::move(done)] { done({}); }, Qt::QueuedConnection);
        return;
    }
    // The watcher is a child of the context and is destroyed with it, so a reply arriving after
    // that reaches nobody.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(managedObjectsCall(), timeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [done = std::move(done)](QDBusPendingCallWatcher* call) {
                         // Deleted later, not now, because the watcher is still emitting the
                         // signal that runs this lambda.
                         call->deleteLater();
                         done(UDisks2Snapshot::fromManagedObjects(call->reply()));
                     });
}

void UDisks2Client::call(QObject* context, const std::string& objectPath, const QString& interface,
                         const QString& method, int timeoutMs,
                         std::function<void(const QString& errorName, const QString& errorMessage)> done)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        QMetaObject::invokeMethod(
            context,
            [done = std::move(done), error = bus.lastError()] {
                // An empty error name means success to the callback, so a bus error without a name
                // gets a fallback one.
                done(error.name().isEmpty() ? QStringLiteral("org.freedesktop.DBus.Error.NoServer") : error.name(),
                     error.message().isEmpty() ? QStringLiteral("The system bus is not available.") : error.message());
            },
            Qt::QueuedConnection);
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(
        kService, QString::fromUtf8(objectPath.data(), static_cast<qsizetype>(objectPath.size())), interface, method);
    // UDisks2 methods take a dictionary of options as their last argument. An empty one is the
    // only argument sent, so call() suits methods that need nothing else.
    message << QVariantMap();
    // The service may ask for the administrator's password (polkit).
    message.setInteractiveAuthorizationAllowed(true);
    // The timeout also covers the time the user spends at the password prompt, so a short one can
    // expire before the answer is typed.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, timeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [done = std::move(done)](QDBusPendingCallWatcher* pending) {
                         pending->deleteLater();
                         const QDBusMessage reply = pending->reply();
                         // Success is reported as two empty strings; any values the method
                         // returned are not passed on.
                         if (reply.type() == QDBusMessage::ErrorMessage)
                             done(reply.errorName(), reply.errorMessage());
                         else
                             done(QString(), QString());
                     });
}
