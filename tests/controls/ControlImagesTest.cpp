// The row icons and button backgrounds in the resources: every image at its
// own size and at two and three times that size, and the button drawn from
// its SVG at the device's pixels on a high-density device.

#include "controls/TALVENButton.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace {

struct Image {
    const char* name;
    QSize size;
};

const Image kImages[] = {
    {"folder", QSize(32, 32)},     {"file", QSize(32, 32)},     {"trash", QSize(32, 32)},
    {"trash_full", QSize(32, 32)}, {"_vy_but", QSize(100, 26)}, {"_vy_butp", QSize(100, 26)},
};

QImage argb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

TEST(ControlImages, EachImageComesAtOneTwoAndThreeTimesItsSize)
{
    for (const Image& image : kImages) {
        SCOPED_TRACE(image.name);
        const QString base = QStringLiteral(":/%1").arg(QLatin1String(image.name));
        const QImage normal(base + QStringLiteral(".png"));
        const QImage dense(base + QStringLiteral("@2x.png"));
        const QImage denser(base + QStringLiteral("@3x.png"));
        ASSERT_FALSE(normal.isNull());
        ASSERT_FALSE(dense.isNull());
        ASSERT_FALSE(denser.isNull());
        EXPECT_EQ(normal.size(), image.size);
        EXPECT_EQ(dense.size(), image.size * 2);
        EXPECT_EQ(denser.size(), image.size * 3);
        EXPECT_TRUE(normal.hasAlphaChannel());
        // Transparent around the drawing, so the rows and bars show through.
        EXPECT_EQ(normal.pixelColor(0, 0).alpha(), 0);
    }
}

// Wider than its image and on a dense device, the button is drawn from the
// SVG at the device's pixels: what a bitmap stretched 1.5 times would blur.
TEST(ControlImages, ButtonIsDrawnFromItsSvgAtTheDevicePixels)
{
    TALVENButton button;
    button.resize(150, 26);
    button.setTitle(QString());

    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(ratio);
        const QSize pixels = (QSizeF(button.size()) * ratio).toSize();
        QImage rendered(pixels, QImage::Format_ARGB32_Premultiplied);
        rendered.setDevicePixelRatio(ratio);
        rendered.fill(Qt::transparent);
        {
            QPainter painter(&rendered);
            button.updateLayer(painter);
        }
        rendered.setDevicePixelRatio(1.0);

        QImage expected(pixels, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        {
            QPainter painter(&expected);
            QSvgRenderer(QStringLiteral(":/_vy_but.svg")).render(&painter, QRectF(QPointF(), QSizeF(pixels)));
        }
        EXPECT_EQ(argb(rendered), argb(expected));
    }
}
