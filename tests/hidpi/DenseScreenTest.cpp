// The application's images and drawn controls on a dense screen: an
// offscreen desktop of two screens, the second at twice the density
// (QT_SCREEN_SCALE_FACTORS "1;2", set below before the application starts
// unless the caller chose other factors). An image drawn there from fewer
// pixels than the screen has fails: a bitmap without its @2x file, a fixed
// pixmap in an interface file, a picture kept from the screen it came from.

#include "controls/TALVENButton.h"
#include "platform/ImageView.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// Before main(), so before the application reads the environment.
const bool kDenseDesktop = [] {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" VANTORY_SOURCE_DIR "/tests/hidpi/screens.json");
    if (!qEnvironmentVariableIsSet("QT_SCREEN_SCALE_FACTORS") && !qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        qputenv("QT_SCREEN_SCALE_FACTORS", "1;2");
    return true;
}();

QImage argb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage renderedSvg(const QString& path, const QSize& pixels)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QSvgRenderer(path).render(&painter, QRectF(QPointF(), QSizeF(pixels)));
    return image;
}

bool isVector(const QString& path)
{
    const QByteArray format = QImageReader(path).format();
    return format == "svg" || format == "svgz";
}

// name@2x.png for name.png.
QString atScale(const QString& path, int scale)
{
    QString dense = path;
    dense.insert(path.lastIndexOf(QLatin1Char('.')), QStringLiteral("@%1x").arg(scale));
    return dense;
}

// Every image the application's resources hold at ":/", but the denser
// variants (name@2x.png), which QIcon finds for their base image.
QStringList imageResources()
{
    QStringList images;
    const QStringList suffixes = {QStringLiteral("png"), QStringLiteral("svg"), QStringLiteral("svgz"),
                                  QStringLiteral("jpg"), QStringLiteral("jpeg")};
    QDirIterator it(QStringLiteral(":/"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.startsWith(QLatin1String(":/qt-project.org/")))
            continue;   // Qt's own
        const QFileInfo info(path);
        if (!suffixes.contains(info.suffix().toLower()) || info.completeBaseName().contains(QLatin1Char('@')))
            continue;
        images.append(path);
    }
    images.sort();
    return images;
}

QScreen* denseScreen()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.size() > 1 ? screens.at(1) : nullptr;
}

} // namespace

TEST(DenseScreen, TheDesktopHasAScreenAtTwiceTheDensity)
{
    ASSERT_TRUE(kDenseDesktop);
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    EXPECT_EQ(QGuiApplication::screens().at(0)->devicePixelRatio(), 1.0);
    EXPECT_EQ(denseScreen()->devicePixelRatio(), 2.0);
    EXPECT_EQ(qApp->devicePixelRatio(), 2.0);
}

// Each image read as the application reads it (QIcon, by its path) and drawn
// at its own size at twice the density: an SVG rendered at that size, a
// bitmap taken from its @2x file as it stands, never its own pixels stretched.
TEST(DenseScreen, EveryImageResourceIsDrawnFromEnoughPixels)
{
    const QStringList images = imageResources();
    ASSERT_TRUE(images.contains(QStringLiteral(":/folder.png"))) << "the resources were not found";
    ASSERT_TRUE(images.contains(QStringLiteral(":/sidebar-drives.svg")));
    for (const QString& path : images) {
        SCOPED_TRACE(path.toStdString());
        const QSize size = QImageReader(path).size();
        ASSERT_TRUE(size.isValid()) << "unreadable";
        const QPixmap drawn = QIcon(path).pixmap(size, 2.0);
        // A smaller picture is what the painter then stretches.
        ASSERT_EQ(drawn.size(), size * 2) << "upscaled at scale 2 from " << drawn.width() << " x " << drawn.height()
                                          << " pixels: no " << atScale(path, 2).toStdString();
        EXPECT_EQ(drawn.devicePixelRatio(), 2.0);
        if (isVector(path)) {
            EXPECT_EQ(argb(drawn.toImage()), renderedSvg(path, size * 2)) << "not rendered at the dense size";
            continue;
        }
        const QImage source(atScale(path, 2));
        if (source.isNull()) {
            ADD_FAILURE() << "upscaled at scale 2 from its own " << size.width() << " x " << size.height()
                          << " pixels: there is no " << atScale(path, 2).toStdString();
            continue;
        }
        EXPECT_EQ(source.size(), size * 2) << "the @2x file is not twice the size";
        EXPECT_EQ(argb(drawn.toImage()), argb(source)) << "not drawn from the @2x file";
    }
}

