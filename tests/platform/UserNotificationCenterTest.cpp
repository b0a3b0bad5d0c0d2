// Notifications over a private session bus to a fake notification server:
// what arrives, from which threads, and what happens with no server or no bus.

#include "platform/UserNotificationCenter.h"
#include "platform/UserNotificationCenterDelegate.h"

#include "tests/support/qt/FakeDesktopServices.h"
#include "tests/support/qt/PrivateSessionBus.h"

#include <QDBusArgument>
#include <QTest>

#include "VantoryBuildInfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

using vantory::test::FakeDesktopServices;
using vantory::test::PrivateSessionBus;

// Runs a UserNotificationCenter against a recording server on a private bus and checks what the
// server received. The fixture supplies the bus address; a test builds its own center, and its own
// FakeDesktopServices where it needs one, so no recorded notification carries over to another
// test. The order is deliver, wait for the expected number with waitForNotifications, then read
// notifications(). Where something must not arrive, a marker is sent after it, which makes the
// absence checkable without a fixed sleep.
class UserNotificationCenterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PrivateSessionBus& bus = PrivateSessionBus::instance();
        // GTEST_SKIP returns from SetUp and gtest then leaves out the test body, so a machine
        // without a bus reports skips, not failures.
        if (!bus.isRunning())
            GTEST_SKIP() << "no private session bus: " << bus.error().toStdString();
        address_ = bus.address();
    }

    QString address_;
};

struct SoundCase {
    const char* name;
    bool withDefaultSound;
    const char* presentHint;
    QVariant presentValue;
    const char* absentHint;
};

TEST_F(UserNotificationCenterTest, DeliversTitleBodyAndTheSoundHint)
{
    FakeDesktopServices server(address_, FakeDesktopServices::Notifications);
    ASSERT_TRUE(server.isRegistered());
    UserNotificationCenter center(address_);

    const SoundCase cases[] = {
        {"default sound", true, "sound-name", QVariant(QStringLiteral("message-new-instant")), "suppress-sound"},
        {"silent", false, "suppress-sound", QVariant(true), "sound-name"},
    };
    for (const SoundCase& c : cases) {
        server.clear();
        center.deliverNotification(QStringLiteral("Scan Completed"), QStringLiteral("Home folders scan completed"),
                                   c.withDefaultSound);
        ASSERT_TRUE(server.waitForNotifications(1)) << c.name;
        const FakeDesktopServices::Notification& got = server.notifications().front();
        EXPECT_EQ(got.appName, QStringLiteral("Vantory")) << c.name;
        EXPECT_EQ(got.appIcon, QStringLiteral(VANTORY_APP_ID)) << c.name;
        EXPECT_EQ(got.replacesId, 0u) << c.name;
        EXPECT_EQ(got.summary, QStringLiteral("Scan Completed")) << c.name;
        EXPECT_EQ(got.body, QStringLiteral("Home folders scan completed")) << c.name;
        EXPECT_TRUE(got.actions.isEmpty()) << c.name;
        EXPECT_EQ(got.expireTimeout, -1) << c.name;
        EXPECT_EQ(got.hints.value(QString::fromLatin1(c.presentHint)), c.presentValue) << c.name;
        EXPECT_FALSE(got.hints.contains(QString::fromLatin1(c.absentHint))) << c.name;
    }
}

