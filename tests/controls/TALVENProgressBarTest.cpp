// The share bar drawn into an image: the track's and the fill's edges in the
// bar's own bottom-up coordinates, the colour schemes, the tooltip text and
// what the bar tells assistive technology.

#include "controls/TALVENProgressBar.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>
#include <gtest/gtest.h>

namespace {

QImage render(const TALVENProgressBar& bar)
{
    QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    bar.drawInContext(painter);
    return image;
}

// The pixel whose square spans [x, x + 1) across and [y, y + 1) up from the
// bottom edge, as the bar measures it.
QColor pixelUp(const QImage& image, int x, int y)
{
    return image.pixelColor(x, image.height() - 1 - y);
}

// Source-over of an sRGB colour on an opaque one, as 8-bit channels.
QColor over(const QColor& top, const QColor& below)
{
    const double a = top.alphaF();
    auto mix = [a](double t, double b) { return int(std::lround((t * a + b * (1.0 - a)) * 255.0)); };
    return QColor(mix(top.redF(), below.redF()), mix(top.greenF(), below.greenF()),
                  mix(top.blueF(), below.blueF()));
}

::testing::AssertionResult near(const QColor& actual, const QColor& expected, int tolerance = 2)
{
    const bool close = actual.alpha() == expected.alpha()
        && std::abs(actual.red() - expected.red()) <= tolerance
        && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance;
    if (close)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "got " << actual.name(QColor::HexArgb).toStdString() << ", expected "
        << expected.name(QColor::HexArgb).toStdString();
}

const QColor kTransparent(0, 0, 0, 0);

} // namespace

TEST(TALVENProgressBar, NewBarHoldsHalfAndNoColours)
{
    TALVENProgressBar bar(QRect(0, 0, 104, 20));
    EXPECT_EQ(bar.barPercent(), 0.5f);
    EXPECT_FALSE(bar.fColor().isValid());
    EXPECT_FALSE(bar.bColor().isValid());

    // With no scheme there is a track and no fill, even at one half.
    const QImage image = render(bar);
    EXPECT_TRUE(near(pixelUp(image, 20, 10), TALVENProgressBar::defaultTrackColor()));

    // Choosing a scheme alone shows the half fill.
    bar.setColorsBlue();
    const QImage blue = render(bar);
    const QColor fill = over(bar.fColor(), bar.bColor());
    EXPECT_TRUE(near(pixelUp(blue, 51, 10), fill));
    EXPECT_TRUE(near(pixelUp(blue, 52, 10), bar.bColor()));
}

TEST(TALVENProgressBar, TrackCoversTwoToWidthLessTwoAndFiveToFifteenUp)
{
    for (const int height : {15, 20, 44}) {
        SCOPED_TRACE(height);
        TALVENProgressBar bar(QRect(0, 0, 104, height));
        bar.setColorsGreen();
        bar.setBarPercent(0.0f);
        const QImage image = render(bar);
        const QColor track = bar.bColor();

        EXPECT_TRUE(near(pixelUp(image, 2, 10), track));
        EXPECT_TRUE(near(pixelUp(image, 101, 10), track));
        EXPECT_EQ(pixelUp(image, 1, 10), kTransparent);
        EXPECT_EQ(pixelUp(image, 102, 10), kTransparent);

        EXPECT_TRUE(near(pixelUp(image, 50, 5), track));
        EXPECT_TRUE(near(pixelUp(image, 50, 14), track));
        EXPECT_EQ(pixelUp(image, 50, 4), kTransparent);
        if (height > 15) {
            EXPECT_EQ(pixelUp(image, 50, 15), kTransparent);
        }
    }
}

