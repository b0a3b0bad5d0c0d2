// The main window's full screen run for real on a desktop of two screens:
// each phase's frames, duration and the constraint while it runs, the menu
// item's title after each notification, the backdrop, the frame kept across
// a restart, stored frames that are bad or off every screen, a desktop that
// refuses, requests during a phase, and the title strip while in full screen.

#include "tests/app/LaunchedMainWindow.h"

#include "app/TALVENFullScreenGeometry.h"
#include "controls/TALVENTitleView.h"

#include <QAbstractButton>
#include <QAction>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QScreen>
#include <QVariantList>

#include <string>
#include <vector>

namespace {

// One animation as the Recorder saw it. The entry is added when the animation starts, its inner
// frames are counted while it runs, and it is marked finished at the end, so a phase that was cut
// short stays unfinished.
struct Phase {
    QRectF from, to;
    double seconds = 0;
    bool constraintSuspended = false;
    int framesBetween = 0; // inner frames shown strictly between from and to
    bool finished = false;
};

// Records every animateFrame() call on the window, and the menu item's title
// right after each will-enter and will-exit notification.
class Recorder {
public:
    // The signals are handled directly on the window's thread, so each handler reads the window
    // and the item as they are at the moment of the signal, not as they are once the transition is
    // over.
    Recorder(TALVENWindow* window, QAction* item)
    {
        QObject::connect(window, &TALVENWindow::frameAnimationStarted, window,
                         [this, window](const QRectF& from, const QRectF& to, double seconds) {
                             phases.push_back({from, to, seconds, window->constrainingToScreenSuspended()});
                         });
        QObject::connect(window, &TALVENWindow::contentFrameChanged, window, [this](const QRectF& frame) {
            // Changes before the first phase or after a finished one are ignored, and so are the
            // two end frames. An animation that jumps straight to its target therefore counts 0
            // and fails expectPhase().
            if (!phases.empty() && !phases.back().finished && frame != phases.back().from && frame != phases.back().to)
                ++phases.back().framesBetween;
        });
        QObject::connect(window, &TALVENWindow::frameAnimationFinished, window, [this](const QRectF&) {
            if (!phases.empty())
                phases.back().finished = true;
        });
        // The text is read inside the handler, so "enter: Exit &Full Screen" is recorded only if
        // the title has already changed by the time this slot runs.
        QObject::connect(window, &TALVENWindow::windowWillEnterFullScreen, window,
                         [this, item] { titles.push_back(QStringLiteral("enter: ") + item->text()); });
        QObject::connect(window, &TALVENWindow::windowWillExitFullScreen, window,
                         [this, item] { titles.push_back(QStringLiteral("exit: ") + item->text()); });
    }

    std::vector<Phase> phases;
    QStringList titles;
};

class FullScreenTest : public LaunchedMainWindow {
protected:
    void SetUp() override
    {
        LaunchedMainWindow::SetUp();
        // The expected frames in these tests are worked out for a primary screen of 1440 by 900
        // with a second screen beside it. A fatal failure here keeps the test body from running on
        // another desktop.
        ASSERT_EQ(QGuiApplication::screens().size(), 2) << "runs on the two-screen offscreen desktop";
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1440, 900));
    }

    // Looked up on each call instead of being kept, so it follows whatever window the fixture
    // holds, also after relaunch().
    QAction* item() const { return window->findChild<QAction*>(QStringLiteral("fullscreenMenuItem")); }

    // Toggles through the menu item and waits until the transition is over.
    bool toggleAndSettle()
    {
        // The transition has to be running by the time trigger() returns, because qWaitFor() tests
        // its condition at once and would otherwise report a settled window before anything began.
        // The result is false if ten seconds pass first.
        item()->trigger();
        return QTest::qWaitFor([&] { return !window->fullScreenTransitionRunning(); }, 10000);
    }

    // The seconds are compared exactly, which works because 0.5 and 0.125 are powers of two and
    // have exact binary values.
    static void expectPhase(const Phase& phase, const QRectF& from, const QRectF& to, double seconds, bool suspended)
    {
        EXPECT_EQ(phase.from, from);
        EXPECT_EQ(phase.to, to);
        EXPECT_EQ(phase.seconds, seconds);
        EXPECT_EQ(phase.constraintSuspended, suspended);
        // It ran for real: the inner frame passed through frames between the
        // two ends instead of jumping to the last one.
        EXPECT_TRUE(phase.finished);
        EXPECT_GT(phase.framesBetween, 0) << "ran for real";
    }
};

