// The frameless window's own title bar: which presses resize and which move,
// the fallback move without a window manager, double-click maximising, the
// window buttons' side, and the frame constraint.

#include "app/AppRegistration.h"
#include "app/TALVENWindow.h"
#include "platform/Application.h"
#include "platform/NibLoader.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

class TALVENWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_ = std::make_unique<TALVENWindow>();
        window_->resize(400, 300);
        window_->setTitleBarHeight(28);
        titleBar_ = new QWidget(window_.get());
        titleBar_->setGeometry(0, 0, 400, 28);
        label_ = new QWidget(titleBar_);
        label_->setGeometry(200, 2, 60, 22);
        button_ = new QToolButton(titleBar_);
        button_->setGeometry(360, 2, 30, 22);
        button_->setObjectName(QStringLiteral("closeButton"));
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    std::unique_ptr<TALVENWindow> window_;
    QWidget* titleBar_ = nullptr;
    QWidget* label_ = nullptr;
    QToolButton* button_ = nullptr;
};

struct EdgeCase {
    const char* name;
    QPoint pos;
    Qt::Edges edges;
};

class TALVENWindowEdgeTest : public TALVENWindowTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(TALVENWindowEdgeTest, pressesNearAnEdgeResize)
{
    EXPECT_EQ(window_->resizeEdgesAt(GetParam().pos), GetParam().edges);
}

INSTANTIATE_TEST_SUITE_P(
    Points, TALVENWindowEdgeTest,
    ::testing::Values(EdgeCase{"Middle", {200, 150}, {}}, EdgeCase{"Left", {0, 150}, Qt::LeftEdge},
                      EdgeCase{"InsideLeftMargin", {4, 150}, Qt::LeftEdge}, EdgeCase{"PastLeftMargin", {5, 150}, {}},
                      EdgeCase{"Right", {399, 150}, Qt::RightEdge}, EdgeCase{"Top", {200, 0}, Qt::TopEdge},
                      EdgeCase{"Bottom", {200, 299}, Qt::BottomEdge},
                      EdgeCase{"TopLeft", {1, 1}, Qt::TopEdge | Qt::LeftEdge},
                      EdgeCase{"BottomRight", {398, 297}, Qt::BottomEdge | Qt::RightEdge},
                      EdgeCase{"Outside", {-3, 150}, {}}),
    [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

TEST_F(TALVENWindowTest, noEdgeResizesAMaximisedWindow)
{
    window_->performZoom();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->isMaximized(); }));
    EXPECT_EQ(window_->resizeEdgesAt(QPoint(0, 0)), Qt::Edges());
    window_->performZoom();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window_->isMaximized(); }));
}

TEST_F(TALVENWindowTest, theStripMovesTheWindowButItsControlsKeepTheirClicks)
{
    EXPECT_TRUE(window_->isTitleDragArea(QPoint(100, 10)));
    EXPECT_FALSE(window_->isTitleDragArea(QPoint(100, 28)));
    EXPECT_FALSE(window_->isTitleDragArea(QPoint(100, 200)));
    // A plain widget in the strip is part of it; a button is not.
    EXPECT_TRUE(window_->isTitleDragArea(QPoint(210, 10)));
    EXPECT_FALSE(window_->isTitleDragArea(QPoint(370, 10)));
}

TEST_F(TALVENWindowTest, aDragOfTheStripMovesTheWindowWhenNoWindowManagerDoes)
{
    QWindow* handle = window_->windowHandle();
    ASSERT_TRUE(handle);
    const QPoint before = window_->frameGeometry().topLeft();
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(100, 10));
    QTest::mouseMove(handle, QPoint(160, 50));
    // The window now lies 60, 40 further: the pointer, still where it was on
    // the screen, is at the press point of the moved window.
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(100, 10));
    // The offscreen platform moves no window itself, so the window follows
    // the pointer on its own; a real window manager takes the drag instead.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window_->frameGeometry().topLeft() == before + QPoint(60, 40); }))
        << window_->frameGeometry().topLeft().x() << "," << window_->frameGeometry().topLeft().y();

    // A press below the strip moves nothing.
    const QPoint after = window_->frameGeometry().topLeft();
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(100, 150));
    QTest::mouseMove(handle, QPoint(200, 250));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(200, 250));
    // A strip drag of 10, 10 afterwards ends exactly 10, 10 from where the
    // window was: had the press below the strip moved it, the window would
    // end up further.
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(100, 10));
    QTest::mouseMove(handle, QPoint(110, 20));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(100, 10));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window_->frameGeometry().topLeft() != after; }));
    EXPECT_EQ(window_->frameGeometry().topLeft(), after + QPoint(10, 10));
}

