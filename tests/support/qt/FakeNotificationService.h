// A stand-in for the desktop's notification server on a test bus: it owns
// the name org.freedesktop.Notifications and records every Notify call.
// Main thread: calls are taken in while the main event loop runs.
#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace vantory::test {

class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notification {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
    };

    // Registers on the bus at `busAddress` through a connection of its own.
    explicit FakeNotificationService(const QString& busAddress);
    ~FakeNotificationService() override;

    // True when the object and the service name are registered.
    bool isRegistered() const { return registered_; }
    const QList<Notification>& received() const { return received_; }
    void clear() { received_.clear(); }
    // Runs the event loop until `count` notifications are in; false on timeout.
    bool waitForCount(qsizetype count, int timeoutMs = 10000);

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout);
    QStringList GetCapabilities();
    void CloseNotification(uint id);
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

private:
    QString connectionName_;
    QDBusConnection connection_;
    bool registered_ = false;
    QList<Notification> received_;
};

} // namespace vantory::test