TEST_F(FullScreenTest, entersAndLeavesInTwoPhasesEach)
{
    launch();
    window->setGeometry(200, 100, 1000, 700);
    ASSERT_EQ(window->frame(), QRectF(200, 100, 1000, 700));
    Recorder recorder(window, item());
    ASSERT_EQ(item()->text(), QStringLiteral("Enter &Full Screen"));

    ASSERT_TRUE(toggleAndSettle());
    ASSERT_TRUE(window->inFullScreenMode());
    EXPECT_TRUE(window->isFullScreen());
    EXPECT_EQ(window->geometry(), QRect(0, 0, 1440, 900)) << "the real full-screen state";
    EXPECT_EQ(controller->frameForNonFullScreenMode(), QRectF(200, 100, 1000, 700));
    // The defaults store the frame as a list of x, y, width and height, each number written as
    // text under a "double" key.
    EXPECT_EQ(storedDefault("frameForNonFullScreenMode"),
              QJsonObject({{"list", QJsonArray{QJsonObject{{"double", "200"}}, QJsonObject{{"double", "100"}},
                                               QJsonObject{{"double", "1000"}}, QJsonObject{{"double", "700"}}}}}))
        << "written and synchronised";
    ASSERT_EQ(recorder.phases.size(), 2u);
    // The first phase moves the window without resizing it. The target is half the difference
    // between the final size and the present one: (1320 - 1000) / 2 = 160 and (780 - 700) / 2 =
    // 40.
    expectPhase(recorder.phases[0], {200, 100, 1000, 700}, {160, 40, 1000, 700}, 0.5, false);
    // The second phase grows the frame to the screen less 60 on each side: 1440 - 120 = 1320 wide
    // and 900 - 120 = 780 high.
    expectPhase(recorder.phases[1], {160, 40, 1000, 700}, {60, 60, 1320, 780}, 0.125, false);
    EXPECT_EQ(window->frame(), QRectF(60, 60, 1320, 780));
    EXPECT_EQ(window->contentRect(), QRect(60, 60, 1320, 780));
    EXPECT_EQ(controller->titleView()->geometry(), window->contentRect()) << "the title view follows the inner frame";

    // The backdrop around the inner frame, the grey inside it.
    const QImage shot = window->grab().toImage();
    // The inner frame covers x from 60 to 1379 and y from 60 to 839, so (20, 20) and (1420, 880)
    // fall on the backdrop at opposite corners, while (160, 460) below is inside.
    EXPECT_LT(qGray(shot.pixel(20, 20)), 40);
    EXPECT_LT(qGray(shot.pixel(1420, 880)), 40);
    EXPECT_GT(qGray(shot.pixel(60 + 100, 60 + 400)), 60);

    ASSERT_TRUE(toggleAndSettle());
    ASSERT_EQ(recorder.phases.size(), 4u);
    // Leaving runs the same two steps backwards: first the short resize, then the longer move.
    // Both run with the screen constraint suspended, unlike the phases on the way in.
    expectPhase(recorder.phases[2], {60, 60, 1320, 780}, {160, 40, 1000, 700}, 0.125, true);
    expectPhase(recorder.phases[3], {160, 40, 1000, 700}, {200, 100, 1000, 700}, 0.5, true);
    EXPECT_FALSE(window->constrainingToScreenSuspended()) << "constrained again afterwards";
    EXPECT_FALSE(window->inFullScreenMode());
    // The window's real state and geometry may settle after the animation has ended, so they are
    // waited for instead of being checked at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isFullScreen() && window->geometry() == QRect(200, 100, 1000, 700); }));
    EXPECT_EQ(window->contentRect(), window->rect());
    EXPECT_EQ(recorder.titles, (QStringList{"enter: Exit &Full Screen", "exit: Enter &Full Screen"}));
}

TEST_F(FullScreenTest, aWindowOnTheSecondScreenUsesThePrimaryOneAndGoesBack)
{
    launch();
    // x = 1700 lies beyond the primary screen's right edge at 1440. The size is the same as in the
    // test above, so both targets must come out the same although the window starts on another
    // screen.
    window->setGeometry(1700, 200, 1000, 700);
    Recorder recorder(window, item());
    ASSERT_TRUE(toggleAndSettle());
    EXPECT_EQ(window->screen(), QGuiApplication::primaryScreen());
    EXPECT_EQ(window->geometry(), QRect(0, 0, 1440, 900));
    EXPECT_EQ(controller->frameForNonFullScreenMode(), QRectF(1700, 200, 1000, 700));
    ASSERT_EQ(recorder.phases.size(), 2u);
    EXPECT_EQ(recorder.phases[0].to, QRectF(160, 40, 1000, 700));
    EXPECT_EQ(recorder.phases[1].to, QRectF(60, 60, 1320, 780));
    ASSERT_TRUE(toggleAndSettle());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->geometry() == QRect(1700, 200, 1000, 700); }));
}

