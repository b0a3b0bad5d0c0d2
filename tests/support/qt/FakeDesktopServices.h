// Stand-ins for the desktop's D-Bus services on a test bus: the notification
// server (org.freedesktop.Notifications) and the file manager
// (org.freedesktop.FileManager1), each recording every call it gets. One
// connection of its own owns the names asked for; both by default. The file
// manager answers a call whose URI contains kRefusedUriMark with an error,
// so a test can see a failure come back; the answers go back in the order
// the calls came, so such a refusal also tells a test that every answer
// before it is in.
// Main thread: calls are taken in while the main event loop runs.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace vantory::test {

class FakeDesktopServices : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kRefusedUriMark = "refused-by-fake";

    enum Service { Notifications = 1, FileManager = 2, AllServices = Notifications | FileManager };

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

    struct FileManagerCall {
        QString method; // "ShowItems", "ShowFolders" or "ShowItemProperties"
        QStringList uris;
        QString startupId;
    };

    // Registers the services of `services` (a Service mask) on the bus at
    // `busAddress`.
    explicit FakeDesktopServices(const QString& busAddress, int services = AllServices);
    ~FakeDesktopServices() override;

    // True when every service asked for has its object and name.
    bool isRegistered() const { return registered_; }

    const QList<Notification>& notifications() const { return notifications_; }
    const QList<FileManagerCall>& fileManagerCalls() const { return fileManagerCalls_; }
    // Forgets what was recorded so far.
    void clear();

    // Runs the event loop until that many calls are in; false on timeout.
    bool waitForNotifications(qsizetype count, int timeoutMs = 10000);

    // What the server sends when the user clicks notification `id` (its
    // ids count from 1 in the order the notifications came): the
    // ActivationToken signal when `token` is given, the ActionInvoked signal
    // with `actionKey`, then NotificationClosed (reason 2, dismissed by the
    // user), as servers do. False when the signals could not be sent.
    bool clickNotification(uint id, const QString& actionKey = QStringLiteral("default"),
                           const QString& token = QString());
    bool waitForFileManagerCalls(qsizetype count, int timeoutMs = 10000);

private:
    friend class FakeNotificationsObject;
    friend class FakeFileManagerObject;

    QString connectionName_;
    QDBusConnection connection_;
    QStringList names_;
    QStringList paths_;
    bool registered_ = false;
    QList<Notification> notifications_;
    QList<FileManagerCall> fileManagerCalls_;
};

// The objects exported on the bus; they record into their FakeDesktopServices.
class FakeNotificationsObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit FakeNotificationsObject(FakeDesktopServices& services);

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout);
    QStringList GetCapabilities();
    void CloseNotification(uint id);
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

private:
    FakeDesktopServices& services_;
};

class FakeFileManagerObject : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    explicit FakeFileManagerObject(FakeDesktopServices& services);

public slots:
    void ShowFolders(const QStringList& uris, const QString& startupId);
    void ShowItems(const QStringList& uris, const QString& startupId);
    void ShowItemProperties(const QStringList& uris, const QString& startupId);

private:
    void record(const char* method, const QStringList& uris, const QString& startupId);

    FakeDesktopServices& services_;
};

} // namespace vantory::test
