// A stand-in for the disk service (org.freedesktop.UDisks2) on a test bus:
// it answers GetManagedObjects from the objects a test gives it, records
// every Unmount, Lock, Eject and PowerOff call, fails one on demand, and can
// run a hook on Unmount (to unmount the test's real tmpfs). Also the helper
// that points the process's system bus at the private test bus.
// Main thread: calls are taken in while the main event loop runs.
#pragma once

#include <QByteArrayList>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace vantory::test {

class FakeUDisks2 : public QDBusVirtualObject {
    Q_OBJECT

public:
    struct Call {
        QString path;
        QString interface;
        QString method;
        bool interactiveAuthorizationAllowed = false;
    };
    struct Failure {
        QString errorName;
        QString message;
    };

    // Sets DBUS_SYSTEM_BUS_ADDRESS to the private test bus, so that Qt's
    // system bus is that one. Must come before anything in the process uses
    // the system bus; false (with the reason) when there is no test bus.
    static bool usePrivateBusAsSystemBus(QString* why = nullptr);

    explicit FakeUDisks2(const QString& busAddress);
    ~FakeUDisks2() override;
    bool isRegistered() const { return registered_; }

    static QString blockPath(const QString& name) { return QStringLiteral("/org/freedesktop/UDisks2/block_devices/") + name; }
    static QString drivePath(const QString& name) { return QStringLiteral("/org/freedesktop/UDisks2/drives/") + name; }

    // Objects: their interfaces and properties, exactly as the service
    // would answer them (so wrong types can be given on purpose).
    void setInterface(const QString& path, const QString& interface, const QVariantMap& properties);
    void clearObjects() { objects_.clear(); }
    // A block with a file system mounted at the given points, on `drive`
    // (empty for none); label and HintSystem as given.
    void addFilesystem(const QString& name, const QByteArrayList& mountPoints, const QString& drive,
                       const QString& label = QString(), bool hintSystem = false);
    void addDrive(const QString& name, bool removable, bool ejectable, bool canPowerOff);

    // The next call of `method` on `path` fails with that error.
    void failNext(const QString& path, const QString& method, const Failure& failure);
    // Runs before a successful Unmount answers, with the block's path.
    void setUnmountHook(std::function<void(const QString& path)> hook) { unmountHook_ = std::move(hook); }

    const QList<Call>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    // "Unmount sdb1", "Eject Stick": each call's method and last path part.
    QStringList callSummary() const;
    int managedObjectQueries() const { return queries_; }

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    QString connectionName_;
    QDBusConnection connection_;
    bool registered_ = false;
    QMap<QString, QMap<QString, QVariantMap>> objects_;
    QMap<QString, Failure> failures_;   // "path method" -> failure
    std::function<void(const QString&)> unmountHook_;
    QList<Call> calls_;
    int queries_ = 0;
};

} // namespace vantory::test