TEST_F(FullScreenTest, requestsWhileAPhaseRunsAreIgnored)
{
    launch();
    Recorder recorder(window, item());
    int extraRequests = 0;
    // The handler runs at the start of each phase and makes two more requests there, one directly
    // and one through the menu. The counter counts phase starts, not requests: two phases in and
    // two out give 4. An accepted request would show as an extra phase or an extra title.
    QObject::connect(window, &TALVENWindow::frameAnimationStarted, window, [&] {
        ++extraRequests;
        window->toggleFullScreen();
        item()->trigger();
    });
    ASSERT_TRUE(toggleAndSettle());
    EXPECT_TRUE(window->inFullScreenMode());
    ASSERT_TRUE(toggleAndSettle());
    EXPECT_FALSE(window->inFullScreenMode());
    EXPECT_EQ(extraRequests, 4);
    EXPECT_EQ(recorder.phases.size(), 4u);
    EXPECT_EQ(recorder.titles, (QStringList{"enter: Exit &Full Screen", "exit: Enter &Full Screen"}));
}

TEST_F(FullScreenTest, aMaximisedWindowComesBackMaximised)
{
    launch();
    window->showMaximized();
    // The maximised state has to be in place before the toggle, or the window would enter full
    // screen as a normal one and the test would show nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isMaximized(); }));
    ASSERT_TRUE(toggleAndSettle());
    EXPECT_TRUE(window->isFullScreen());
    ASSERT_TRUE(toggleAndSettle());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->isMaximized() && !window->isFullScreen(); }));
}

TEST_F(FullScreenTest, leavingWithNoSavedFrameGoesToTheInterfaceFilesFrame)
{
    launch();
    const QRect original = controller->defaultFrame();
    ASSERT_EQ(original.size(), QSize(1120, 720));
    // Neither the size nor the position of the interface file's frame, so ending at that frame
    // cannot be mistaken for simply going back to where the window was.
    window->setGeometry(100, 100, 900, 600);
    Recorder recorder(window, item());
    ASSERT_TRUE(toggleAndSettle());
    // As if nothing had been saved, or it had been read back as zero.
    controller->setFrameForNonFullScreenMode(QRectF());
    ASSERT_TRUE(toggleAndSettle());
    ASSERT_EQ(recorder.phases.size(), 4u);
    // The shrink on the way out already uses the fallback's size, 1120 by 720, and the last phase
    // then moves to its position.
    EXPECT_EQ(recorder.phases[2].to.size(), QSizeF(original.size()));
    EXPECT_EQ(recorder.phases[3].to, QRectF(original));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->geometry() == original; }));
}

TEST_F(FullScreenTest, theSavedFrameSurvivesARestartAndAWindowThatQuitInFullScreenStartsNormal)
{
    launch();
    window->setGeometry(300, 150, 1000, 700);
    ASSERT_TRUE(toggleAndSettle());
    ASSERT_TRUE(window->isFullScreen());
    // The restart happens while the window is still in full screen, so the frame checked below can
    // only come from what was saved on entering.
    relaunch();
    EXPECT_FALSE(window->isFullScreen());
    EXPECT_FALSE(window->inFullScreenMode());
    EXPECT_EQ(window->geometry(), QRect(300, 150, 1000, 700));
    EXPECT_EQ(controller->frameForNonFullScreenMode(), QRectF(300, 150, 1000, 700));
    EXPECT_EQ(item()->text(), QStringLiteral("Enter &Full Screen"));

    // And leaving full screen after the restart goes back there.
    window->setGeometry(120, 80, 900, 600);
    ASSERT_TRUE(toggleAndSettle());
    ASSERT_TRUE(toggleAndSettle());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->geometry() == QRect(120, 80, 900, 600); }));
}

// One value found in the defaults at start and the frame it should lead to. The name becomes part
// of the test's name, so it may hold only letters, digits and underscores.
struct StartCase {
    const char* name;
    QVariant stored;
    QRect expected;   // empty: the centred frame of the interface file
};

