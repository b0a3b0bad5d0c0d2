// The row icons and button backgrounds in the resources: every image at its
// own size and at twice that size, and the button drawn from the dense
// image on a high-density device.

#include "controls/TALVENButton.h"

#include <QImage>
#include <QPainter>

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

TEST(ControlImages, EachImageComesAtOneAndTwoTimesItsSize)
{
    for (const Image& image : kImages) {
        SCOPED_TRACE(image.name);
        const QString base = QStringLiteral(":/%1").arg(QLatin1String(image.name));
        const QImage normal(base + QStringLiteral(".png"));
        const QImage dense(base + QStringLiteral("@2x.png"));
        ASSERT_FALSE(normal.isNull());
        ASSERT_FALSE(dense.isNull());
        EXPECT_EQ(normal.size(), image.size);
        EXPECT_EQ(dense.size(), image.size * 2);
        EXPECT_TRUE(normal.hasAlphaChannel());
        // Transparent around the drawing, so the rows and bars show through.
        EXPECT_EQ(normal.pixelColor(0, 0).alpha(), 0);
    }
}

TEST(ControlImages, ButtonUsesTheDenseImageOnADenseDevice)
{
    TALVENButton button;
    button.resize(100, 26);
    button.setTitle(QString());

    QImage rendered(QSize(200, 52), QImage::Format_ARGB32_Premultiplied);
    rendered.setDevicePixelRatio(2.0);
    rendered.fill(Qt::transparent);
    {
        QPainter painter(&rendered);
        button.updateLayer(painter);
    }
    // At the image's own size nothing is stretched, so every pixel is the
    // dense file's.
    rendered.setDevicePixelRatio(1.0);
    EXPECT_EQ(argb(rendered), argb(QImage(QStringLiteral(":/_vy_but@2x.png"))));
}
