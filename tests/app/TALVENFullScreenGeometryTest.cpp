// The full-screen numbers without a window: the content size, the options,
// the target frame and both phases' frames and durations, for the primary
// screen at the origin, away from it, and a window on another screen.

#include "app/TALVENFullScreenGeometry.h"
#include "app/TALVENWindowController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using G = TALVENFullScreenGeometry;

struct EnterCase {
    const char* name;
    QRectF screen;   // the primary screen
    QRectF window;   // the window's frame before full screen
    // The window keeps its own size and is centred in an area of the content size laid at the
    // screen's origin, not in the screen itself. For 1440 x 900 the content is 1320 x 780, so x =
    // 0 + (1320 - 1000) / 2 = 160 and y = 0 + (780 - 700) / 2 = 40.
    QRectF slide;    // phase 1
    // The content size with half of the lost 120 on each side: 0 + (1440 - 1320) / 2 = 60.
    QRectF target;   // phase 2
};

class EnterGeometryTest : public ::testing::TestWithParam<EnterCase> {};

// Only the window's size goes into the slide, so its position in a case cannot change the result.
// The content size computed first feeds both frames, and a mistake in it shows up in both checks.
TEST_P(EnterGeometryTest, slidesToTheMiddleThenGrowsToTheTarget)
{
    const EnterCase& c = GetParam();
    const QSizeF content = G::contentSize(c.screen.size());
    EXPECT_EQ(G::enterPhaseFrame(c.screen, content, c.window.size()), c.slide);
    EXPECT_EQ(G::targetFrame(c.screen, content), c.target);
}

// The last case has a window larger than the content: (1320 - 1400) / 2 = -40 and (780 - 880) / 2
// = -50, so the offset goes negative instead of being held at zero. The lambda turns the case name
// into part of the test name, so names must be unique and use letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Screens, EnterGeometryTest,
    ::testing::Values(
        EnterCase{"PrimaryAtOrigin", {0, 0, 1440, 900}, {200, 100, 1000, 700}, {160, 40, 1000, 700},
                  {60, 60, 1320, 780}},
        // Whatever screen the window is on, the primary one's numbers count.
        EnterCase{"WindowOnASecondScreen", {0, 0, 1440, 900}, {1700, 300, 1000, 700}, {160, 40, 1000, 700},
                  {60, 60, 1320, 780}},
        // A primary screen away from the origin: the same numbers, moved by its origin.
        EnterCase{"PrimaryAwayFromOrigin", {1920, 200, 1440, 900}, {2100, 300, 1000, 700},
                  {2080, 240, 1000, 700}, {1980, 260, 1320, 780}},
        EnterCase{"PrimaryLeftOfOrigin", {-1440, 0, 1440, 900}, {-1200, 100, 1000, 700}, {-1280, 40, 1000, 700},
                  {-1380, 60, 1320, 780}},
        // Halves are kept in the slide; the target's offset is rounded down.
        EnterCase{"OddSizes", {0, 0, 1441, 901}, {0, 0, 1000, 701}, {160.5, 40, 1000, 701},
                  {60, 60, 1321, 781}},
        EnterCase{"WindowLargerThanTheContent", {0, 0, 1440, 900}, {0, 0, 1400, 880}, {-40, -50, 1400, 880},
                  {60, 60, 1320, 780}}),
    [](const ::testing::TestParamInfo<EnterCase>& info) { return std::string(info.param.name); });

struct ExitCase {
    const char* name;
    QPointF screenOrigin;
    // Its size is the area the shrunken window is centred in.
    QRectF current;   // the full-screen frame
    // The size is what phase 1 shrinks to; the position plays no part until phase 2.
    QRectF saved;     // the frame before full screen
    QRectF shrink;    // phase 1; phase 2 ends at `saved`
};

class ExitGeometryTest : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitGeometryTest, shrinksToTheOldSizeInTheMiddle)
{
    const ExitCase& c = GetParam();
    EXPECT_EQ(G::exitPhaseFrame(c.screenOrigin, c.current, c.saved), c.shrink);
}

