// The image button: the white title kept across title changes, the image at
// rest and while pressed, the 10.7 look, and the button as assistive
// technology sees it.

#include "controls/TALVENButton.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Passing empty render flags leaves out the window background and child widgets that
// QWidget::render draws by default, so the image holds the widget's own painting over
// transparency. The empty region means the whole widget.
QImage render(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// The named image over a button of this size, as the button draws it: from
// the image's SVG source at the button's own pixels.
QImage stretched(const QString& name, const QSize& size)
{
    QString vector = QStringLiteral(":/") + name;
    // Swaps the last four characters, so "_vy_but.png" becomes ":/_vy_but.svg". The name must
    // therefore end in a dot and a three-letter extension.
    vector.replace(vector.size() - 4, 4, QStringLiteral(".svg"));
    QSvgRenderer renderer(vector);
    // This check does not stop the test, and a renderer with nothing loaded leaves the image
    // transparent; the path in the message tells such a failure from a real colour difference.
    EXPECT_TRUE(renderer.isValid()) << vector.toStdString();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(), QSizeF(size)));
    return image;
}

// Compares channel by channel, alpha included, so rounding in blending does not count as a
// difference: with the default tolerance a red of 100 matches 101 but not 102.
bool sameColour(const QColor& a, const QColor& b, int tolerance = 1)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// Background points away from the centred title.
const QPoint kBackgroundPoints[] = {QPoint(6, 6), QPoint(6, 20), QPoint(113, 13)};

// Counts only opaque pixels with red, green and blue each at 236 or more, so the softened edges of
// glyphs are mostly left out and the result is lower than the area of the text.
int whitePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() > 235 && c.green() > 235 && c.blue() > 235 && c.alpha() == 255;
        }
    return count;
}

} // namespace

TEST(TALVENButton, TitleStaysWhiteAcrossTitleChanges)
{
    TALVENButton button;
    EXPECT_FALSE(button.run10p7Mode());
    EXPECT_EQ(button.titleColor(), QColor(Qt::white));

    // The empty title comes first, so the white has to survive having no text as well as one text
    // replacing another.
    for (const QString& title : {QString(), QStringLiteral("Sort by name"), QStringLiteral("Sort by size")}) {
        SCOPED_TRACE(title.toStdString());
        button.setTitle(title);
        EXPECT_EQ(button.title(), title);
        EXPECT_EQ(button.titleColor(), QColor(Qt::white));
    }

    // A button made in code keeps the standard colour until its first title.
    TALVENButton made(nullptr, TALVENButton::Origin::Code);
    EXPECT_FALSE(made.titleColor().isValid());
    made.setTitle(QStringLiteral("Scan"));
    EXPECT_EQ(made.titleColor(), QColor(Qt::white));
}

TEST(TALVENButton, DrawsItsTitleInWhiteOverTheImage)
{
    TALVENButton button;
    button.resize(120, 26);
    button.setTitle(QString());
    EXPECT_EQ(whitePixels(render(button)), 0);   // the images themselves hold no white
    // The untitled button gave zero, so any white counted now comes from the text. The bound is a
    // low one because the exact number depends on the font.
    button.setTitle(QStringLiteral("Refresh"));
    EXPECT_GT(whitePixels(render(button)), 20);
}

TEST(TALVENButton, ShowsThePressedImageExactlyWhilePressed)
{
    TALVENButton button;
    button.resize(120, 26);
    button.setTitle(QStringLiteral("Scan"));
    const QImage rest = stretched(QStringLiteral("_vy_but.png"), button.size());
    const QImage pressed = stretched(QStringLiteral("_vy_butp.png"), button.size());
    // If the two images matched at a sampled point, that point could not tell rest from pressed,
    // so the test stops here instead of passing for nothing.
    for (const QPoint& point : kBackgroundPoints)
        ASSERT_FALSE(sameColour(rest.pixelColor(point), pressed.pixelColor(point)));

    // Renders the button afresh on each call, so the answer follows its state at that moment. One
    // point that differs is enough for false.
    auto shows = [&](const QImage& expected) {
        const QImage image = render(button);
        for (const QPoint& point : kBackgroundPoints)
            if (!sameColour(image.pixelColor(point), expected.pixelColor(point)))
                return false;
        return true;
    };

    EXPECT_EQ(button.layerImageName(), QStringLiteral("_vy_but.png"));
    EXPECT_TRUE(shows(rest));

    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    // A press without a release holds the button down, so the pressed image can be examined
    // between the two events.
    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(60, 13));
    EXPECT_EQ(button.layerImageName(), QStringLiteral("_vy_butp.png"));
    EXPECT_TRUE(shows(pressed));

    // The release has to land inside the button, here at its centre, for the press to count as a
    // click.
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(60, 13));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(button.layerImageName(), QStringLiteral("_vy_but.png"));
    EXPECT_TRUE(shows(rest));
}

TEST(TALVENButton, TenSevenModeUsesTheStandardLookForGood)
{
    TALVENButton button;
    button.resize(120, 26);
    button.setTitle(QStringLiteral("Sort by size"));
    // Pins the image look first, so the checks after the switch show a real change.
    ASSERT_TRUE(button.wantsUpdateLayer());
    ASSERT_EQ(button.bezelStyle(), TALVENButton::kImageBezelStyle);

    button.set10p7Mode();
    EXPECT_TRUE(button.run10p7Mode());
    EXPECT_FALSE(button.wantsUpdateLayer());
    EXPECT_EQ(button.bezelStyle(), TALVENButton::kRoundedBezelStyle);
    EXPECT_EQ(button.title(), QStringLiteral("Sort by size"));
    EXPECT_FALSE(button.titleColor().isValid());

    // Setting a title is what turns a code-made button's title white, so this shows that the
    // switch also holds through a later title change.
    button.setTitle(QStringLiteral("Sort by name"));
    EXPECT_EQ(button.title(), QStringLiteral("Sort by name"));
    EXPECT_FALSE(button.titleColor().isValid());

    // The style draws the button now, not the background image.
    const QImage image = render(button);
    const QImage rest = stretched(QStringLiteral("_vy_but.png"), button.size());
    // One differing point is enough, since the style's own drawing may happen to match the image
    // at some of them.
    bool differs = false;
    for (const QPoint& point : kBackgroundPoints)
        differs = differs || !sameColour(image.pixelColor(point), rest.pixelColor(point));
    EXPECT_TRUE(differs);
}

TEST(TALVENButton, AccessibleByTitleAndPressedByTheDefaultAction)
{
    TALVENButton button;
    button.setTitle(QStringLiteral("Scan"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&button);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Scan"));

    // The interface obtained before the change is asked again, so the name must be read from the
    // button each time and not kept from the first query.
    button.setTitle(QStringLiteral("Cancel"));
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Cancel"));

    QAccessibleActionInterface* actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    // The press animates the click, so the signal comes from the event loop.
    actions->doAction(QAccessibleActionInterface::pressAction());
    // The count is tested first because wait() only sees signals emitted after it starts; a click
    // already delivered would otherwise run into the two-second timeout.
    ASSERT_TRUE(clicked.count() > 0 || clicked.wait(2000));
    EXPECT_EQ(clicked.count(), 1);
}
