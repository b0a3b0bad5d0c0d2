// Notifications over a private session bus to a fake notification server:
// what arrives, from which threads, and what happens with no server or no bus.

#include "platform/UserNotificationCenter.h"
#include "platform/UserNotificationCenterDelegate.h"

#include "tests/support/qt/FakeDesktopServices.h"
#include "tests/support/qt/PrivateSessionBus.h"

#include <QTest>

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

    // The two hints exclude each other: with sound, the sound is named and suppress-sound is
    // absent; silent is the reverse. Checking the absent hint catches a center that sends both.
    const SoundCase cases[] = {
        {"default sound", true, "sound-name", QVariant(QStringLiteral("message-new-instant")), "suppress-sound"},
        {"silent", false, "suppress-sound", QVariant(true), "sound-name"},
    };
    for (const SoundCase& c : cases) {
        // Drops the earlier case's notification; otherwise the wait for one would be met at once
        // and front() would be the old entry.
        server.clear();
        center.deliverNotification(QStringLiteral("Scan Completed"), QStringLiteral("Home folders scan completed"),
                                   c.withDefaultSound);
        ASSERT_TRUE(server.waitForNotifications(1)) << c.name;
        const FakeDesktopServices::Notification& got = server.notifications().front();
        EXPECT_EQ(got.appName, QStringLiteral("Vantory")) << c.name;
        // In the desktop notification protocol 0 asks for a new notification instead of replacing
        // an earlier one.
        EXPECT_EQ(got.replacesId, 0u) << c.name;
        EXPECT_EQ(got.summary, QStringLiteral("Scan Completed")) << c.name;
        EXPECT_EQ(got.body, QStringLiteral("Home folders scan completed")) << c.name;
        EXPECT_TRUE(got.actions.isEmpty()) << c.name;
        // -1 leaves the display time to the server; 0 would mean that it does not expire.
        EXPECT_EQ(got.expireTimeout, -1) << c.name;
        // value() gives an invalid QVariant for a missing key, which matches neither expected
        // value, so a lost hint fails here too.
        EXPECT_EQ(got.hints.value(QString::fromLatin1(c.presentHint)), c.presentValue) << c.name;
        EXPECT_FALSE(got.hints.contains(QString::fromLatin1(c.absentHint))) << c.name;
    }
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
