// The drives section in a window of its own with volumes this machine lacks
// (a stick that ejects, a disk that unmounts, the system's disk, a label that
// looks like markup), for reading through AT-SPI what a screen reader says of
// the rows and their eject buttons; it quits by itself after a while.

#include "drives/TALVENDriveViewController.h"
#include "tests/drives/TestVolume.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>
#include <vector>

using vantory::test::volume;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vantory-drive-cell-demo"));

    const char* seconds = std::getenv("VANTORY_DEMO_SECONDS");
    QTimer::singleShot((seconds ? std::atoi(seconds) : 60) * 1000, &app, &QApplication::quit);

    TALVENDriveViewController section;
    section.setWatchesMounts(false);
    section.setVolumeSource([] {
        return std::vector<VolumeInfo>{
            volume("Debian GNU/Linux", "/", 1000, 400, "ext4", false, false),
            volume("KINGSTON", "/media/ann/KINGSTON", 1000, 250, "vfat", true, true),
            volume("Archive", "/mnt/archive", 1000, 500, "ext4", false, true),
            volume("<b>Backup</b> & more", "/media/ann/<b>Backup</b>", 1000, 900, "btrfs", false, true),
        };
    });

    QWidget window;
    window.setWindowTitle(QStringLiteral("Drive cell demo"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    if (QWidget* view = section.view())
        layout->addWidget(view);
    window.resize(900, 400);
    window.show();
    return app.exec();
}
