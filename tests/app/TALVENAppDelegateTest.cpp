// The application delegate: preferences on first and later starts, the
// version flags, the scan-end notifications against a fake notification
// server on a private bus, launching, and the forwarded calls.

#include "app/TALVENAppDelegate.h"
#include "app/TALVENWindowControllerCalls.h"
#include "folders/TALVENScanNotifier.h"
#include "history/TALVENHistoryStore.h"
#include "history/TALVENHistoryListener.h"
#include "history/TALVENHistoryRequests.h"
#include "platform/AppPreferences.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"

#include "tests/support/qt/RecordingWindowController.h"
#include "tests/support/qt/FakeDesktopServices.h"
#include "tests/support/qt/PrivateSessionBus.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using vantory::test::FakeDesktopServices;
using vantory::test::PrivateSessionBus;

const char* const kKeys[] = {"hiddenItemPreference",        "largeFilePreference",
                             "showNotificationPreference",  "notificationSoundPreference",
                             "diskGraphColorPreference",    "folderGraphColorPreference"};

// Sets VANTORY_SYSTEM_VERSION (or unsets it for nullptr) for one scope.
class ForcedVersion {
public:
    // The delegates under test are made after this object in the same scope, because their version
    // flags are checked straight after construction.
    explicit ForcedVersion(const char* version)
    {
        if (version)
            setenv("VANTORY_SYSTEM_VERSION", version, 1);
        else
            unsetenv("VANTORY_SYSTEM_VERSION");
    }
    // Leaves the variable unset for the next test, whatever this one had put there.
    ~ForcedVersion() { unsetenv("VANTORY_SYSTEM_VERSION"); }
};

using vantory::test::RecordingWindowController;

// The path and the size text are what the notification shows. The key identifies the stored
// result, and the last field tells a home scan from a folder scan: a click on this one leads to
// the result with this key, a click on the next one to the home result.
const TALVENScanNotifier::ScanEnd kFolderScan{QStringLiteral("/home/ann/Photos"), QStringLiteral("12.35 GB"),
                                              QStringLiteral("2F6A0C1E-0000-4000-8000-000000000001"), false};
const TALVENScanNotifier::ScanEnd kHomeScan{QStringLiteral("/home/ann"), QStringLiteral("3.10 GB"), QString(), true};

class TALVENAppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Before anything in this process asks Qt for the session bus.
        PrivateSessionBus& bus = PrivateSessionBus::instance();
        // Without a private bus the centre gets an address where nothing listens, so the tests of
        // preferences and forwarding still have a centre to hand to the delegate and never touch
        // the user's own session bus.
        if (bus.isRunning())
            center_.emplace(bus.address());
        else
            center_.emplace(QStringLiteral("unix:path=/nonexistent/vantory-test/bus"));
        defaults_.emplace(defaultsPath());
    }

    void requireBus()
    {
        if (!PrivateSessionBus::instance().isRunning())
            GTEST_SKIP() << "no private session bus: " << PrivateSessionBus::instance().error().toStdString();
    }

    QString defaultsPath() const { return folder_.filePath(QStringLiteral("Vantory.conf")); }

    // The file as the next start reads it: a copy QSettings has not cached.
    std::unique_ptr<UserDefaults> reread()
    {
        // QSettings objects on the same path share their data within a process, so reopening the
        // original could show values that never reached the disk. The counter gives a new name
        // each time, because QFile::copy does not overwrite an existing file.
        const QString copy = folder_.filePath(QStringLiteral("copy-%1.conf").arg(copies_++));
        EXPECT_TRUE(QFile::copy(defaultsPath(), copy));
        return std::make_unique<UserDefaults>(copy);
    }

    // Declared first and so destroyed last, after the defaults object that keeps its file in here.
    QTemporaryDir folder_;
    int copies_ = 0;
    // Optional because the bus address is known only in SetUp.
    std::optional<UserNotificationCenter> center_;
    // Optional so that a test can drop the object, change the file behind it and open it anew.
    std::optional<UserDefaults> defaults_;
};

// Gives the values in the order of kKeys; a test pairs the two lists by index, so a change in one
// needs the same change in the other.
std::vector<int32_t> preferencesOf(const TALVENAppDelegate& d)
{
    return {d.hiddenItemPreference(),        d.largeFilePreference(),      d.showNotificationPreference(),
            d.notificationSoundPreference(), d.diskGraphColorPreference(), d.folderGraphColorPreference()};
}

