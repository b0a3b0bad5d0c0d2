// The fake document portal: registers and answers from its table.

#include "tests/support/qt/FakeDocumentPortal.h"

#include <QDBusMetaType>
#include <QFile>

#include <atomic>

namespace vantory::test {

namespace {

// Serves the portal's two methods from an object exported on a connection of its own. The
// constructor connects, exports the object and then claims the name, and the destructor gives
// these up in reverse order. GetHostPaths reads the table that addDocument fills, and both slots
// encode their paths through portalBytes.
const QString kService = QStringLiteral("org.freedesktop.portal.Documents");
const QString kPath = QStringLiteral("/org/freedesktop/portal/documents");

QString uniqueConnectionName()
{
    static std::atomic<int> next{0};
    return QStringLiteral("fake-document-portal-%1").arg(next++);
}

// The portal's byte strings end in a NUL.
QByteArray portalBytes(const QString& path)
{
    // The NUL counts towards the length: "/tmp/a" becomes 7 bytes, the last of them zero.
    QByteArray bytes = QFile::encodeName(path);
    bytes.append('\0');
    return bytes;
}

} // namespace

FakeDocumentPortal::FakeDocumentPortal(const QString& busAddress, const QString& mountPoint)
    : connectionName_(uniqueConnectionName())
    , connection_(QDBusConnection::connectToBus(busAddress, connectionName_))
    , mountPoint_(mountPoint)
{
    // Qt D-Bus must know this map type before it can marshal the answer of GetHostPaths.
    qDBusRegisterMetaType<QMap<QString, QByteArray>>();
    registered_ = connection_.isConnected() &&
                  connection_.registerObject(kPath, this, QDBusConnection::ExportAllSlots) &&
                  connection_.registerService(kService);
}

FakeDocumentPortal::~FakeDocumentPortal()
{
    if (connection_.isConnected()) {
        connection_.unregisterService(kService);
        connection_.unregisterObject(kPath);
    }
    QDBusConnection::disconnectFromBus(connectionName_);
}

QByteArray FakeDocumentPortal::GetMountPoint()
{
    return portalBytes(mountPoint_);
}

QMap<QString, QByteArray> FakeDocumentPortal::GetHostPaths(const QStringList& ids)
{
    QMap<QString, QByteArray> answer;
    for (const QString& id : ids) {
        if (documents_.contains(id))
            answer.insert(id, portalBytes(documents_.value(id)));
    }
    return answer;
}

} // namespace vantory::test