// The same centring as on the way in: (1320 - 1000) / 2 = 160 from the screen's origin, and 1920 +
// 160 = 2080 when that origin is moved. The odd sizes give (1321 - 1000) / 2 = 160.5 and (781 -
// 700) / 2 = 40.5, so halves must survive here too.
INSTANTIATE_TEST_SUITE_P(
    Screens, ExitGeometryTest,
    ::testing::Values(ExitCase{"PrimaryAtOrigin", {0, 0}, {60, 60, 1320, 780}, {200, 100, 1000, 700},
                               {160, 40, 1000, 700}},
                      ExitCase{"PrimaryAwayFromOrigin", {1920, 200}, {1980, 260, 1320, 780},
                               {2100, 300, 1000, 700}, {2080, 240, 1000, 700}},
                      ExitCase{"SavedOnASecondScreen", {0, 0}, {60, 60, 1320, 780}, {1700, 300, 1000, 700},
                               {160, 40, 1000, 700}},
                      ExitCase{"OddSizes", {0, 0}, {60, 60, 1321, 781}, {0, 0, 1000, 700}, {160.5, 40.5, 1000, 700}}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

TEST(FullScreenGeometry, theProposedSizeLoses120EachWay)
{
    struct Case {
        QSizeF proposed, answered;
    };
    // The last case is the edge where nothing is left: 120 - 120 = 0 each way.
    for (const Case& c : {Case{{1440, 900}, {1320, 780}}, Case{{1920, 1080}, {1800, 960}}, Case{{800, 600}, {680, 480}},
                          Case{{120, 120}, {0, 0}}}) {
        EXPECT_EQ(G::contentSize(c.proposed), c.answered);
        TALVENWindowController controller;
        // The delegate method must agree with the geometry function, and must answer without a
        // window.
        EXPECT_EQ(controller.willUseFullScreenContentSize(nullptr, c.proposed), c.answered);
    }
}

TEST(FullScreenGeometry, anyProposedOptionsAreAnsweredWith0xC06)
{
    TALVENWindowController controller;
    // The values cover no bits, part of the answer, the answer itself, all bits and one bit
    // outside it. Merging the proposal into the answer would fail for 0xFFFFFFFF, masking with it
    // would fail for 0.
    for (uint32_t proposed : {0u, 2u, 0xC06u, 0xFFFFFFFFu, 1024u, 1u << 30}) {
        EXPECT_EQ(G::presentationOptions(proposed), 0xC06u);
        EXPECT_EQ(controller.willUseFullScreenPresentationOptions(nullptr, proposed), 0xC06u);
    }
    // 2 + 4 = 0x006 and 1024 + 2048 = 0xC00, together 0xC06.
    EXPECT_EQ(G::kPresentationOptions, 2u | 4u | 1024u | 2048u);
}

TEST(FullScreenGeometry, durationsAreTheLongSlideAndTheQuarterGrowth)
{
    EXPECT_EQ(G::kAnimationDuration, 0.5);
    EXPECT_EQ(G::enterFirstPhaseDuration(0.5), 0.5);
    EXPECT_EQ(G::enterSecondPhaseDuration(0.5), 0.125);
    EXPECT_EQ(G::exitFirstPhaseDuration(0.5), 0.125);
    EXPECT_EQ(G::exitSecondPhaseDuration(0.5), 0.5);
    // A second input shows that the quarter is a factor and not a fixed 0.125: 2.0 / 4 = 0.5.
    // These values are exact in binary, so plain equality works.
    EXPECT_EQ(G::enterSecondPhaseDuration(2.0), 0.5);
}

TEST(FullScreenGeometry, theControllerTakesPartWithTheWindowItIsAskedAbout)
{
    TALVENWindowController controller;
    TALVENWindow shown;
    TALVENWindow* window = &shown;
    EXPECT_EQ(controller.customWindowsToEnterFullScreenForWindow(window), QList<TALVENWindow*>{window});
    EXPECT_EQ(controller.customWindowsToExitFullScreenForWindow(window), QList<TALVENWindow*>{window});
    // The string is the key path under which the frame is kept, so renaming the property means
    // changing it here as well.
    EXPECT_EQ(TALVENWindowController::restorableStateKeyPaths(), QStringList{QStringLiteral("frameForNonFullScreenMode")});
}

struct StoredFrameCase {
    const char* name;
    QVariant value;
    bool taken;
    // Compared only when `taken` is true; the refused cases leave it empty.
    QRectF frame;
};

class StoredFrameTest : public ::testing::TestWithParam<StoredFrameCase> {};

TEST_P(StoredFrameTest, onlyFourNumbersWithASizeMakeAFrame)
{
    const StoredFrameCase& c = GetParam();
    const auto frame = TALVENWindowController::frameFromStoredValue(c.value);
    // This has to be an ASSERT: it ends the test on a mismatch, so the dereference below is not
    // reached with an empty optional.
    ASSERT_EQ(frame.has_value(), c.taken);
    if (c.taken) {
        EXPECT_EQ(*frame, c.frame);
    }
}

// The list order is x, y, width, height. A negative position is accepted (-300), but width and
// height must be above zero. Text is refused even where it would convert to a number, and 1e300 is
// refused although it is positive and finite.
INSTANTIATE_TEST_SUITE_P(
    Values, StoredFrameTest,
    ::testing::Values(
        StoredFrameCase{"Doubles", QVariantList{200.0, 100.0, 1000.0, 700.0}, true, {200, 100, 1000, 700}},
        StoredFrameCase{"Integers", QVariantList{qlonglong(-300), qlonglong(5), qlonglong(900), qlonglong(600)}, true,
                        {-300, 5, 900, 600}},
        StoredFrameCase{"Nothing", QVariant(), false, {}},
        StoredFrameCase{"Text", QVariant(QStringLiteral("200 100 1000 700")), false, {}},
        StoredFrameCase{"ThreeNumbers", QVariantList{1.0, 2.0, 3.0}, false, {}},
        StoredFrameCase{"FiveNumbers", QVariantList{1.0, 2.0, 3.0, 4.0, 5.0}, false, {}},
        StoredFrameCase{"TextInTheList", QVariantList{1.0, 2.0, QStringLiteral("3"), 4.0}, false, {}},
        StoredFrameCase{"AllZero", QVariantList{0.0, 0.0, 0.0, 0.0}, false, {}},
        StoredFrameCase{"NoWidth", QVariantList{10.0, 10.0, 0.0, 700.0}, false, {}},
        StoredFrameCase{"NegativeHeight", QVariantList{10.0, 10.0, 700.0, -5.0}, false, {}},
        StoredFrameCase{"NotANumber", QVariantList{std::nan(""), 0.0, 700.0, 500.0}, false, {}},
        StoredFrameCase{"Enormous", QVariantList{0.0, 0.0, 1e300, 500.0}, false, {}}),
    [](const ::testing::TestParamInfo<StoredFrameCase>& info) { return std::string(info.param.name); });

} // namespace