struct DragCase {
    const char* name;
    QPoint press;       // window coordinates, on an edge
    QPoint by;          // how far the pointer goes
    QRect expected;     // relative to the window's geometry before
};

class TALVENWindowResizeTest : public TALVENWindowTest, public ::testing::WithParamInterface<DragCase> {};

// Without a window manager the window resizes itself; a real one takes the
// drag over through startSystemResize() instead.
TEST_P(TALVENWindowResizeTest, anEdgeFollowsThePointerWithinTheMinimumSize)
{
    const DragCase& c = GetParam();
    window_->setMinimumSize(200, 150);
    QWindow* handle = window_->windowHandle();
    const QRect before = window_->geometry();
    QTest::mousePress(handle, Qt::LeftButton, {}, c.press);
    // Positions are the window's own, so the pointer's screen position is
    // computed from the geometry the window had at the press.
    QTest::mouseMove(handle, c.press + c.by);
    const QPoint screenPoint = before.topLeft() + c.press + c.by;
    QTest::mouseRelease(handle, Qt::LeftButton, {}, screenPoint - window_->geometry().topLeft());
    const QRect expected = c.expected.translated(before.topLeft());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window_->geometry() == expected; }))
        << window_->geometry().x() << "," << window_->geometry().y() << " " << window_->width() << "x"
        << window_->height();
}

INSTANTIATE_TEST_SUITE_P(
    Edges, TALVENWindowResizeTest,
    ::testing::Values(DragCase{"RightWider", {399, 150}, {50, 0}, {0, 0, 450, 300}},
                      DragCase{"BottomTaller", {200, 299}, {0, 40}, {0, 0, 400, 340}},
                      DragCase{"LeftNarrowerKeepsTheRightEdge", {1, 150}, {60, 0}, {60, 0, 340, 300}},
                      DragCase{"TopLowerKeepsTheBottom", {200, 1}, {0, 30}, {0, 30, 400, 270}},
                      DragCase{"CornerBoth", {399, 299}, {-20, -10}, {0, 0, 380, 290}},
                      DragCase{"NoSmallerThanTheMinimum", {399, 150}, {-350, 0}, {0, 0, 200, 300}},
                      DragCase{"LeftStopsAtTheMinimum", {1, 150}, {390, 0}, {200, 0, 200, 300}}),
    [](const ::testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

TEST_F(TALVENWindowTest, doubleClickOnTheStripMaximisesAndRestores)
{
    QWindow* handle = window_->windowHandle();
    QTest::mouseDClick(handle, Qt::LeftButton, {}, QPoint(100, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->isMaximized(); }));
    QTest::mouseDClick(handle, Qt::LeftButton, {}, QPoint(100, 10));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window_->isMaximized(); }));
}

TEST_F(TALVENWindowTest, fullScreenTogglesWithItsSignals)
{
    int entering = 0, leaving = 0;
    QObject::connect(window_.get(), &TALVENWindow::windowWillEnterFullScreen, [&] { ++entering; });
    QObject::connect(window_.get(), &TALVENWindow::windowWillExitFullScreen, [&] { ++leaving; });
    window_->toggleFullScreen();
    // A request made while the window is still on its way in is ignored.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->isFullScreen() && !window_->fullScreenTransitionRunning(); }));
    EXPECT_EQ(window_->resizeEdgesAt(QPoint(0, 0)), Qt::Edges());
    window_->toggleFullScreen();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window_->isFullScreen(); }));
    EXPECT_EQ(entering, 1);
    EXPECT_EQ(leaving, 1);
}

TEST_F(TALVENWindowTest, frameConstraintHonoursTheSuspension)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect area = screen->availableGeometry();
    const QRect above(area.left() + 10, area.top() - 50, 300, 200);
    EXPECT_EQ(window_->constrainFrameRect(above, screen).top(), area.top());
    const QRect huge(area.left(), area.top(), area.width() + 500, area.height() + 500);
    EXPECT_EQ(window_->constrainFrameRect(huge, screen), area);

    window_->setConstrainingToScreenSuspended(true);
    EXPECT_EQ(window_->constrainFrameRect(above, screen), above);
    EXPECT_EQ(window_->constrainFrameRect(huge, screen), huge);
}