// The application's icon travels with every notification: by its theme
// name, and as pixels (the theme has it only once the program is installed).
TEST_F(UserNotificationCenterTest, CarriesTheApplicationsIconAndTheBodyAsPlainText)
{
    FakeDesktopServices server(address_, FakeDesktopServices::Notifications);
    ASSERT_TRUE(server.isRegistered());
    UserNotificationCenter center(address_);
    center.deliverNotification(QStringLiteral("Scan Completed"), QStringLiteral("/home/ann/<b>R&D</b> \u2014 1.00 KB"),
                               false);
    ASSERT_TRUE(server.waitForNotifications(1));
    const FakeDesktopServices::Notification& got = server.notifications().front();
    EXPECT_EQ(got.appIcon, QStringLiteral(VANTORY_APP_ID));
    // Servers that read markup in the body show the name as written.
    EXPECT_EQ(got.body, QStringLiteral("/home/ann/&lt;b&gt;R&amp;D&lt;/b&gt; \u2014 1.00 KB"));

    ASSERT_TRUE(got.hints.value(QStringLiteral("image-data")).canConvert<QDBusArgument>());
    const QDBusArgument image = got.hints.value(QStringLiteral("image-data")).value<QDBusArgument>();
    int width = 0, height = 0, rowStride = 0, bitsPerSample = 0, channels = 0;
    bool hasAlpha = false;
    QByteArray pixels;
    image.beginStructure();
    image >> width >> height >> rowStride >> hasAlpha >> bitsPerSample >> channels >> pixels;
    image.endStructure();
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 64);
    EXPECT_EQ(rowStride, 64 * 4);
    EXPECT_TRUE(hasAlpha);
    EXPECT_EQ(bitsPerSample, 8);
    EXPECT_EQ(channels, 4);
    ASSERT_EQ(pixels.size(), 64 * 64 * 4);
    int opaque = 0;
    for (qsizetype alpha = 3; alpha < pixels.size(); alpha += 4)
        opaque += static_cast<unsigned char>(pixels[alpha]) == 255;
    EXPECT_GT(opaque, 64 * 64 / 4) << "the icon is drawn, not left transparent";
}

class Clicked : public UserNotificationCenterDelegate {
public:
    bool shouldPresentNotification(UserNotificationCenter&, const UserNotification&) override { return true; }
    void didActivateNotification(UserNotificationCenter&, const UserNotification& n) override { clicked << n.userInfo; }
    QList<QVariantMap> clicked;
};

// A notification that says what it is about gets a default action; the
// server's ActionInvoked for it reaches the delegate with what it is about,
// and clicks on other actions or other programs' notifications do not.
TEST_F(UserNotificationCenterTest, AClickOnTheDefaultActionReachesTheDelegateWithTheUserInfo)
{
    FakeDesktopServices server(address_, FakeDesktopServices::Notifications);
    ASSERT_TRUE(server.isRegistered());
    UserNotificationCenter center(address_);
    Clicked delegate;
    center.setDelegate(&delegate);

    const QVariantMap photos{{QStringLiteral("section"), QStringLiteral("folder")}, {QStringLiteral("scanKey"), QStringLiteral("K1")}};
    const QVariantMap home{{QStringLiteral("section"), QStringLiteral("home")}};
    center.deliverNotification(UserNotification{QStringLiteral("Scan Completed"), QStringLiteral("photos"), false, photos, {}});
    center.deliverNotification(QStringLiteral("plain"), QStringLiteral("no action"), false);
    // Delivered from a scanning thread, as a scan's end is.
    std::thread scanning([&] {
        center.deliverNotification(UserNotification{QStringLiteral("Scan Canceled"), QStringLiteral("home"), false, home, {}});
    });
    scanning.join();
    ASSERT_TRUE(server.waitForNotifications(3));
    EXPECT_EQ(server.notifications()[0].actions, (QStringList{QStringLiteral("default"), QStringLiteral("Show")}));
    EXPECT_TRUE(server.notifications()[1].actions.isEmpty());
    EXPECT_EQ(server.notifications()[2].actions, (QStringList{QStringLiteral("default"), QStringLiteral("Show")}));
    // The ids of the two with an action have come back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return center.shownNotificationCount() == 2; }, 10000));

    ASSERT_TRUE(server.clickNotification(1, QStringLiteral("other-action")));
    ASSERT_TRUE(server.clickNotification(2));   // the one without an action
    ASSERT_TRUE(server.clickNotification(99));  // another program's
    ASSERT_TRUE(server.clickNotification(3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate.clicked.isEmpty(); }, 10000));
    // Signals from one connection arrive in order: with the last click in,
    // the others were taken in (and ignored) before it.
    EXPECT_EQ(delegate.clicked, QList<QVariantMap>{home});
    // Each click closed its notification: the first one is forgotten.
    ASSERT_TRUE(QTest::qWaitFor([&] { return center.shownNotificationCount() == 0; }, 10000));
    center.setDelegate(nullptr);
}

