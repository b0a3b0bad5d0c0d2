// The single running instance on a private session bus: the first start owns
// the name and hears a later start's folders and token through
// org.freedesktop.Application; what another client sends is taken only as
// local folders; without a bus the lock file decides; a start's arguments
// become folders or reasons.

#include "platform/SingleInstance.h"

#include "tests/support/qt/PrivateSessionBus.h"
#include "tests/support/std/TemporaryFolder.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using vantory::test::PrivateSessionBus;
using vantory::test::TemporaryFolder;

// Upper limit for each wait. qWaitFor returns as soon as its condition holds, so only a failing
// test takes this long.
constexpr int kWaitMs = 30000;

// Fixture for the tests that claim an id. The bus is shared between them, so each test uses an id
// of its own. The lock file is new for each test, because it lies in that test's temporary folder.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running. That covers the lock file test too,
        // although its instances are given an address with no bus behind it.
        if (!PrivateSessionBus::instance().isRunning())
            GTEST_SKIP() << "no private session bus: " << PrivateSessionBus::instance().error().toStdString();
    }

    QString bus() const { return PrivateSessionBus::instance().address(); }
    QString lock() const { return QString::fromStdString(folder_.file("instance.lock")); }

    // A later start's claim, on a thread of its own, as another process
    // would make it while this one's event loop runs to answer.
    SingleInstance::Claim claimElsewhere(const QString& id, const QList<QUrl>& folders, const QString& token)
    {
        // Polled here while the later thread sets it, hence atomic. The plain result needs no such
        // care, as it is read only after join().
        std::atomic<bool> done{false};
        SingleInstance::Claim result = SingleInstance::Claim::First;
        std::thread later([&] {
            // Built, used and destroyed on the later thread. The flag is set before this object's
            // destructor runs, so join() also waits for that destructor.
            SingleInstance second(id, bus(), lock());
            result = second.claim(folders, token);
            done = true;
        });
        // Waiting this way runs the event loop, which the first instance on this thread needs to
        // answer. A bare join() would block it and leave the claim unanswered. A timeout is only
        // noted, because join() must still run: destroying a joinable std::thread ends the
        // program.
        EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, kWaitMs));
        later.join();
        return result;
    }

    // Outlives the instances a test body creates as locals, so the folder is still there when they
    // let go of the lock file.
    TemporaryFolder folder_;
};

TEST_F(SingleInstanceTest, ASecondStartHandsItsFoldersAndTokenToTheFirst)
{
    const QString id = QStringLiteral("org.vantory.TestHandOver");
    SingleInstance first(id, bus(), lock());
    ASSERT_EQ(first.claim({}), SingleInstance::Claim::First) << first.error().toStdString();
    EXPECT_TRUE(first.ownsBusName());
    // Attached after the first claim, so it counts only what later starts ask for.
    QSignalSpy asked(&first, &SingleInstance::activationRequested);

    // The space, the '#', the literal "%20" and the umlaut would each come out changed if a URL
    // were escaped or unescaped once too often on the way.
    const QList<QUrl> folders = {QUrl::fromLocalFile(QStringLiteral("/srv/Music and more")),
                                 QUrl::fromLocalFile(QString::fromUtf8("/home/u/Bilder #1 %20 ü"))};
    EXPECT_EQ(claimElsewhere(id, folders, QStringLiteral("startup-token-7")), SingleInstance::Claim::HandedOver);
    // There is no further wait here: by the time the later start has its HandedOver, the signal
    // must already have been emitted.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0][0].value<QList<QUrl>>(), folders);
    EXPECT_EQ(asked[0][1].toString(), QStringLiteral("startup-token-7"));

    // Without folders the window is only asked for.
    EXPECT_EQ(claimElsewhere(id, {}, QString()), SingleInstance::Claim::HandedOver);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[1][0].value<QList<QUrl>>().isEmpty());
    EXPECT_TRUE(asked[1][1].toString().isEmpty());
}

// What any client sends through the interface: Open keeps only local file
// URLs; Activate and ActivateAction ask for the window.
TEST_F(SingleInstanceTest, TheInterfaceTakesOnlyLocalFoldersFromOtherClients)
{
    const QString id = QStringLiteral("org.vantory.TestClients");
    SingleInstance first(id, bus(), lock());
    ASSERT_EQ(first.claim({}), SingleInstance::Claim::First);
    QSignalSpy asked(&first, &SingleInstance::activationRequested);
    // The name registers the connection with Qt, and the disconnect at the end of the test must
    // use the same one.
    QDBusConnection client = PrivateSessionBus::instance().connect(QStringLiteral("single-instance-client"));
    ASSERT_TRUE(client.isConnected());

    // The object path is the id with its dots turned into slashes and a slash in front.
    const QString path = SingleInstance::objectPathOf(id);
    EXPECT_EQ(path, QStringLiteral("/org/vantory/TestClients"));
    // Sends one call and reports whether activationRequested came within the limit. The reply
    // itself is not looked at.
    auto send = [&](const QString& method, const QVariantList& arguments) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(id, path, QStringLiteral("org.freedesktop.Application"), method);
        call.setArguments(arguments);
        const qsizetype before = asked.size();
        // Must not block: the instance that answers lives on this same thread and gets its turn
        // only in the wait below.
        client.asyncCall(call);
        return QTest::qWaitFor([&] { return asked.size() > before; }, kWaitMs);
    };
    // Four addresses go in and one comes out, with a single signal for the whole call. The web
    // address, the plain text and the smb share are dropped without failing the rest.
    ASSERT_TRUE(send(QStringLiteral("Open"),
                     {QStringList{QStringLiteral("http://example.org/x"), QStringLiteral("file:///srv/data"),
                                  QStringLiteral("not a url at all"), QStringLiteral("smb://server/share")},
                      QVariantMap{{QStringLiteral("activation-token"), QStringLiteral("wayland-1")}}}));
    EXPECT_EQ(asked.last()[0].value<QList<QUrl>>(), QList<QUrl>{QUrl(QStringLiteral("file:///srv/data"))});
    EXPECT_EQ(asked.last()[1].toString(), QStringLiteral("wayland-1"));

    // Here the token comes under "desktop-startup-id" instead of "activation-token". Both keys end
    // up as the signal's second argument.
    ASSERT_TRUE(send(QStringLiteral("Activate"),
                     {QVariantMap{{QStringLiteral("desktop-startup-id"), QStringLiteral("x11-2")}}}));
    EXPECT_TRUE(asked.last()[0].value<QList<QUrl>>().isEmpty());
    EXPECT_EQ(asked.last()[1].toString(), QStringLiteral("x11-2"));

    // Even an action named "quit" leads to the same signal with no folders.
    ASSERT_TRUE(send(QStringLiteral("ActivateAction"), {QStringLiteral("quit"), QVariantList{}, QVariantMap{}}));
    EXPECT_TRUE(asked.last()[0].value<QList<QUrl>>().isEmpty());
    QDBusConnection::disconnectFromBus(QStringLiteral("single-instance-client"));
}