// A stored frame smaller than the window can be (an edited settings file, an
// older version's frame) off the screen's far corner: placed at the size the
// window takes, so that all of it lands on the screen.
TEST_F(TALVENWindowTest, aFrameBelowTheMinimumSizeIsPlacedAtTheMinimum)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect area = screen->availableGeometry();
    const QSize minimum(area.width() / 2, area.height() / 2);
    const QSize oldMinimum = window_->minimumSize();
    window_->setMinimumSize(minimum);
    struct Case {
        const char* name;
        QRect frame;
    };
    const Case cases[] = {
        {"past the bottom right", QRect(area.right() + 2000, area.bottom() + 2000, 100, 80)},
        {"at the right edge", QRect(area.right() - 100, area.top() + 10, 100, 80)},
        {"past the top left", QRect(area.left() - 3000, area.top() - 3000, 100, 80)},
    };
    for (const Case& c : cases) {
        const QRect fitted = window_->constrainFrameRect(c.frame, screen);
        EXPECT_EQ(fitted.size(), minimum) << c.name;
        EXPECT_TRUE(area.contains(fitted)) << c.name;
    }
    window_->setConstrainedFrame(cases[0].frame);
    EXPECT_TRUE(area.contains(window_->geometry()));
    window_->setMinimumSize(oldMinimum);
}

TEST_F(TALVENWindowTest, centresOnItsScreenAndFitsIt)
{
    const QRect area = window_->screen()->availableGeometry();
    window_->center();
    EXPECT_EQ(window_->geometry().center(), area.center());
    window_->resize(area.width() + 300, area.height() + 300);
    window_->center();
    EXPECT_TRUE(area.contains(window_->geometry())) << window_->width() << "x" << window_->height();
}

// The buttons as the main interface file lays them out.
TEST(TALVENWindowButtons, goToTheSideTheDesktopPutsThem)
{
    registerApplicationClasses();
    QObject owner;
    const QList<QObject*> made = NibLoader::loadNibNamed(QStringLiteral("MainWindow"), &owner);
    ASSERT_FALSE(made.isEmpty());
    std::unique_ptr<QObject> keep(made[0]);
    auto* window = qobject_cast<TALVENWindow*>(made[0]);
    ASSERT_TRUE(window);
    auto* close = window->findChild<QAbstractButton*>(QStringLiteral("closeButton"));
    auto* minimize = window->findChild<QAbstractButton*>(QStringLiteral("minimizeButton"));
    auto* zoom = window->findChild<QAbstractButton*>(QStringLiteral("zoomButton"));
    ASSERT_TRUE(close && minimize && zoom);
    auto* row = qobject_cast<QBoxLayout*>(close->parentWidget()->layout());
    ASSERT_TRUE(row);

    window->setWindowButtonsOnLeft(true);
    EXPECT_TRUE(window->windowButtonsOnLeft());
    EXPECT_EQ(row->indexOf(close), 0);
    EXPECT_EQ(row->indexOf(minimize), 1);
    EXPECT_EQ(row->indexOf(zoom), 2);

    window->setWindowButtonsOnLeft(false);
    EXPECT_EQ(row->indexOf(close), row->count() - 1);
    EXPECT_EQ(row->indexOf(zoom), row->count() - 2);
    EXPECT_EQ(row->indexOf(minimize), row->count() - 3);
}

struct LayoutCase {
    const char* name;
    const char* layout;
    bool onLeft;
};

class ButtonLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ButtonLayoutTest, buttonsBeforeTheColonAreOnTheLeft)
{
    EXPECT_EQ(Application::windowButtonsOnLeftInLayout(QString::fromLatin1(GetParam().layout)), GetParam().onLeft);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ButtonLayoutTest,
                         ::testing::Values(LayoutCase{"GnomeDefault", "appmenu:close", false},
                                           LayoutCase{"Right", "menu:minimize,maximize,close", false},
                                           LayoutCase{"LeftLikeElementary", "close:maximize", true},
                                           LayoutCase{"LeftFull", "close,minimize,maximize:", true},
                                           LayoutCase{"Spaces", " close , minimize :appmenu", true},
                                           LayoutCase{"NoColon", "close,minimize", false},
                                           LayoutCase{"Empty", "", false}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

} // namespace