class StoredFrameAtStartTest : public FullScreenTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StoredFrameAtStartTest, theWindowStartsAtAGoodFrameOnSomeScreen)
{
    const StartCase& c = GetParam();
    // Written and synchronised before launch(), because the stored frame is read while the
    // application starts.
    UserDefaults::standardUserDefaults().setObject(c.stored, QStringLiteral("frameForNonFullScreenMode"));
    UserDefaults::standardUserDefaults().synchronize();
    launch();
    const QRect expected = c.expected.isEmpty() ? controller->defaultFrame() : c.expected;
    EXPECT_EQ(window->geometry(), expected);
    // The fallback frame comes from the controller under test, so its size is checked against
    // fixed numbers as well; a wrong default would otherwise agree with itself.
    EXPECT_EQ(expected.size(), c.expected.isEmpty() ? QSize(1120, 720) : c.expected.size());
    EXPECT_TRUE(QGuiApplication::screenAt(window->geometry().center())) << "on a screen";
}

// A frame with a usable size is kept or moved, not resized. From (5000, 4000) it is pulled back to
// the last position where it fits the primary screen: 1440 - 1000 = 440 and 900 - 700 = 200. From
// y = -300 only y changes, to 0. A value of the wrong type or length, or one without a size, gives
// the interface file's frame.
INSTANTIATE_TEST_SUITE_P(
    Stored, StoredFrameAtStartTest,
    ::testing::Values(StartCase{"OnThePrimaryScreen", QVariantList{250.0, 120.0, 1000.0, 700.0}, {250, 120, 1000, 700}},
                      StartCase{"OnTheSecondScreen", QVariantList{1600.0, 100.0, 1000.0, 700.0}, {1600, 100, 1000, 700}},
                      // A monitor that is gone: pulled onto the primary screen.
                      StartCase{"OffEveryScreen", QVariantList{5000.0, 4000.0, 1000.0, 700.0}, {440, 200, 1000, 700}},
                      StartCase{"HangingOffTheTop", QVariantList{100.0, -300.0, 1000.0, 700.0}, {100, 0, 1000, 700}},
                      StartCase{"Text", QStringLiteral("{{0, 0}, {1000, 700}}"), {}},
                      StartCase{"ThreeNumbers", QVariantList{100.0, 100.0, 1000.0}, {}},
                      StartCase{"NoSize", QVariantList{100.0, 100.0, 0.0, 0.0}, {}},
                      StartCase{"AllZero", QVariantList{0.0, 0.0, 0.0, 0.0}, {}}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// A desktop that will not give the window the full-screen state.
class RefusingWindow : public TALVENWindow {
protected:
    // Does nothing, so the toggle asks for the state and the window stays as it was.
    void requestFullScreenState() override {}
};

TEST_F(FullScreenTest, aRefusedFullScreenChangesNothing)
{
    // This test uses its own window and controller, so launch() is not called. The controller is
    // declared first and so outlives the window that has it as delegate.
    TALVENWindowController delegateController;
    RefusingWindow refusing;
    refusing.setDelegate(&delegateController);
    refusing.setGeometry(200, 100, 1000, 700);
    refusing.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&refusing));
    int notifications = 0, phases = 0;
    QObject::connect(&refusing, &TALVENWindow::windowWillEnterFullScreen, [&] { ++notifications; });
    QObject::connect(&refusing, &TALVENWindow::frameAnimationStarted, [&] { ++phases; });

    refusing.toggleFullScreen();
    // The transition counts as running while the window waits for the desktop's answer, even
    // though no animation has begun.
    EXPECT_TRUE(refusing.fullScreenTransitionRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !refusing.fullScreenTransitionRunning(); }));
    EXPECT_FALSE(refusing.inFullScreenMode());
    EXPECT_FALSE(refusing.isFullScreen());
    EXPECT_EQ(refusing.geometry(), QRect(200, 100, 1000, 700));
    EXPECT_EQ(refusing.contentRect(), refusing.rect());
    // The notification, the animations and the saving of the frame all wait until the state is
    // granted, so a refusal leaves nothing to undo.
    EXPECT_EQ(notifications, 0);
    EXPECT_EQ(phases, 0);
    EXPECT_EQ(delegateController.frameForNonFullScreenMode(), QRectF()) << "nothing saved";
}