// Width 104, so the track is 100 long and the fill's end is at 100 * p + 2.
TEST(TALVENProgressBar, FillEdges)
{
    struct Case {
        const char* name;
        float fraction;
        int firstFilled;   // -1: no fill at all
        int lastFilled;    // inclusive
    };
    const Case cases[] = {
        {"zero", 0.0f, -1, -1},
        {"at the threshold", 0.005f, -1, -1},
        {"just above the threshold is a stub cut at the left edge", 0.0051f, 0, 11},
        {"short fill runs backwards to a stub", 0.05f, 0, 11},
        {"fill of exactly ten is a square", 0.1f, 2, 11},
        {"half", 0.5f, 2, 51},
        {"nearly full", 0.99f, 2, 100},
        {"full coincides with the track", 1.0f, 2, 101},
        {"past full runs to the view's edge", 1.5f, 2, 103},
        // A share over an empty total comes out infinite or not a number.
        {"huge runs to the view's edge", 1e30f, 2, 103},
        {"infinite runs to the view's edge", std::numeric_limits<float>::infinity(), 2, 103},
        {"not a number draws no fill", std::numeric_limits<float>::quiet_NaN(), -1, -1},
        {"negative draws no fill", -0.5f, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TALVENProgressBar bar(QRect(0, 0, 104, 20));
        bar.setColorsOrange();
        bar.setBarPercent(c.fraction);
        const QImage image = render(bar);
        const QColor fill = bar.fColor();   // opaque, so it hides the track

        for (int x = 0; x < 104; ++x) {
            const bool filled = c.firstFilled >= 0 && x >= c.firstFilled && x <= c.lastFilled;
            const bool onTrack = x >= 2 && x < 102;
            const QColor expected = filled ? fill : onTrack ? bar.bColor() : kTransparent;
            ASSERT_TRUE(near(pixelUp(image, x, 10), expected)) << "x = " << x;
        }
        // The fill keeps to the track's rows.
        if (c.firstFilled >= 0) {
            EXPECT_TRUE(near(pixelUp(image, c.lastFilled, 5), fill));
            EXPECT_TRUE(near(pixelUp(image, c.lastFilled, 14), fill));
            EXPECT_EQ(pixelUp(image, c.lastFilled, 15), kTransparent);
            EXPECT_EQ(pixelUp(image, c.lastFilled, 4), kTransparent);
        }
    }
}

TEST(TALVENProgressBar, SchemesPaintTheirColoursOverTheTrack)
{
    struct Case {
        const char* name;
        void (TALVENProgressBar::*scheme)();
        QColor fill;
    };
    const Case cases[] = {
        {"blue", &TALVENProgressBar::setColorsBlue, QColor::fromRgbF(0.011f, 0.356f, 1.0f, 0.75f)},
        {"green", &TALVENProgressBar::setColorsGreen, QColor::fromRgbF(0.011f, 0.992f, 0.011f, 0.95f)},
        {"orange", &TALVENProgressBar::setColorsOrange, QColor::fromRgbF(1.0f, 0.792f, 0.019f, 1.0f)},
        {"red", &TALVENProgressBar::setColorsRed, QColor::fromRgbF(1.0f, 0.0f, 0.0f, 1.0f)},
        {"yellow", &TALVENProgressBar::setColorsYellow, QColor::fromRgbF(1.0f, 1.0f, 0.0f, 1.0f)},
    };
    const QColor grey = QColor::fromRgbF(0.9294f, 0.9294f, 0.9294f, 1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TALVENProgressBar bar(QRect(0, 0, 104, 20));
        // A scheme replaces both colours, whatever was there before.
        bar.setFColor(Qt::black);
        bar.setBColor(Qt::black);
        (bar.*c.scheme)();
        EXPECT_TRUE(near(bar.bColor(), grey, 0));
        bar.setBarPercent(0.75f);
        const QImage image = render(bar);
        EXPECT_TRUE(near(pixelUp(image, 40, 10), over(c.fill, grey)));
        EXPECT_TRUE(near(pixelUp(image, 90, 10), grey));
    }
}

// At 1.25, 1.5 and 2 times, and where the bar's place in the window falls
// inside a device pixel, every edge lies on a pixel edge: each pixel of the
// bar's middle row is wholly fill, wholly track or empty, none a blend.
TEST(TALVENProgressBar, EdgesLieOnDevicePixelsAtEveryScale)
{
    TALVENProgressBar bar(QRect(0, 0, 104, 20));
    bar.setColorsOrange();
    bar.setBarPercent(0.3337f);   // the fill ends inside a unit
    const QColor fill = bar.fColor();
    for (const qreal ratio : {1.0, 1.25, 1.5, 2.0}) {
        for (const qreal offset : {0.0, 3.0, 0.5}) {
            SCOPED_TRACE(testing::Message() << "ratio " << ratio << ", offset " << offset);
            const QSize pixels = (QSizeF(110, 20) * ratio).toSize();
            QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            {
                QPainter painter(&image);
                painter.translate(offset, 0);
                bar.drawInContext(painter);
            }
            int filled = 0;
            int track = 0;
            const int y = int(image.height() - 10 * ratio);
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                const bool isFill = near(c, fill, 1);
                const bool isTrack = near(c, bar.bColor(), 1);
                filled += isFill;
                track += isTrack;
                ASSERT_TRUE(isFill || isTrack || c.alpha() == 0) << "x = " << x << ": "
                                                                 << c.name(QColor::HexArgb).toStdString();
            }
            // The fill runs from 2 to 100 * p + 2 units, each end moved by
            // at most half a device pixel.
            EXPECT_NEAR(filled / ratio, 100 * 0.3337, 1.0 / ratio + 1e-9);
            EXPECT_NEAR((filled + track) / ratio, 100, 1.0 / ratio + 1e-9);
        }
    }
}

TEST(TALVENProgressBar, PaintingTheWidgetDrawsTheSameBar)
{
    TALVENProgressBar bar(QRect(0, 0, 150, 24));
    bar.setColorsRed();
    bar.setBarPercent(0.3f);
    QImage painted(bar.size(), QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    bar.render(&painted, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(painted, render(bar));
}

TEST(TALVENProgressBar, ToolTipTextPadsToTwoPlaces)
{
    struct Case {
        float fraction;
        const char* expected;
    };
    const Case cases[] = {
        {0.0f, " 0%"}, {0.05f, " 5%"}, {0.5f, "50%"}, {0.994f, "99%"}, {1.0f, "100%"}, {1.5f, "150%"},
        // The share of a level or a volume whose total is 0.
        {std::numeric_limits<float>::quiet_NaN(), " 0%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TALVENProgressBar::toolTipForFraction(c.fraction).toStdString(), c.expected) << c.fraction;
}

TEST(TALVENProgressBar, AccessibleAsProgressBarWithItsValue)
{
    TALVENProgressBar bar(QRect(0, 0, 104, 20));
    bar.setColorsBlue();
    bar.setBarPercent(0.25f);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&bar);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::ProgressBar);
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("25%"));
    QAccessibleValueInterface* value = accessible->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), 25.0);
    EXPECT_DOUBLE_EQ(value->minimumValue().toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(value->maximumValue().toDouble(), 100.0);

    // The value follows the bar; the bar is not the user's to change.
    bar.setBarPercent(0.05f);
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("5%"));
    value->setCurrentValue(80.0);
    EXPECT_EQ(bar.barPercent(), 0.05f);

    // A share of a zero total is no number; the bar says 0.
    bar.setBarPercent(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("0%"));
    EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), 0.0);
}
