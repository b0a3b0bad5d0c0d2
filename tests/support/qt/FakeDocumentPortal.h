// A stand-in for xdg-desktop-portal's document store on a test bus: it owns
// org.freedesktop.portal.Documents, answers GetMountPoint with a folder of
// the test's and GetHostPaths with the documents it was given.
#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

namespace vantory::test {

class FakeDocumentPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Documents")

public:
    // Registers on the bus at `busAddress` with `mountPoint` as the store.
    FakeDocumentPortal(const QString& busAddress, const QString& mountPoint);
    ~FakeDocumentPortal() override;

    bool isRegistered() const { return registered_; }
    // The document `id` stands for `hostPath`.
    void addDocument(const QString& id, const QString& hostPath) { documents_.insert(id, hostPath); }

public slots:
    QByteArray GetMountPoint();
    // Documents it does not know are left out of the answer, as the portal does.
    QMap<QString, QByteArray> GetHostPaths(const QStringList& ids);

private:
    QString connectionName_;
    QDBusConnection connection_;
    QString mountPoint_;
    QMap<QString, QString> documents_;
    bool registered_ = false;
};

} // namespace vantory::test