// The row icons carry all their densities, whatever the application's
// density was when they were made: a screen of twice or three times the
// density attached later still finds its file.
TEST(DenseScreen, RowIconsCarryEveryDensity)
{
    for (const char* name : {"folder", "file", "trash", "trash_full"}) {
        SCOPED_TRACE(name);
        const QIcon icon = ImageView::iconAtEveryScale(QStringLiteral(":/%1.png").arg(QLatin1String(name)));
        const QList<QSize> sizes = icon.availableSizes();
        for (const QSize& size : {QSize(32, 32), QSize(64, 64), QSize(96, 96)})
            EXPECT_TRUE(sizes.contains(size)) << size.width();
        EXPECT_EQ(icon.pixmap(QSize(32, 32), 3.0).size(), QSize(96, 96));
    }
}

// A <pixmap> in an interface file is read once at the file's own size and
// drawn stretched on a dense screen; images are named as icons (<iconset>)
// or through ImageView's imageName, and every one named exists.
TEST(DenseScreen, InterfaceFilesNameNoFixedSizePixmaps)
{
    QDirIterator it(QStringLiteral(":/"), {QStringLiteral("*.ui")}, QDir::Files);
    int files = 0;
    while (it.hasNext()) {
        const QString ui = it.next();
        SCOPED_TRACE(ui.toStdString());
        ++files;
        QFile file(ui);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QString widget;
        QString property;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QStringView name = xml.name();
            if (name == QLatin1String("widget"))
                widget = xml.attributes().value(QLatin1String("name")).toString();
            else if (name == QLatin1String("property"))
                property = xml.attributes().value(QLatin1String("name")).toString();
            if (name == QLatin1String("pixmap")) {
                ADD_FAILURE() << widget.toStdString() << " has a fixed pixmap " << xml.readElementText().toStdString();
            } else if (name == QLatin1String("normaloff") || name == QLatin1String("normalon")
                       || name == QLatin1String("activeoff") || name == QLatin1String("disabledoff")
                       || name == QLatin1String("selectedoff")) {
                const QString image = xml.readElementText();
                EXPECT_TRUE(QFile::exists(image)) << widget.toStdString() << " names a missing " << image.toStdString();
            } else if (name == QLatin1String("string") && property == QLatin1String("imageName")) {
                const QString image = xml.readElementText();
                EXPECT_TRUE(QFile::exists(image)) << widget.toStdString() << " names a missing " << image.toStdString();
            }
        }
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    }
    EXPECT_GT(files, 5);
}

// The sidebar's pictures: made for the screen the window is on, and made
// again when it moves to one of another density.
TEST(DenseScreen, ImageViewFollowsItsWindowToADenserScreen)
{
    const QString path = QStringLiteral(":/sidebar-drives.svg");
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* view = new ImageView(&window);
    layout->addWidget(view);
    view->setImageName(path);
    EXPECT_EQ(view->imageSize(), QSize(20, 20));

    window.setGeometry(QRect(QGuiApplication::screens().at(0)->geometry().topLeft() + QPoint(100, 100), QSize(120, 60)));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    (void)view->grab();
    EXPECT_EQ(view->renderedRatio(), 1.0);
    EXPECT_EQ(view->pixmap().size(), QSize(20, 20));

    window.windowHandle()->setScreen(denseScreen());
    window.move(denseScreen()->geometry().topLeft() + QPoint(100, 100));
    QTRY_COMPARE(view->devicePixelRatioF(), 2.0);
    (void)view->grab();
    EXPECT_EQ(view->renderedRatio(), 2.0);
    EXPECT_EQ(view->pixmap().devicePixelRatio(), 2.0);
    EXPECT_EQ(argb(view->pixmap().toImage()), renderedSvg(path, QSize(40, 40)));

    // An empty name shows nothing rather than an old picture.
    view->setImageName(QString());
    EXPECT_TRUE(view->pixmap().isNull());
}