TEST_F(TALVENAppDelegateTest, FirstStartWritesTheSixDefaults)
{
    TALVENAppDelegate delegate(*defaults_, *center_);
    // In the order of kKeys: hidden items 0, large files 4, and 1 for the two notification and the
    // two colour preferences.
    const std::vector<int32_t> expected{0, 4, 1, 1, 1, 1};
    EXPECT_EQ(preferencesOf(delegate), expected);

    // Already on disk while the defaults object is alive: synchronised at once.
    auto onDisk = reread();
    for (std::size_t i = 0; i < std::size(kKeys); ++i) {
        const QVariant stored = onDisk->objectForKey(QString::fromLatin1(kKeys[i]));
        // The type is checked as well as the value, because text such as "4" would also convert to
        // the number 4.
        EXPECT_EQ(stored.metaType().id(), QMetaType::LongLong) << kKeys[i];
        EXPECT_EQ(stored.toLongLong(), expected[i]) << kKeys[i];
    }
}

TEST_F(TALVENAppDelegateTest, StoredValuesAreTakenAsTheyAreAndNotRewritten)
{
    // A value as it is stored, next to the number the delegate has to make of it.
    struct Stored {
        const char* key;
        QVariant value;
        int32_t preference;
    };
    // The sixth key, folderGraphColorPreference, is left out on purpose, so one start covers both
    // cases: stored values that are kept and a missing one that is filled in.
    const Stored stored[] = {
        {"hiddenItemPreference", QVariant(qlonglong(0)), 0},
        {"largeFilePreference", QVariant(qlonglong(2)), 2},
        {"showNotificationPreference", QVariant(qlonglong(7)), 7},  // outside its range: kept
        {"notificationSoundPreference", QVariant(QStringLiteral("0")), 0},
        {"diskGraphColorPreference", QVariant(qlonglong((int64_t(1) << 32) + 1)), 1},  // cut to 32 bits
    };
    for (const Stored& s : stored)
        defaults_->setObject(s.value, QString::fromLatin1(s.key));
    // Puts the values on disk before the delegate is made, so the copy read back below shows
    // whether the delegate changed them.
    ASSERT_TRUE(defaults_->synchronize());

    TALVENAppDelegate delegate(*defaults_, *center_);
    EXPECT_EQ(delegate.hiddenItemPreference(), 0);
    EXPECT_EQ(delegate.largeFilePreference(), 2);
    EXPECT_EQ(delegate.showNotificationPreference(), 7);
    EXPECT_EQ(delegate.notificationSoundPreference(), 0);
    // 2^32 + 1 is 4294967297; its low 32 bits are 1.
    EXPECT_EQ(delegate.diskGraphColorPreference(), 1);
    EXPECT_EQ(delegate.folderGraphColorPreference(), 1);  // the one missing key

    auto onDisk = reread();
    for (const Stored& s : stored) {
        const QVariant now = onDisk->objectForKey(QString::fromLatin1(s.key));
        // Two QVariants holding equal numbers of different integer types compare as equal, so a
        // value rewritten with another type would slip past the comparison of values alone.
        EXPECT_EQ(now.metaType(), s.value.metaType()) << s.key;
        EXPECT_EQ(now, s.value) << s.key;
    }
    // The missing key was not just defaulted in memory, it was written to the file as an integer.
    EXPECT_EQ(onDisk->objectForKey(QStringLiteral("folderGraphColorPreference")), QVariant(qlonglong(1)));
}

TEST_F(TALVENAppDelegateTest, SettersChangeOnlyTheValuesInMemory)
{
    TALVENAppDelegate delegate(*defaults_, *center_);
    delegate.setHiddenItemPreference(3);
    delegate.setLargeFilePreference(0);
    delegate.setShowNotificationPreference(0);
    delegate.setNotificationSoundPreference(0);
    delegate.setDiskGraphColorPreference(0);
    delegate.setFolderGraphColorPreference(0);
    EXPECT_EQ(preferencesOf(delegate), (std::vector<int32_t>{3, 0, 0, 0, 0, 0}));
    // The defaults still hold 0 and 4, which the constructor wrote, although the delegate now
    // answers 3 and 0. Storing a changed preference is therefore up to whoever calls the setter.
    EXPECT_EQ(defaults_->integerForKey(QStringLiteral("hiddenItemPreference")), 0);
    EXPECT_EQ(defaults_->integerForKey(QStringLiteral("largeFilePreference")), 4);
}

