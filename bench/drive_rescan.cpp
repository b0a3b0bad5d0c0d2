// How long one rescan of the drive list takes with a 1,000-line mount table:
// the background step (parse, filter, statvfs of every listed volume, names)
// and what the main thread does with its answer (rows, sort, table reload),
// plus the longest stall a 1 ms main-thread timer sees while the section
// rescans. The table's mount points are real folders, so statvfs answers
// from the file system they lie on; `df` over the same folders is the peer.
//
//   drive_rescan [lines] [runs]

#include "drives/TALVENDriveViewController.h"
#include "platform/MountTable.h"
#include "platform/VolumeList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// A desktop's table scaled up: three in five lines are volumes (block devices
// in /media, shares, tmpfs in the home folder), the rest the kernel's and
// the containers' own mounts that the list leaves out.
std::string makeTable(const std::string& folder, int lines, std::vector<std::string>& points)
{
    std::string table = "1 0 254:0 / / rw - ext4 /dev/vda rw\n";
    for (int i = 1; i < lines; ++i) {
        const std::string point = folder + "/v\\040" + std::to_string(i);
        const std::string real = folder + "/v " + std::to_string(i);
        const std::string id = std::to_string(100 + i) + " 1 8:" + std::to_string(i % 256) + " / ";
        switch (i % 5) {
        case 0: table += id + point + " rw - ext4 /dev/sd" + std::to_string(i) + " rw\n"; break;
        case 1: table += id + point + " rw - nfs4 server:/export/" + std::to_string(i) + " rw\n"; break;
        case 2: table += id + point + " rw - tmpfs tmpfs rw\n"; break;   // in the home folder
        case 3: table += id + "/sys/fs/cgroup/c" + std::to_string(i) + " rw - cgroup2 cgroup2 rw\n"; continue;
        default: table += id + "/var/lib/docker/overlay2/" + std::to_string(i) + "/merged rw - overlay overlay rw\n"; continue;
        }
        points.push_back(real);
    }
    return table;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 20;

    QTemporaryDir folder;
    std::vector<std::string> points;
    const std::string table = makeTable(folder.path().toStdString(), lines, points);
    for (const std::string& point : points)
        QDir().mkpath(QString::fromStdString(point));
    const std::string tablePath = folder.filePath("mountinfo").toStdString();
    std::ofstream(tablePath) << table;

    VolumeList::Options options = VolumeList::defaultOptions();
    options.mountInfoPath = tablePath;
    options.home = folder.path().toStdString();
    options.askUDisks2 = false;

    std::vector<double> parse, scan, rows, sort;
    std::vector<VolumeInfo> volumes;
    for (int run = 0; run < runs; ++run) {
        auto start = Clock::now();
        const auto entries = MountTable::parse(table);
        parse.push_back(millisSince(start));
        start = Clock::now();
        volumes = VolumeList::scan(options);
        scan.push_back(millisSince(start));
        start = Clock::now();
        auto built = TALVENDriveViewController::rowsForVolumes(volumes);
        rows.push_back(millisSince(start));
        start = Clock::now();
        TALVENDiskObject::sortRows(built, "SizeUsed", false);
        sort.push_back(millisSince(start));
    }

    // The real section, shown offscreen: the longest gap between 1 ms ticks
    // while it rescans and installs the rows.
    TALVENDriveViewController section;
    section.setWatchesMounts(false);
    section.setVolumeSource([options] { return VolumeList::scan(options); });
    QSignalSpy reloads(&section, &TALVENDriveViewController::drivesReloaded);
    QWidget* view = section.view();
    view->resize(900, 700);
    view->show();
    if (!QTest::qWaitFor([&] { return reloads.count() == 1; }, 30000))
        return 1;
    std::vector<double> stalls, rescans;
    for (int run = 0; run < runs; ++run) {
        double longest = 0;
        auto last = Clock::now();
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, millisSince(last));
            last = Clock::now();
        });
        ticker.start(1);
        const auto start = Clock::now();
        const int before = reloads.count();
        section.refreshClicked();
        if (!QTest::qWaitFor([&] { return reloads.count() > before; }, 30000))
            return 1;
        rescans.push_back(millisSince(start));
        QTest::qWait(5);
        ticker.stop();
        stalls.push_back(longest);
    }

    // The peer: df reads the mount table and statvfs of each folder given.
    QStringList dfArguments{QStringLiteral("-P")};
    for (const std::string& point : points)
        dfArguments << QString::fromStdString(point);
    std::vector<double> df;
    for (int run = 0; run < std::min(runs, 10); ++run) {
        const auto start = Clock::now();
        QProcess process;
        process.start(QStringLiteral("df"), dfArguments);
        process.waitForFinished(60000);
        df.push_back(millisSince(start));
    }

    std::printf("mount table: %d lines, %zu volumes listed, %d runs (medians)\n", lines, volumes.size(), runs);
    std::printf("background: parse %.3f ms, whole read (parse, filter, statvfs, names) %.3f ms\n", median(parse),
                median(scan));
    std::printf("main thread: rows %.3f ms, sort %.3f ms; longest stall during a section rescan %.3f ms\n",
                median(rows), median(sort), median(stalls));
    std::printf("section rescan, request to rows on screen: %.3f ms\n", median(rescans));
    std::printf("peer: df over the same %zu folders %.3f ms; ratio read/df %.2f\n", points.size(), median(df),
                median(df) > 0 ? median(scan) / median(df) : 0.0);
    return 0;
}