// A bare X server: the state stands, but no window manager sizes the window.
class UnsizedWindow : public TALVENWindow {
protected:
    // The request changes nothing, yet the state is reported as standing. The window's geometry
    // therefore stays at its old size unless the window sets it itself.
    void requestFullScreenState() override {}
    bool fullScreenStateStands() const override { return true; }
};

TEST_F(FullScreenTest, withNobodyToSizeItTheWindowCoversTheScreenItselfOnce)
{
    TALVENWindowController delegateController;
    UnsizedWindow unsized;
    unsized.setDelegate(&delegateController);
    unsized.setGeometry(200, 100, 1000, 700);
    unsized.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&unsized));
    int notifications = 0;
    std::vector<QRectF> targets;
    QObject::connect(&unsized, &TALVENWindow::windowWillEnterFullScreen, [&] { ++notifications; });
    QObject::connect(&unsized, &TALVENWindow::frameAnimationStarted,
                     [&](const QRectF&, const QRectF& to, double) { targets.push_back(to); });

    unsized.toggleFullScreen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !unsized.fullScreenTransitionRunning(); }));
    EXPECT_TRUE(unsized.fullScreenGranted());
    EXPECT_EQ(unsized.geometry(), QRect(0, 0, 1440, 900));
    EXPECT_EQ(notifications, 1);
    // The targets are those of the ordinary case, and there are exactly two: covering the screen
    // itself must not start the transition a second time.
    EXPECT_EQ(targets, (std::vector<QRectF>{{160, 40, 1000, 700}, {60, 60, 1320, 780}}));
    EXPECT_EQ(delegateController.frameForNonFullScreenMode(), QRectF(200, 100, 1000, 700));
}

TEST_F(FullScreenTest, theTitleStripNeitherMaximisesNorDragsNorResizesInFullScreen)
{
    launch();
    ASSERT_TRUE(toggleAndSettle());
    auto* zoom = window->findChild<QAbstractButton*>(QStringLiteral("zoomButton"));
    ASSERT_TRUE(zoom);
    EXPECT_FALSE(zoom->isEnabled());
    // Called directly because the disabled button only stops clicks; the method has to refuse by
    // itself.
    window->performZoom();
    EXPECT_FALSE(window->isMaximized());
    EXPECT_TRUE(window->isFullScreen());
    const QRect inner = window->contentRect();
    // The corners are where a normal window would offer resizing. bottomRight() is the last pixel
    // inside, (1379, 839) here, just as (1439, 899) is the last one of the screen.
    for (const QPoint& p : {inner.topLeft(), inner.bottomRight(), QPoint(0, 0), QPoint(1439, 899)})
        EXPECT_EQ(window->resizeEdgesAt(p), Qt::Edges()) << p.x() << "," << p.y();

    // Ten pixels below the inner frame's top edge, at (719, 70), which is on the title strip.
    const QPoint onStrip(inner.center().x(), inner.top() + 10);
    // The events go to the native window, so they take the same way through the window as real
    // mouse input instead of being handed to one widget. A drag and a double-click follow each
    // other, as these are the gestures that move and maximise a normal window.
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, onStrip);
    QTest::mouseMove(window->windowHandle(), onStrip + QPoint(200, 150));
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, onStrip + QPoint(200, 150));
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, onStrip);
    EXPECT_EQ(window->geometry(), QRect(0, 0, 1440, 900));
    EXPECT_EQ(window->contentRect(), inner);
    EXPECT_TRUE(window->inFullScreenMode());

    ASSERT_TRUE(toggleAndSettle());
    EXPECT_TRUE(zoom->isEnabled());
}

TEST_F(FullScreenTest, theDesktopsFullScreenKeySendsTheSameAction)
{
    launch();
    const QList<QKeySequence> keys = item()->shortcuts();
    EXPECT_TRUE(keys.contains(QKeySequence(Qt::Key_F11)));
    // The standard bindings differ between platforms and may be empty, so F11 is required
    // separately above.
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::FullScreen))
        EXPECT_TRUE(keys.contains(key)) << key.toString().toStdString();

    window->activateWindow();
    // A window shortcut reacts only in the active window, so the key would be lost without this
    // wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_F11);
    // Also waits for the end of the transition, because a second F11 during a phase would be
    // ignored.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->inFullScreenMode() && !window->fullScreenTransitionRunning(); }));
    QTest::keyClick(window, Qt::Key_F11);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->inFullScreenMode(); }));
}

} // namespace
