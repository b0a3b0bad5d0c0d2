// A stand-in for the desktop's file manager on a test bus: it owns the name
// org.freedesktop.FileManager1 and records the URIs of every call.
// Main thread: calls are taken in while the main event loop runs.
#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace vantory::test {

class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    struct Call {
        QString method;      // "ShowItems", "ShowFolders" or "ShowItemProperties"
        QStringList uris;
        QString startupId;
    };

    // Registers on the bus at `busAddress` through a connection of its own.
    explicit FakeFileManager(const QString& busAddress);
    ~FakeFileManager() override;

    bool isRegistered() const { return registered_; }
    const QList<Call>& calls() const { return calls_; }
    void clear() { calls_.clear(); }
    // Runs the event loop until `count` calls are in; false on timeout.
    bool waitForCount(qsizetype count, int timeoutMs = 10000);

public slots:
    void ShowFolders(const QStringList& uris, const QString& startupId);
    void ShowItems(const QStringList& uris, const QString& startupId);
    void ShowItemProperties(const QStringList& uris, const QString& startupId);

private:
    QString connectionName_;
    QDBusConnection connection_;
    bool registered_ = false;
    QList<Call> calls_;
};

} // namespace vantory::test