// One row: a forced version and the two flags that follow from it, at most one of them true.
struct VersionCase {
    const char* name;
    const char* version;  // nullptr: not set, as on any Linux system
    bool run10p7;
    bool run10p8;
};

const VersionCase kVersionCases[] = {
    {"no version", nullptr, false, false},
    {"10.7", "10.7", true, false},
    {"10.7.5", "10.7.5", true, false},
    {"10.8", "10.8", false, true},
    {"10.8.2", "10.8.2", false, true},
    {"10.9", "10.9", false, false},
    {"11.7", "11.7", false, false},
    {"unparsable", "mountain lion", false, false},
    {"empty", "", false, false},
};

TEST_F(TALVENAppDelegateTest, VersionFlagsAndWindowLoadedAfterLaunching)
{
    for (const VersionCase& c : kVersionCases) {
        // Comes before the delegate, and a new delegate is made in each round, so the flags belong
        // to this row's version.
        ForcedVersion forced(c.version);
        // Declared before the delegate and so destroyed after it: the delegate never holds a
        // pointer to a window controller that has gone.
        RecordingWindowController window;
        TALVENAppDelegate delegate(*defaults_, *center_);
        EXPECT_EQ(delegate.run10p7Mode(), c.run10p7) << c.name;
        EXPECT_EQ(delegate.run10p8Mode(), c.run10p8) << c.name;

        delegate.setWindowController(&window);
        delegate.applicationDidFinishLaunching();
        // Either flag makes the delegate send windowLoaded once the launch is done; without one
        // the window controller hears nothing.
        const std::vector<std::string> expected =
            c.run10p7 || c.run10p8 ? std::vector<std::string>{"windowLoaded"} : std::vector<std::string>{};
        EXPECT_EQ(window.calls(), expected) << c.name;
    }
}

// A damaged settings file is reported to the window once the launch is done,
// with the copy it was kept as; a sound one is not.
TEST_F(TALVENAppDelegateTest, ADamagedSettingsFileIsReportedAfterLaunching)
{
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "sound");
        // The old object goes first, so it cannot write to the path after the file has been
        // removed or replaced.
        defaults_.reset();
        QFile::remove(defaultsPath());
        if (damaged) {
            // The file object ends with this block, which flushes and closes it before the
            // defaults are opened on the same path.
            QFile file(defaultsPath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("not the settings format {");
        }
        // The damage is met here, when the file is opened; the delegate passes it on later.
        defaults_.emplace(defaultsPath());
        RecordingWindowController window;
        TALVENAppDelegate delegate(*defaults_, *center_);
        delegate.setWindowController(&window);
        // Attaching the window controller must not trigger the report; that waits for
        // applicationDidFinishLaunching().
        EXPECT_TRUE(window.calls().empty()) << "not before the window is up";
        delegate.applicationDidFinishLaunching();
        // The expected path is the settings file's own with .unreadable appended. The sound round
        // starts with no file at all, which counts as sound.
        const std::vector<std::string> expected =
            damaged ? std::vector<std::string>{"settingsFileUnreadable " +
                                               (defaultsPath() + QStringLiteral(".unreadable")).toStdString()}
                    : std::vector<std::string>{};
        EXPECT_EQ(window.calls(), expected);
    }
}

TEST_F(TALVENAppDelegateTest, LaunchingMakesItTheCentresDelegateAndLastWindowQuits)
{
    // Switched off first, so that finding it on below shows the delegate's calls turned it on and
    // not an earlier state.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    {
        TALVENAppDelegate delegate(*defaults_, *center_);
        // Construction alone does not register the delegate with the centre; finishing the launch
        // does.
        EXPECT_EQ(center_->delegate(), nullptr);
        delegate.applicationDidFinishLaunching();
        EXPECT_EQ(center_->delegate(), &delegate);
        EXPECT_TRUE(delegate.applicationShouldTerminateAfterLastWindowClosed());
        EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
        EXPECT_TRUE(delegate.shouldPresentNotification(*center_, UserNotification{}));
    }
    // Gone with the delegate, so the centre never asks a destroyed object.
    EXPECT_EQ(center_->delegate(), nullptr);
}

