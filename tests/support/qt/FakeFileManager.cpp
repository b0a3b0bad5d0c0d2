// The fake file manager: registers, records, answers nothing but success.

#include "tests/support/qt/FakeFileManager.h"

#include <QTest>

#include <atomic>

namespace vantory::test {

namespace {

// Exports this object's slots on a connection of its own, so that a call from the bus arrives as a
// plain slot call. Each of the three slots appends to one shared list, in order of arrival.
// waitForCount watches that list while events are processed.
const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");

QString uniqueConnectionName()
{
    // Qt keeps connections by name for the whole process, so two fakes with the same name would
    // share one, and destroying the first would cut off the second.
    static std::atomic<int> next{0};
    return QStringLiteral("fake-file-manager-%1").arg(next++);
}

} // namespace

FakeFileManager::FakeFileManager(const QString& busAddress)
    : connectionName_(uniqueConnectionName())
    , connection_(QDBusConnection::connectToBus(busAddress, connectionName_))
{
    registered_ = connection_.isConnected() &&
                  connection_.registerObject(kPath, this, QDBusConnection::ExportAllSlots) &&
                  connection_.registerService(kService);
}

FakeFileManager::~FakeFileManager()
{
    if (connection_.isConnected()) {
        connection_.unregisterService(kService);
        connection_.unregisterObject(kPath);
    }
    QDBusConnection::disconnectFromBus(connectionName_);
}

bool FakeFileManager::waitForCount(qsizetype count, int timeoutMs)
{
    // The count is the total since the last clear(), so it returns at once if enough calls are
    // already recorded.
    return QTest::qWaitFor([&] { return calls_.size() >= count; }, timeoutMs);
}

void FakeFileManager::ShowFolders(const QStringList& uris, const QString& startupId)
{
    calls_.append(Call{QStringLiteral("ShowFolders"), uris, startupId});
}

void FakeFileManager::ShowItems(const QStringList& uris, const QString& startupId)
{
    calls_.append(Call{QStringLiteral("ShowItems"), uris, startupId});
}

void FakeFileManager::ShowItemProperties(const QStringList& uris, const QString& startupId)
{
    calls_.append(Call{QStringLiteral("ShowItemProperties"), uris, startupId});
}

} // namespace vantory::test
