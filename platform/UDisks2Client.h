// What the disk service (UDisks2, on the system bus) knows of block devices,
// file systems and drives, and its unmount, lock, eject and power-off calls.
// Without the service, or when it does not answer in time, the snapshot is
// empty. query() may be called from any thread; call() only on the main
// thread, whose event loop takes in the answer.
#pragma once

#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <string>
#include <vector>

struct UDisks2Block {
    std::string objectPath;
    std::string device;               // "/dev/sdb1"
    std::string label;                // IdLabel, empty for none
    bool hintSystem = false;
    std::string drive;                // object path of its Drive, empty for none
    std::string cryptoBackingDevice;  // for an unlocked device: the encrypted block
    bool hasFilesystem = false;
    bool isEncrypted = false;
    std::vector<std::string> mountPoints;   // bytes, without the trailing NUL
};

struct UDisks2Drive {
    std::string objectPath;
    bool removable = false;
    bool ejectable = false;
    bool canPowerOff = false;
};

class UDisks2Snapshot {
public:
    // Reads the answer of ObjectManager.GetManagedObjects. A reply of any
    // other signature gives an empty snapshot; a property of the wrong type
    // counts as absent.
    static UDisks2Snapshot fromManagedObjects(const QDBusMessage& reply);

    bool isEmpty() const { return blocks.empty() && drives.empty(); }
    // The block whose file system is mounted at `mountPoint`, or nullptr.
    const UDisks2Block* blockForMountPoint(const std::string& mountPoint) const;
    const UDisks2Block* blockAt(const std::string& objectPath) const;
    // The drive a block lies on, also through the encrypted device an
    // unlocked one comes from; nullptr for none.
    const UDisks2Drive* driveOf(const UDisks2Block& block) const;
    // The drive's object path as driveOf() finds it, or empty.
    std::string drivePathOf(const UDisks2Block& block) const;

    std::vector<UDisks2Block> blocks;
    std::vector<UDisks2Drive> drives;
};

class UDisks2Client {
public:
    UDisks2Client() = delete;

    static const QString kService;        // org.freedesktop.UDisks2
    static const QString kManagerPath;    // /org/freedesktop/UDisks2
    static const QString kFilesystem;     // org.freedesktop.UDisks2.Filesystem
    static const QString kEncrypted;
    static const QString kDrive;
    // The error a dismissed password prompt answers.
    static const QString kNotAuthorizedDismissed;

    // Asks for every object the service manages, waiting at most timeoutMs.
    static UDisks2Snapshot query(int timeoutMs);
    // The same without waiting: `done` runs on the main thread with the snapshot.
    static void queryAsync(QObject* context, int timeoutMs, std::function<void(UDisks2Snapshot)> done);

    // Calls interface.method(a{sv} options = {}) on the object without
    // waiting, allowing the service to ask for a password. `done` gets the
    // error's name and message, both empty on success.
    static void call(QObject* context, const std::string& objectPath, const QString& interface, const QString& method,
                     int timeoutMs, std::function<void(const QString& errorName, const QString& errorMessage)> done);
};