// One row: the version, the two preferences, and what should reach the server.
struct NotificationCase {
    const char* name;
    const char* version;
    int32_t show;
    int32_t sound;
    enum { None, Silent, WithSound } expected;
};

TEST_F(TALVENAppDelegateTest, ScanEndNotificationsFollowThePreferencesAndTheVersion)
{
    requireBus();
    FakeDesktopServices server(PrivateSessionBus::instance().address(), FakeDesktopServices::Notifications);
    ASSERT_TRUE(server.isRegistered());

    // Both preferences are tested for zero or not zero, so 7 shows notifications and -1 plays the
    // sound. A sound preference without notifications yields nothing, and 10.7 is the one version
    // here that suppresses them even when they are switched on.
    const NotificationCase cases[] = {
        {"on, with sound", nullptr, 1, 1, NotificationCase::WithSound},
        {"on, silent", nullptr, 1, 0, NotificationCase::Silent},
        {"off, sound on", nullptr, 0, 1, NotificationCase::None},
        {"off, sound off", nullptr, 0, 0, NotificationCase::None},
        {"any non-zero is on", nullptr, 7, -1, NotificationCase::WithSound},
        {"10.7 never notifies", "10.7", 1, 1, NotificationCase::None},
        {"10.8 notifies", "10.8", 1, 0, NotificationCase::Silent},
        {"10.9 notifies", "10.9", 1, 1, NotificationCase::WithSound},
    };
    for (const NotificationCase& c : cases) {
        ForcedVersion forced(c.version);
        // One server serves all the rows, so what the previous row sent has to be dropped before
        // the count starts again.
        server.clear();
        TALVENAppDelegate delegate(*defaults_, *center_);
        delegate.applicationDidFinishLaunching();
        // Set after the launch, so the scan ends below have to go by the values in memory at that
        // moment and not by those read at the start.
        delegate.setShowNotificationPreference(c.show);
        delegate.setNotificationSoundPreference(c.sound);

        delegate.showCompletedNotification(kFolderScan);
        delegate.showCanceledNotification(kHomeScan);
        // Notifications from one connection arrive in order: once the marker
        // is in, anything the delegate sent is in before it.
        center_->deliverNotification(QStringLiteral("marker"), QString(), false);
        // Either the marker alone, or the completed and the canceled notification followed by the
        // marker, which makes three.
        const qsizetype expectedCount = c.expected == NotificationCase::None ? 1 : 3;
        ASSERT_TRUE(server.waitForNotifications(expectedCount)) << c.name;
        // The wait is for arrival of the expected number; this exact comparison catches any extra
        // one.
        ASSERT_EQ(server.notifications().size(), expectedCount) << c.name;
        EXPECT_EQ(server.notifications().back().summary, QStringLiteral("marker")) << c.name;
        // Only the marker is there, so the entries read below would not be scan notifications.
        if (c.expected == NotificationCase::None)
            continue;

        const auto& completed = server.notifications()[0];
        const auto& canceled = server.notifications()[1];
        EXPECT_EQ(completed.summary, QStringLiteral("Scan Completed")) << c.name;
        EXPECT_EQ(completed.body, QStringLiteral("/home/ann/Photos \u2014 12.35 GB")) << c.name;
        EXPECT_EQ(canceled.summary, QStringLiteral("Scan Canceled")) << c.name;
        EXPECT_EQ(canceled.body, QStringLiteral("/home/ann \u2014 stopped at 3.10 GB")) << c.name;
        // The two hints exclude each other: with sound a sound name is sent, and silent asks the
        // server to suppress its own sound, since leaving out the name would still let a server
        // play one.
        for (const auto& n : {completed, canceled}) {
            if (c.expected == NotificationCase::WithSound) {
                EXPECT_EQ(n.hints.value(QStringLiteral("sound-name")), QStringLiteral("message-new-instant")) << c.name;
                EXPECT_FALSE(n.hints.contains(QStringLiteral("suppress-sound"))) << c.name;
            } else {
                EXPECT_EQ(n.hints.value(QStringLiteral("suppress-sound")), QVariant(true)) << c.name;
                EXPECT_FALSE(n.hints.contains(QStringLiteral("sound-name"))) << c.name;
            }
        }
    }
}