// A theme with the image at 48 and 512 pixels only, as Adwaita has its
// drives: asked for 40 at twice the density (80 pixels), Qt's theme lookup
// takes the nearest size, 48, and stretches it; ImageView scales the 512 one
// down instead.
TEST(DenseScreen, ThemeIconsComeFromAnImageWithEnoughPixels)
{
    QTemporaryDir themes;
    ASSERT_TRUE(themes.isValid());
    const QDir theme(themes.filePath(QStringLiteral("dense-test")));
    ASSERT_TRUE(theme.mkpath(QStringLiteral("48x48/devices")) && theme.mkpath(QStringLiteral("512x512/devices")));
    {
        QFile index(theme.filePath(QStringLiteral("index.theme")));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=dense-test\nDirectories=48x48/devices,512x512/devices\n\n"
                    "[48x48/devices]\nSize=48\nType=Fixed\n\n[512x512/devices]\nSize=512\nType=Fixed\n");
    }
    QImage small(48, 48, QImage::Format_ARGB32);
    small.fill(Qt::red);
    QImage large(512, 512, QImage::Format_ARGB32);
    large.fill(Qt::blue);
    ASSERT_TRUE(small.save(theme.filePath(QStringLiteral("48x48/devices/drive-test.png"))));
    ASSERT_TRUE(large.save(theme.filePath(QStringLiteral("512x512/devices/drive-test.png"))));

    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName(QStringLiteral("dense-test"));
    const QIcon icon = QIcon::fromTheme(QStringLiteral("drive-test"));
    ASSERT_FALSE(icon.isNull());

    // The fault this guards against: Qt's own choice at 80 pixels.
    EXPECT_EQ(icon.pixmap(QSize(40, 40), 2.0).toImage().pixelColor(20, 20), QColor(Qt::red));
    const QPixmap dense = ImageView::pixmapAt(icon, QSize(40, 40), 2.0);
    EXPECT_EQ(dense.size(), QSize(80, 80));
    EXPECT_EQ(dense.devicePixelRatio(), 2.0);
    EXPECT_EQ(dense.toImage().pixelColor(40, 40), QColor(Qt::blue));
    // At 40 pixels the 48 one is enough.
    EXPECT_EQ(ImageView::pixmapAt(icon, QSize(40, 40), 1.0).toImage().pixelColor(20, 20), QColor(Qt::red));

    QIcon::setThemeName(themeName);
    QIcon::setThemeSearchPaths(searchPaths);
}

// A button on the dense screen, as its window paints it: the background is
// the SVG at the button's 300 x 52 pixels.
TEST(DenseScreen, ButtonBackgroundIsDrawnAtTheDensePixels)
{
    QWidget window;
    window.setGeometry(QRect(denseScreen()->geometry().topLeft() + QPoint(50, 50), QSize(200, 60)));
    window.winId();   // makes the window's handle, to put it on the screen
    window.windowHandle()->setScreen(denseScreen());
    auto* button = new TALVENButton(&window);
    button->setGeometry(10, 10, 150, 26);
    button->setTitle(QString());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(button->devicePixelRatioF(), 2.0);

    const QImage shot = argb(button->grab().toImage());
    ASSERT_EQ(shot.size(), QSize(300, 52));
    const QImage expected = renderedSvg(QStringLiteral(":/_vy_but.svg"), QSize(300, 52));
    // Inside the border, where the image is opaque (its edges show the
    // window's own background through them).
    for (const QPoint& point : {QPoint(12, 12), QPoint(12, 40), QPoint(290, 26), QPoint(150, 8), QPoint(150, 44)})
        EXPECT_EQ(shot.pixelColor(point), expected.pixelColor(point)) << point.x() << "," << point.y();
}
