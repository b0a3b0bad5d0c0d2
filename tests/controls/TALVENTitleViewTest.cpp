// The title bar drawn into an image: the painted strip and its rounded top
// corners, the two gradients, where the name sits, truncation of a long
// name, and the name assistive technology hears.

#include "controls/TALVENTitleView.h"

#include <QAccessible>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Flags are passed empty on purpose: render's default set would add the window background and the
// children. Without them, and with the image filled transparent first, an alpha of 0 means that
// the view's own painting left that pixel alone.
QImage render(QWidget& view)
{
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// The bounding box of the title's white text pixels.
QRect textBox(const QImage& image)
{
    // Starts as a null rectangle, which `|=` replaces with the first pixel found. With no text the
    // result stays null, and isEmpty() tells the caller so.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The strip's greys end near 64, so a limit of 150 keeps the background out. Faint
            // antialiased edge pixels miss it too, and the box can come out slightly smaller than
            // the glyphs.
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 255 && c.red() > 150 && c.green() > 150 && c.blue() > 150)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

} // namespace

TEST(TALVENTitleView, PaintsOnlyTheStripAtTheTopWithRoundedCorners)
{
    TALVENTitleView view(QRect(0, 0, 300, 40));
    ASSERT_EQ(view.titleBarHeight(), 22);
    const QImage image = render(view);

    // Columns 10 and 290 lie well clear of the rounded corners, so alpha here depends on the row
    // alone: 255 for rows 0 to 21, 0 from row 22 down.
    for (int y = 0; y < 40; ++y) {
        const int expected = y < 22 ? 255 : 0;
        ASSERT_EQ(image.pixelColor(10, y).alpha(), expected) << "y = " << y;
        ASSERT_EQ(image.pixelColor(290, y).alpha(), expected) << "y = " << y;
    }
    // Radius 4 on the view's bounds: the outermost corner pixels are cut.
    EXPECT_LT(image.pixelColor(0, 0).alpha(), 128);
    EXPECT_LT(image.pixelColor(299, 0).alpha(), 128);
    EXPECT_EQ(image.pixelColor(4, 0).alpha(), 255);
    EXPECT_EQ(image.pixelColor(0, 4).alpha(), 255);
}

TEST(TALVENTitleView, DarkestAtTheEdgesLightestAlongTheMiddle)
{
    // An even and an odd height, because the halves differ for the odd one: 23 / 2 is 11, giving
    // 11 rows above the middle and 12 from there down.
    for (const int height : {22, 23}) {
        SCOPED_TRACE(height);
        TALVENTitleView view(QRect(0, 0, 300, 50));
        view.setTitleBarHeight(height);
        const QImage image = render(view);
        const int upper = height / 2;

        // Besides returning the level, this checks that the three channels agree, so a tinted
        // gradient fails even where its red value is right.
        auto grey = [&](int y) {
            const QColor c = image.pixelColor(10, y);
            EXPECT_EQ(c.red(), c.green());
            EXPECT_EQ(c.green(), c.blue());
            return c.red();
        };
        // White 0.2 is 51, white 0.25 is 63.75.
        EXPECT_NEAR(grey(0), 51, 1);
        EXPECT_NEAR(grey(height - 1), 51, 1);
        // The rise of 12.75 levels is spread over 11 rows, a little more than 1 per row, so a
        // tolerance of 1 is roughly one row of the gradient.
        EXPECT_NEAR(grey(upper - 1), 63, 1);
        EXPECT_NEAR(grey(upper), 63, 1);
        // Not a strict comparison: rounding to whole levels can give two neighbouring rows the
        // same grey.
        for (int y = 1; y < upper; ++y)
            EXPECT_GE(grey(y), grey(y - 1)) << "y = " << y;
        for (int y = upper + 1; y < height; ++y)
            EXPECT_LE(grey(y), grey(y - 1)) << "y = " << y;
        EXPECT_EQ(image.pixelColor(10, height).alpha(), 0);
    }
}

TEST(TALVENTitleView, NameIsCentredTwentyRightOfTheMiddleAndFourDown)
{
    for (const int width : {300, 641}) {
        SCOPED_TRACE(width);
        TALVENTitleView view(QRect(0, 0, width, 30));
        const QRect box = textBox(render(view));
        ASSERT_FALSE(box.isEmpty());
        // right() is the last column inside the box, hence the + 1: a box from 150 to 189 has its
        // centre at 170, the value wanted for a width of 300. For 641 it is 340.5. The tolerance
        // of 2 allows for glyphs that don't fill their advance width evenly.
        const double centre = (box.left() + box.right() + 1) / 2.0;
        EXPECT_NEAR(centre, width / 2.0 + 20.0, 2.0);
        EXPECT_GE(box.top(), 4);
        EXPECT_LT(box.bottom(), 22);
    }
}

TEST(TALVENTitleView, LongTextIsCutAtItsEndInsideTheMovedRect)
{
    // 220 columns leave 100 free beyond the moved rectangle's end, so text running past it would
    // land in the image and be seen.
    QImage image(220, 22, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block so that its destructor ends the painting before the
        // pixels are read.
        QPainter painter(&image);
        TALVENTitleView::drawString(painter, QStringLiteral("Vantory Vantory Vantory Vantory Vantory"),
                                    QRectF(0, 0, 100, 22));
    }
    // The rect moves to x 20..120; the cut text fills it nearly to its end
    // and nothing is drawn past it.
    int rightmost = -1;
    // If nothing is drawn, the start values remain: 220 would pass the left check, but -1 fails
    // the last one, so an empty image can't pass.
    int leftmost = image.width();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 0) {
                rightmost = std::max(rightmost, x);
                leftmost = std::min(leftmost, x);
            }
    EXPECT_GE(leftmost, 20);
    EXPECT_LT(rightmost, 120);
    EXPECT_GT(rightmost, 105);
}

TEST(TALVENTitleView, ShorterThanItsTitleBarPaintsWhatFits)
{
    // The strip is 22 high by default, so a view 10 high has to clip titleRect() to its own
    // height. Row 9 is then the last row there is.
    TALVENTitleView view(QRect(0, 0, 120, 10));
    EXPECT_EQ(view.titleRect(), QRect(0, 0, 120, 10));
    const QImage image = render(view);
    EXPECT_EQ(image.pixelColor(10, 9).alpha(), 255);
}

TEST(TALVENTitleView, AccessibleAsTitleBarNamedAfterTheWindow)
{
    QWidget window;
    window.resize(400, 300);
    // The window owns the view as its child and deletes it, so the test must not.
    auto* view = new TALVENTitleView(QRect(0, 0, 400, 300), &window);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::TitleBar);

    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Vantory"));
    // The same interface object is asked again, which shows that the name is read at each request
    // and not kept from the first one.
    window.setWindowTitle(QStringLiteral("Vantory: Home folder"));
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Vantory: Home folder"));
}