TEST_F(TALVENAppDelegateTest, TheLiveDelegateNotifiesFromAScanningThreadOverTheSessionBus)
{
    requireBus();
    FakeDesktopServices server(PrivateSessionBus::instance().address(), FakeDesktopServices::Notifications);
    ASSERT_TRUE(server.isRegistered());
    // A version of 10.7 inherited from the environment would suppress the notification this test
    // waits for.
    ForcedVersion forced(nullptr);

    // The standard defaults and the default centre, as the application has them.
    TALVENAppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    // The standard defaults may hold any value from earlier use, so both preferences are fixed in
    // memory here.
    delegate.setShowNotificationPreference(1);
    delegate.setNotificationSoundPreference(1);

    // The notifier the sections are handed.
    TALVENScanNotifier& notifier = delegate.context().scanNotifier();
    std::thread scanning([&notifier] { notifier.showCompletedNotification(kFolderScan); });
    // The call has returned and its thread is gone before the wait starts, so delivery cannot
    // depend on the scanning thread staying alive.
    scanning.join();
    ASSERT_TRUE(server.waitForNotifications(1));
    EXPECT_EQ(server.notifications().front().summary, QStringLiteral("Scan Completed"));
    EXPECT_EQ(server.notifications().front().body, QStringLiteral("/home/ann/Photos \u2014 12.35 GB"));
}

// A click on a scan's notification (the server's ActionInvoked for its
// default action) brings the window controller to that result.
TEST_F(TALVENAppDelegateTest, AClickOnAScanNotificationShowsThatResult)
{
    requireBus();
    FakeDesktopServices server(PrivateSessionBus::instance().address(), FakeDesktopServices::Notifications);
    ASSERT_TRUE(server.isRegistered());
    ForcedVersion forced(nullptr);
    TALVENAppDelegate delegate(*defaults_, *center_);
    RecordingWindowController window;
    delegate.setWindowController(&window);
    delegate.applicationDidFinishLaunching();
    delegate.setShowNotificationPreference(1);

    // Both calls come from one thread, one after the other, so the folder scan becomes the
    // server's notification 1 and the home scan notification 2.
    std::thread scanning([&] {
        delegate.showCompletedNotification(kFolderScan);
        delegate.showCanceledNotification(kHomeScan);
    });
    scanning.join();
    ASSERT_TRUE(server.waitForNotifications(2));
    for (const auto& n : server.notifications()) {
        EXPECT_EQ(n.appIcon, QStringLiteral("org.vantory.Vantory"));
        // Actions are listed as key and label in turn; default is the key a server reports when
        // the notification itself is clicked.
        EXPECT_EQ(n.actions.value(0), QStringLiteral("default"));
        EXPECT_TRUE(n.hints.contains(QStringLiteral("image-data")));
    }
    // That the server has both is not enough. The centre has to count them as shown too, or a
    // click could come before it can tell which scan was meant. qWaitFor also runs the event loop,
    // which a plain wait would not.
    ASSERT_TRUE(QTest::qWaitFor([&] { return center_->shownNotificationCount() == 2; }, 10000));
    // The second is clicked first, so the calls below come in the opposite order to the scans, and
    // a delegate that just replayed them in sending order would fail.
    ASSERT_TRUE(server.clickNotification(2));
    // A notification server of protocol version 1.2 sends an activation token with the click.
    ASSERT_TRUE(server.clickNotification(1, QStringLiteral("default"), QStringLiteral("wayland-token-1")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.calls().size() == 2; }, 10000));
    // The home result comes first, then the folder result with its key and the activation token
    // that arrived with that click. The first click carried no token, so its call shows none.
    EXPECT_EQ(window.calls(), (std::vector<std::string>{"showScanResult home ",
                                                       "showScanResult folder " + kFolderScan.scanKey.toStdString()
                                                           + " token wayland-token-1"}));
}