TEST_F(UserNotificationCenterTest, DeliversFromPlainThreadsInCallOrder)
{
    FakeDesktopServices server(address_, FakeDesktopServices::Notifications);
    ASSERT_TRUE(server.isRegistered());
    UserNotificationCenter center(address_);

    std::thread scanning([&] {
        center.deliverNotification(QStringLiteral("Scan Canceled"), QStringLiteral("first"), false);
        center.deliverNotification(QStringLiteral("Scan Canceled"), QStringLiteral("second"), false);
    });
    // Joining before the second thread starts fixes the call order across threads; with both
    // running at once, "third" could rightly arrive before "second".
    scanning.join();
    std::thread another([&] { center.deliverNotification(QStringLiteral("Scan Completed"), QStringLiteral("third"), true); });
    another.join();

    ASSERT_TRUE(server.waitForNotifications(3));
    EXPECT_EQ(server.notifications()[0].body, QStringLiteral("first"));
    EXPECT_EQ(server.notifications()[1].body, QStringLiteral("second"));
    EXPECT_EQ(server.notifications()[2].body, QStringLiteral("third"));
}

class Refusing : public UserNotificationCenterDelegate {
public:
    bool shouldPresentNotification(UserNotificationCenter&, const UserNotification& n) override
    {
        // Counted before the answer, so a declined request shows up as well: "refused" and
        // "marker" make two.
        ++asked;
        return n.title != QStringLiteral("refused");
    }
    int asked = 0;
};

TEST_F(UserNotificationCenterTest, ADelegateThatDeclinesKeepsTheNotificationBack)
{
    FakeDesktopServices server(address_, FakeDesktopServices::Notifications);
    ASSERT_TRUE(server.isRegistered());
    UserNotificationCenter center(address_);
    Refusing delegate;
    center.setDelegate(&delegate);
    EXPECT_EQ(center.delegate(), &delegate);

    center.deliverNotification(QStringLiteral("refused"), QStringLiteral("never shown"), true);
    // Calls from one connection arrive in order, so once the marker is in,
    // the refused one would have been in before it.
    center.deliverNotification(QStringLiteral("marker"), QString(), true);
    ASSERT_TRUE(server.waitForNotifications(1));
    ASSERT_EQ(server.notifications().size(), 1);
    EXPECT_EQ(server.notifications().front().summary, QStringLiteral("marker"));
    EXPECT_EQ(delegate.asked, 2);
    // delegate is declared after center and so is destroyed first; the center must not be left
    // pointing at it.
    center.setDelegate(nullptr);
}

TEST_F(UserNotificationCenterTest, NoServerOnTheBusFailsQuietlyAndALaterServerIsReached)
{
    UserNotificationCenter center(address_);
    // Sent while no server is registered: this one is lost, not kept for the server that comes
    // next.
    center.deliverNotification(QStringLiteral("Scan Completed"), QStringLiteral("nobody listens"), true);

    FakeDesktopServices server(address_, FakeDesktopServices::Notifications);
    ASSERT_TRUE(server.isRegistered());
    center.deliverNotification(QStringLiteral("Scan Completed"), QStringLiteral("now someone does"), true);
    // Calls from one connection arrive in order: with the marker in, the
    // first call would have been in before it, had it reached the server.
    center.deliverNotification(QStringLiteral("marker"), QString(), true);
    ASSERT_TRUE(server.waitForNotifications(2));
    ASSERT_EQ(server.notifications().size(), 2);
    EXPECT_EQ(server.notifications()[0].body, QStringLiteral("now someone does"));
    EXPECT_EQ(server.notifications()[1].summary, QStringLiteral("marker"));
}

TEST_F(UserNotificationCenterTest, NoBusAtAllFailsQuietlyWithoutHanging)
{
    // The socket path does not exist, so there is nothing to connect to and both calls below run
    // without a bus.
    UserNotificationCenter center(QStringLiteral("unix:path=/nonexistent/vantory-test/bus"));
    // Run on a plain thread, as a scan's end does; the bound only catches a hang.
    auto done = std::async(std::launch::async, [&] {
        center.deliverNotification(QStringLiteral("Scan Completed"), QStringLiteral("no bus"), true);
        center.deliverNotification(QStringLiteral("Scan Canceled"), QStringLiteral("still no bus"), false);
    });
    EXPECT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready);
}

} // namespace
