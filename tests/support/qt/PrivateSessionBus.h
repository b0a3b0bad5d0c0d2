// A dbus-daemon of the test process's own, started on first use, with
// DBUS_SESSION_BUS_ADDRESS pointed at it. Ask for it before anything in the
// process first uses Qt's session bus: that connection keeps the first address.
// Main thread only.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

namespace vantory::test {

class PrivateSessionBus {
public:
    // Starts the daemon the first time; later calls answer the same bus.
    static PrivateSessionBus& instance();

    bool isRunning() const { return pid_ > 0 && !address_.isEmpty(); }
    const QString& address() const { return address_; }
    // Why the daemon did not start (for a test's skip message).
    const QString& error() const { return error_; }

    // A connection of its own to the bus, e.g. for a fake service, so that its
    // calls go over the bus rather than staying inside one connection.
    QDBusConnection connect(const QString& connectionName) const;

    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

private:
    PrivateSessionBus();
    bool start();

    QTemporaryDir folder_;
    pid_t pid_ = -1;
    QString address_;
    QString error_;
};

} // namespace vantory::test