TEST_F(TALVENAppDelegateTest, WithNoBusAScanEndReturnsWithoutFailing)
{
    // A centre of its own whose socket path does not exist, so this test behaves the same whether
    // or not the private bus is running.
    UserNotificationCenter nowhere(QStringLiteral("unix:path=/nonexistent/vantory-test/bus"));
    TALVENAppDelegate delegate(*defaults_, nowhere);
    delegate.applicationDidFinishLaunching();
    // Runs on another thread while this one waits without an event loop, so the calls must return
    // without help from the main thread. The future is declared after the delegate and so goes
    // first, which keeps the delegate alive until the calls are over.
    auto done = std::async(std::launch::async, [&] {
        delegate.showCompletedNotification(kFolderScan);
        delegate.showCanceledNotification(kHomeScan);
    });
    // The bound only catches a hang.
    EXPECT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready);
}

TEST_F(TALVENAppDelegateTest, ForwardedCallsReachTheWindowControllerUnchanged)
{
    TALVENAppDelegate delegate(*defaults_, *center_);
    // Without a window controller the calls go nowhere and do no harm.
    delegate.historyStoreUpdated();
    delegate.scanClicked();

    RecordingWindowController window;
    delegate.setWindowController(&window);
    EXPECT_EQ(delegate.windowController(), &window);
    const QString key = QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    // These two are called on the main thread, as the user interface would do it, and the next two
    // from a thread of their own.
    delegate.loadHistoryItem(key);
    delegate.scanClicked();
    // The history store reports from the scanning thread.
    std::thread scanning([&] {
        delegate.historyStoreUpdated();
        delegate.reloadHistoryDelete(key);
    });
    // No event loop runs between the join and the check, so the calls must have reached the
    // recorder by the time the thread ended; one left waiting in a queue would be missing.
    scanning.join();

    const std::vector<std::string> expected{
        "loadHistoryItem 3F2504E0-4F89-11D3-9A0C-0305E82C3301", "scanClicked", "historyStoreUpdated",
        "reloadHistoryDelete 3F2504E0-4F89-11D3-9A0C-0305E82C3301"};
    EXPECT_EQ(window.calls(), expected);
}

// The store, the sections and the history view know only the interfaces of
// their own folders; the delegate's context hands the delegate out behind
// each of them, and it passes the calls on along the same paths as its own
// methods. The store's listener is the delegate only while it lives.
TEST_F(TALVENAppDelegateTest, ItsContextHandsItOutBehindTheLowerFoldersInterfaces)
{
    // Declared outside the blocks, so the folder outlives the delegate and the history store that
    // uses it.
    QTemporaryDir history;
    TALVENHistoryStore* store = nullptr;
    std::unique_ptr<TALVENHistoryStore> kept;
    {
        TALVENAppContext::Seams seams;
        seams.historyFolder = history.path();
        TALVENAppDelegate delegate(*defaults_, *center_, seams);
        TALVENAppContext& context = delegate.context();
        // The same object has to stand behind every interface; a copy or a forwarding object would
        // fail these comparisons of addresses.
        ASSERT_EQ(&context.preferences(), &delegate);
        ASSERT_EQ(&context.scanNotifier(), &delegate);
        ASSERT_EQ(&context.historyRequests(), &delegate);
        ASSERT_EQ(&context.defaults(), &*defaults_);
        store = &context.historyStore();
        ASSERT_EQ(store->listener(), &delegate);
        // A history folder in the seams gives the delegate a store of its own, so the shared one
        // stays untouched in this block.
        ASSERT_NE(store, &TALVENHistoryStore::sharedStore());

        // Changed after the context was made: the services must read the delegate's current values
        // and not ones taken at its construction.
        delegate.setHiddenItemPreference(3);
        delegate.setFolderGraphColorPreference(0);
        const TALVENSectionServices services = context.folderServices();
        EXPECT_EQ(services.preferences->hiddenItemPreference(), 3);
        EXPECT_EQ(services.preferences->folderGraphColorPreference(), 0);
        EXPECT_EQ(services.preferences->run10p7Mode(), delegate.run10p7Mode());
        EXPECT_EQ(services.notifier, &delegate);
        EXPECT_EQ(services.quicklook(), &context.quicklook());

        RecordingWindowController window;
        delegate.setWindowController(&window);
        const QString key = QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
        // The store's listener is called from a second thread, because that is where a scan
        // reports from.
        std::thread scanning([&] {
            store->listener()->historyStoreUpdated();
            store->listener()->reloadHistoryDelete(key);
        });
        scanning.join();
        context.historyRequests().scanClicked();
        context.historyRequests().loadHistoryItem(key);
        EXPECT_EQ(window.calls(), (std::vector<std::string>{"historyStoreUpdated",
                                                            "reloadHistoryDelete 3F2504E0-4F89-11D3-9A0C-0305E82C3301",
                                                            "scanClicked",
                                                            "loadHistoryItem 3F2504E0-4F89-11D3-9A0C-0305E82C3301"}));
        // The recorder was declared after the delegate and is destroyed before it, so it is
        // detached first; otherwise the delegate would end its life holding a dangling pointer.
        delegate.setWindowController(nullptr);
    }
    // On the shared store, the listener is taken off when the delegate goes.
    {
        // Without seams the context uses the shared store, which outlives the delegate. That is
        // why the delegate has to take itself off as listener when it goes.
        TALVENAppDelegate delegate(*defaults_, *center_);
        EXPECT_EQ(&delegate.context().historyStore(), &TALVENHistoryStore::sharedStore());
        EXPECT_EQ(TALVENHistoryStore::sharedStore().listener(), &delegate);
    }
    EXPECT_EQ(TALVENHistoryStore::sharedStore().listener(), nullptr);
}

