// A window with the map of a small level beside nothing else, for driving
// through AT-SPI and for screenshots at any QT_SCALE_FACTOR; names with
// markup, a line feed and bytes that are not UTF-8 among its entries. It
// quits by itself after a while.

#include "controls/TALVENTreemapView.h"
#include "scan/VNTFileContainer.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vantory-map-demo"));
    const char* seconds = std::getenv("VANTORY_DEMO_SECONDS");
    QTimer::singleShot((seconds ? std::atoi(seconds) : 60) * 1000, &app, &QApplication::quit);

    auto home = VNTFileContainer::make("/home/ada", 0);
    VNTFileContainer* videos = home->appendContainer("Videos", 0);
    videos->appendItem("holiday 2024.mkv", 4200000000);
    videos->appendItem("talk.webm", 900000000);
    VNTFileContainer* photos = home->appendContainer("Pictures", 0);
    for (int i = 0; i < 40; ++i)
        photos->appendItem("IMG_" + std::to_string(1000 + i) + ".jpg", 3000000 + i * 150000);
    for (int i = 0; i < 3000; ++i)
        photos->appendItem("thumb" + std::to_string(i) + ".png", 2000);
    VNTFileContainer* dev = home->appendContainer("dev", 0);
    VNTFileContainer* project = dev->appendContainer("vantory", 0);
    for (int i = 0; i < 60; ++i)
        project->appendItem("source" + std::to_string(i) + ".cpp", 20000 + i * 3000);
    project->appendItem("build.o", 40000000);
    dev->appendItem("debian-12.iso", 2600000000);
    dev->appendItem("libhuge.so", 300000000);
    home->appendItem("<b>Tom & Jerry</b>.mp3", 1800000000);
    home->appendItem("two\nlines.pdf", 1200000000);
    home->appendItem("bad \xff\xfe name.tar.gz", 1000000000);
    home->appendItem("notes.txt", 90000000);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Map demo"));
    auto* layout = new QVBoxLayout(&window);
    auto* map = new TALVENTreemapView(&window);
    layout->addWidget(map);
    window.resize(800, 560);
    window.show();
    map->setLevel(home, QStringLiteral("/home/ada"));
    map->setSelectedName("Videos");
    map->setFocus();
    return app.exec();
}
