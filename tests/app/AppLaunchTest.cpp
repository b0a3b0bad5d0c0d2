// Quitting while a folder scan runs: the scan is cancelled, its step ends
// during the application's bounded wait, and only then do the delegate, the
// window controller and the sections go. The scan is held inside a folder of
// a test FUSE file system until the quit has begun, so the step ends during
// the quit whatever the timing; run under the sanitizer build, a step that
// reached a freed delegate fails there as well. When the folder stays held,
// the wait ends at its bound and says so, so that nothing is torn down under
// the step still running.

#include "app/AppLaunch.h"
#include "app/AppRegistration.h"
#include "app/TALVENAppDelegate.h"
#include "app/TALVENRate.h"
#include "app/TALVENWindow.h"
#include "app/TALVENWindowController.h"
#include "folders/TALVENScanViewController.h"
#include "platform/Alert.h"
#include "platform/Application.h"
#include "platform/OpenPanel.h"
#include "platform/Threads.h"
#include "tests/app/LaunchedMainWindow.h"
#include "tests/support/std/FuseNameTree.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

namespace {

using vantory::test::FuseNameTree;

constexpr int kWaitMs = 30000;

// Stands between the application and the real delegate bridge: after the
// bridge has cancelled the scans at the end of the event loop, it lets the
// held folder go, so the scan's step ends while the application waits.
class ReleaseAtQuit : public ApplicationDelegate {
public:
    ReleaseAtQuit(ApplicationDelegate& inner, FuseNameTree& tree)
        : inner_(inner)
        , tree_(tree)
    {
    }
    void applicationDidFinishLaunching() override { inner_.applicationDidFinishLaunching(); }
    bool applicationShouldTerminateAfterLastWindowClosed() override
    {
        return inner_.applicationShouldTerminateAfterLastWindowClosed();
    }
    void applicationWillTerminate() override
    {
        inner_.applicationWillTerminate();
        runningAtQuit = backgroundThreadsRunning();
        if (releaseAtQuit)
            tree_.releaseHeld();
    }

    bool releaseAtQuit = true;
    int runningAtQuit = -1;

private:
    ApplicationDelegate& inner_;
    FuseNameTree& tree_;
};

struct QuitCase {
    const char* name;
    bool releaseAtQuit;          // false: the folder stays held past the wait
    std::chrono::milliseconds wait;
};

class AppLaunchQuitTest : public ::testing::TestWithParam<QuitCase> {};

TEST_P(AppLaunchQuitTest, cancelsTheRunningScanAndWaitsForItsStepBeforeTearingDown)
{
    const QuitCase& c = GetParam();
    FuseNameTree::Entry held{"held", 0, true};
    held.held = true;
    FuseNameTree tree({held, {"held/inner.bin", 4096, false}, {"top.bin", 100, false}});
    if (!tree.mounted())
        GTEST_SKIP() << "no FUSE mount here (it needs /dev/fuse and the right to mount)";
    ASSERT_TRUE(waitForBackgroundThreads(std::chrono::milliseconds(kWaitMs)));

    registerApplicationClasses();
    QTemporaryDir history;
    registerDelegateWithSeams(quietSeams(history.path()));
    auto application = std::make_unique<Application>();
    ASSERT_TRUE(application->loadMainInterfaceFile(QString::fromLatin1(kMainInterfaceFile)));
    attachApplicationDelegate(*application);
    ASSERT_TRUE(application->delegate());
    ReleaseAtQuit probe(*application->delegate(), tree);
    probe.releaseAtQuit = c.releaseAtQuit;
    application->setDelegate(&probe);
    application->setTerminationTimeout(c.wait);

    auto* delegate = application->findObject<TALVENAppDelegate>();
    auto* controller = application->findObject<TALVENWindowController>();
    auto* window = application->findObject<TALVENWindow>();
    ASSERT_TRUE(delegate && controller && window);
    auto* section = controller->findChild<TALVENScanViewController*>();
    ASSERT_TRUE(section);

    // How many background steps still ran as each object went.
    std::map<std::string, int> runningAtDestruction;
    const auto watch = [&](QObject* object, const char* name) {
        QObject::connect(object, &QObject::destroyed,
                         [&runningAtDestruction, name] { runningAtDestruction[name] = backgroundThreadsRunning(); });
    };
    watch(delegate, "delegate");
    watch(controller, "window controller");
    watch(section, "folder-scan section");

    // Inside the event loop: the history's Scan button, the folder picked,
    // the scan held inside "held", then the window closed, which quits.
    bool scanHeld = false;
    QTimer::singleShot(0, window, [&] {
        delegate->scanClicked();
        scanHeld = QTest::qWaitFor([&] { return OpenPanel::visiblePanel(window) != nullptr; }, kWaitMs)
                   && OpenPanel::chooseInVisiblePanel(window, QString::fromStdString(tree.path()))
                   && QTest::qWaitFor([&] { return tree.waitUntilHeld(std::chrono::milliseconds(0)); }, kWaitMs)
                   && section->isScanRunningNow();
        OpenPanel::cancelVisiblePanel(window);
        window->close();
    });
    application->run();
    registerApplicationClasses();

    EXPECT_TRUE(scanHeld) << c.name;
    // At the end of the loop the scan was still held, so its step ends
    // during the quit, after its cancellation, or not within the wait.
    EXPECT_GE(probe.runningAtQuit, 1) << c.name;
    EXPECT_EQ(application->backgroundWorkEnded(), c.releaseAtQuit) << c.name;
    if (!c.releaseAtQuit) {
        // The wait gave up: the application must not be torn down while the
        // step runs (the entry point ends the process instead). Here the
        // test lets the step end before it destroys anything.
        EXPECT_EQ(backgroundThreadsRunning(), 1) << c.name;
        tree.releaseHeld();
        ASSERT_TRUE(waitForBackgroundThreads(std::chrono::milliseconds(kWaitMs)));
    }
    EXPECT_EQ(tree.releasedCount(), 1) << c.name;
    EXPECT_EQ(backgroundThreadsRunning(), 0) << c.name;

    application.reset();
    const std::map<std::string, int> expected{
        {"delegate", 0}, {"window controller", 0}, {"folder-scan section", 0}};
    EXPECT_EQ(runningAtDestruction, expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Quit, AppLaunchQuitTest,
    ::testing::Values(QuitCase{"scanEndsDuringTheWait", true, std::chrono::seconds(30)},
                      QuitCase{"scanStillHeldWhenTheWaitEnds", false, std::chrono::milliseconds(200)}),
    [](const ::testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });

} // namespace