// One thread writes the preference while this one reads it, without any lock around the two loops;
// the delegate has to make that sound by itself, which a thread sanitizer can check as well.
TEST_F(TALVENAppDelegateTest, PreferencesAreReadWholeWhileAnotherThreadWrites)
{
    TALVENAppDelegate delegate(*defaults_, *center_);
    // The two values differ in many bits, since -1 has all of them set and 4 just one, so a
    // half-written value would match neither.
    std::thread sheet([&] {
        for (int32_t i = 0; i < 20000; ++i)
            delegate.setHiddenItemPreference(i % 2 ? -1 : 4);
    });
    bool whole = true;
    for (int i = 0; i < 20000; ++i) {
        const int32_t v = delegate.hiddenItemPreference();
        // 0 is the default from the constructor, read until the first write lands. The result is
        // gathered in one flag, so a failure is reported once and not up to 20000 times.
        whole = whole && (v == -1 || v == 4 || v == 0);
    }
    sheet.join();
    EXPECT_TRUE(whole);
}

} // namespace

namespace {

// With no session bus at all, on the default centre as the application uses
// it. Run as a child process, because Qt keeps the first session bus it found
// for the life of the process.
TEST(TALVENAppDelegateNoSessionBusTest, ScanEndNotificationsReturnQuietly)
{
    // The variable tells the two roles apart: without it this is the parent, which starts the
    // child and checks its output; with it this is the child, which runs the part after this
    // block.
    if (!qEnvironmentVariableIsSet("VANTORY_TEST_NO_SESSION_BUS")) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VANTORY_TEST_NO_SESSION_BUS"), QStringLiteral("1"));
        // Set before the child starts, so the first session bus its Qt looks for is already one
        // that does not exist.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/vantory-test/bus"));
        env.remove(QStringLiteral("DISPLAY"));
        // An inherited 10.7 would keep the delegate from notifying at all, and the child would
        // pass without trying.
        env.remove(QStringLiteral("VANTORY_SYSTEM_VERSION"));
        child.setProcessEnvironment(env);
        // Standard error is merged in, so the messages printed below on a failure include what the
        // child wrote there.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The program under test is this very binary, limited by the filter to this one test.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=TALVENAppDelegateNoSessionBusTest.*")});
        ASSERT_TRUE(child.waitForStarted());
        // The bound only catches a hang.
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        // A filter that matches nothing also ends with exit code 0, so the summary line is needed
        // to prove that the test really ran in the child.
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
        // The parent stops here; its own process may already be tied to the private bus.
        return;
    }

    // Made without arguments, so it uses the standard defaults and the default centre.
    TALVENAppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    delegate.setShowNotificationPreference(1);
    std::thread scanning([&delegate] {
        delegate.showCompletedNotification(kFolderScan);
        delegate.showCanceledNotification(kHomeScan);
    });
    // The join is the real check: a call that waits for the absent bus would keep it from
    // returning, and the parent's time limit would report that.
    scanning.join();
    SUCCEED();
}

} // namespace
