// The drives section in a window of its own, for screenshots: this
// machine's volumes, or with --fixtures the volumes a test machine lacks (a
// stick, a share, a disk 95 % full, an unreadable share, a label with markup).
//
//   vantory-drive-shots [--fixtures] [--sort-by-name] [--quit-after MS]

#include "drives/TALVENDriveViewController.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Sizes come in units of 10^9 bytes, so 250.79 becomes 250,790,000,000. `readable` sits last with
// a default, so only the unreadable share has to spell it out.
VolumeInfo volume(const char* name, const char* mountPoint, double totalGB, double freeGB, const char* type,
                  bool removable, bool unmountable, bool readable = true)
{
    VolumeInfo v;
    v.name = name;
    v.mountPoint = mountPoint;
    v.fileSystemType = type;
    v.total = static_cast<uint64_t>(totalGB * 1e9);
    v.free = static_cast<uint64_t>(freeGB * 1e9);
    v.removable = removable;
    v.unmountable = unmountable;
    v.readable = readable;
    return v;
}

std::vector<VolumeInfo> fixtures()
{
    // The fill levels are spread out: KINGSTON is about 30 % full, Photos 2024 83 %, Backup 88 %
    // and Archive 95 %. The share "office" has a total of 0 and is marked unreadable.
    return {
        volume("Debian GNU/Linux", "/", 250.79, 101.2, "ext4", false, false),
        volume("KINGSTON", "/run/media/ann/KINGSTON", 31.9, 22.4, "vfat", true, true),
        volume("projects", "/home/ann/projects", 2000, 800, "fuse.sshfs", false, true),
        volume("Archive", "/mnt/archive", 4000, 200, "ext4", false, true),
        volume("Photos 2024", "/media/ann/Photos 2024", 1000, 170, "exfat", true, true),
        volume("office", "/net/office", 0, 0, "cifs", false, false, false),
        volume("<b>Backup</b> & more", "/media/ann/<b>Backup</b>", 500, 60, "btrfs", false, true),
    };
}

} // namespace

int main(int argc, char** argv)
{
    // Has to exist before the first widget is created.
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({"fixtures", "Show fixture volumes instead of this machine's."});
    parser.addOption({"sort-by-name", "Sort by name."});
    parser.addOption({"quit-after", "Quit after this many milliseconds.", "ms"});
    // An unknown option ends the program here with a message, before a window appears.
    parser.process(app);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Drives"));
    window.resize(980, 640);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Declared after the window, so it is destroyed first, while the window that now holds its
    // view still exists.
    TALVENDriveViewController section;
    // The source is put in place before view() is called, so the fixtures are there for the
    // section's first read.
    if (parser.isSet("fixtures"))
        section.setVolumeSource([] { return fixtures(); });
    if (QWidget* view = section.view())
        layout->addWidget(view);
    // sortClicked() toggles the order. The flag is therefore checked on every reload: without it,
    // the second reload would switch the list back to sorting by size.
    if (parser.isSet("sort-by-name"))
        QObject::connect(&section, &TALVENDriveViewController::drivesReloaded, &section, [&section] {
            if (section.sortBySizeFlag())
                section.sortClicked();
        });
    window.show();
    // A value that is not a number becomes 0, which quits as soon as the event loop runs.
    if (parser.isSet("quit-after"))
        QTimer::singleShot(parser.value("quit-after").toInt(), &app, &QApplication::quit);
    return app.exec();
}