// With no bus to reach, the lock file lets one start through and turns the
// next away until the first has ended.
TEST_F(SingleInstanceTest, WithoutABusTheLockFileDecides)
{
    // No socket exists at this path, so connecting fails and the claim has to fall back on the
    // lock file.
    const QString noBus = QStringLiteral("unix:path=/nonexistent/vantory-test/bus");
    // Held by pointer so that the first start can be ended in the middle of the test.
    auto first = std::make_unique<SingleInstance>(QStringLiteral("org.vantory.TestLock"), noBus, lock());
    EXPECT_EQ(first->claim({}), SingleInstance::Claim::First);
    EXPECT_FALSE(first->ownsBusName());
    // The error is set although the claim succeeded, so error() alone does not mean that a start
    // was turned away.
    EXPECT_TRUE(first->error().startsWith(QLatin1String("no session bus"))) << first->error().toStdString();

    SingleInstance second(QStringLiteral("org.vantory.TestLock"), noBus, lock());
    // The answer is AlreadyRunning, not HandedOver: without a bus the folder given here does not
    // reach the first start.
    EXPECT_EQ(second.claim({QUrl::fromLocalFile(QStringLiteral("/srv"))}), SingleInstance::Claim::AlreadyRunning);

    // Ending the first start frees the lock while the second object still exists, so a refused
    // claim must not keep hold of the file.
    first.reset();
    SingleInstance third(QStringLiteral("org.vantory.TestLock"), noBus, lock());
    EXPECT_EQ(third.claim({}), SingleInstance::Claim::First);
}

// Uses no fixture, because folderArguments is static and needs neither bus nor lock. It therefore
// runs even where the tests above are skipped.
TEST(SingleInstanceArguments, FoldersFromPathsAndURLsAndReasonsForTheRest)
{
    TemporaryFolder here;
    // "notes:2024" could be read as a URL with the scheme "notes", and "-dash" as an option. Both
    // exist as folders here, so the cases can tell the readings apart.
    for (const char* name : {"Music", "with space", "notes:2024", "-dash", "a/b"})
        here.makeFolder(name);
    here.writeText("file.txt", "x");
    const QString base = QString::fromStdString(here.path());
    const auto folder = [&base](const char* name) { return QUrl::fromLocalFile(base + QLatin1Char('/') + name); };

    struct Case {
        const char* name;
        QStringList arguments;
        QList<QUrl> folders;
        QStringList refused;
    };
    // Both result lists are compared whole and in order. A refused path is reported in its
    // absolute form, so "gone" becomes base + "/gone: no such folder", while a URL with another
    // scheme is reported as it was typed.
    const Case cases[] = {
        {"nothing", {}, {}, {}},
        {"a relative path", {"Music"}, {folder("Music")}, {}},
        {"an absolute path, cleaned", {base + "/a/../Music/"}, {folder("Music")}, {}},
        {"a file URL, escaped", {QUrl::fromLocalFile(base + "/with space").toString(QUrl::FullyEncoded)},
         {folder("with space")}, {}},
        {"a name that reads like a URL", {"notes:2024"}, {folder("notes:2024")}, {}},
        {"options are passed by, -- ends them", {"--verbose", "--", "-dash"}, {folder("-dash")}, {}},
        {"two folders in order", {"a/b", "Music"}, {folder("a/b"), folder("Music")}, {}},
        {"a file", {"file.txt"}, {}, {base + "/file.txt: not a folder"}},
        {"nothing there", {"gone"}, {}, {base + "/gone: no such folder"}},
        {"another scheme", {"sftp://host/srv"}, {}, {"sftp://host/srv: only local folders can be scanned"}},
        {"good and bad together", {"gone", "Music"}, {folder("Music")}, {base + "/gone: no such folder"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList refused;
        // The first entry stands for the program name and must be passed over. Taken as a folder
        // it would be refused, since base holds no "vantory".
        const QList<QUrl> folders =
            SingleInstance::folderArguments(QStringList{QStringLiteral("vantory")} + c.arguments, base, &refused);
        EXPECT_EQ(folders, c.folders);
        EXPECT_EQ(refused, c.refused);
    }
}

} // namespace
