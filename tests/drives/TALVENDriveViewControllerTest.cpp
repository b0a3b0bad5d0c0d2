// The drive list: rows from volumes, sorting with unreadable volumes last,
// bars, tooltips, names shown as plain text, eject buttons and accessible
// names, the old-system cells, and a background read that keeps the window
// responsive while a share hangs.

#include "drives/TALVENDriveViewController.h"

#include "controls/TALVENButton.h"
#include "drives/TALVENDriveCellView.h"
#include "platform/Launcher.h"
#include "platform/PlainText.h"
#include "platform/VolumeSizeReader.h"
#include "tests/drives/DrivesTestSupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <unistd.h>

namespace {

using namespace vantory::test;

// Registered before main so that the bus is switched before the first section is created,
// including those that get a fixed list of volumes.
[[maybe_unused]] ::testing::Environment* const kSystemBus =
    ::testing::AddGlobalTestEnvironment(new SystemBusEnvironment);

// Keeps the order of disksArray(), so comparing the result with a list checks the sorting as well
// as the contents.
std::vector<std::string> mountPoints(const TALVENDriveViewController& section)
{
    std::vector<std::string> points;
    for (const TALVENDriveObject& row : section.disksArray())
        points.push_back(row.diskFullPath());
    return points;
}

TEST(TALVENDriveViewController, sortsByFullnessWithUnreadableVolumesLastThenByName)
{
    // Used over total gives 0.5 for half, 1.0 for full and 0.1 for Alpha. The share and Zero have
    // a total of 0, so they have no fraction.
    auto volumes = std::make_shared<std::vector<VolumeInfo>>(std::vector<VolumeInfo>{
        volume("share", "/net/share", 0, 0, "nfs4", false, false, false),
        volume("half", "/media/half", 1000, 500),
        volume("Zero", "/media/zero", 0, 0),          // readable, but a total of 0
        volume("full", "/media/full", 1000, 0),
        volume("Alpha", "/media/alpha", 1000, 900),
    });
    LoadedSection loaded(volumes);
    ASSERT_TRUE(loaded.view);
    ASSERT_TRUE(loaded.waitForReloads(1));
    TALVENDriveViewController& section = *loaded.section;
    EXPECT_TRUE(section.sortBySizeFlag());
    // The title names what the next click will do, not the order in force: while sorted by size it
    // offers the name.
    EXPECT_EQ(section.sortButton()->title(), "Sort by name");
    const std::vector<std::string> bySize = mountPoints(section);
    ASSERT_EQ(bySize.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(bySize.begin(), bySize.begin() + 3),
              (std::vector<std::string>{"/media/full", "/media/half", "/media/alpha"}));
    // Both rows without a fraction come after every number, in either order.
    EXPECT_TRUE(std::isnan(section.disksArray()[3].sizeAsPercent().doubleValue()));
    // NaN compares false with every number, so a plain "greater than" cannot place these rows; the
    // sort has to treat them separately to keep them last.
    EXPECT_TRUE(std::isnan(section.disksArray()[4].sizeAsPercent().doubleValue()));

    section.sortClicked();
    EXPECT_FALSE(section.sortBySizeFlag());
    EXPECT_EQ(section.sortButton()->title(), "Sort by size");
    // The names are compared with regard to case, so capitals come first: Alpha, Zero, full, half,
    // share.
    EXPECT_EQ(mountPoints(section), (std::vector<std::string>{"/media/alpha", "/media/zero", "/media/full",
                                                              "/media/half", "/net/share"}));
    section.sortClicked();
    EXPECT_EQ(section.sortButton()->title(), "Sort by name");

    // The unreadable share shows zeros everywhere and no fill.
    const TALVENDriveObject& share = section.disksArray()[static_cast<std::size_t>(loaded.rowOf("/net/share"))];
    // After the second click the rows are back in size order, so the share is found by its mount
    // point and not by a fixed index.
    EXPECT_EQ(share.diskTotalAsString(), "0.00 KB");
    EXPECT_EQ(share.diskFreeAsString(), "0.00 KB");
    EXPECT_EQ(share.diskUsedAsString(), "0.00 KB");
    EXPECT_EQ(share.fileSystemTypeName(), "nfs4");
    EXPECT_EQ(share.diskType(), TALVENDriveObject::kDiskTypeAFP);
}

TEST(TALVENDriveViewController, barsTooltipsAndColoursFollowTheFractionAndThePreference)
{
    struct Case {
        const char* name;
        uint64_t total;
        uint64_t free;
        int32_t preference;
        TALVENDriveCellView::BarColor color;
        const char* tooltip;
    };
    // The colour follows the fraction and the tooltip the rounded percentage, so they can seem to
    // disagree: 7999 of 10000 used is 0.7999, shown as "80%" but still green, while 800 of 1000
    // shows the same text in yellow. With the preference at 0 even 95 % stays green.
    const Case cases[] = {
        {"5 % pads to two characters", 1000, 950, 1, TALVENDriveCellView::BarColor::Green, " 5%"},
        {"just under 80 %", 10000, 2001, 1, TALVENDriveCellView::BarColor::Green, "80%"},
        {"exactly 80 % is yellow", 1000, 200, 1, TALVENDriveCellView::BarColor::Yellow, "80%"},
        {"exactly 90 % is still yellow (the float lies below 0.9)", 1000, 100, 1,
         TALVENDriveCellView::BarColor::Yellow, "90%"},
        {"95 % is red", 1000, 50, 1, TALVENDriveCellView::BarColor::Red, "95%"},
        {"full is red", 1000, 0, 1, TALVENDriveCellView::BarColor::Red, "100%"},
        {"the preference off keeps it green", 1000, 50, 0, TALVENDriveCellView::BarColor::Green, "95%"},
        {"unreadable: no fraction", 0, 0, 1, TALVENDriveCellView::BarColor::Green, "Size unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto volumes = std::make_shared<std::vector<VolumeInfo>>(
            std::vector<VolumeInfo>{volume("Disk", "/media/disk", c.total, c.free)});
        TALVENDrivePreferences preferences;
        preferences.diskGraphColorPreference = [p = c.preference] { return p; };
        LoadedSection loaded(volumes, false, preferences);
        ASSERT_TRUE(loaded.waitForReloads(1));
        TALVENDriveCellView* cell = loaded.cellAt(0);
        ASSERT_TRUE(cell);
        // A second bar coloured through the same setters supplies the expected colour, so the test
        // holds no colour values of its own and survives a change of palette.
        TALVENProgressBar reference;
        switch (c.color) {
        case TALVENDriveCellView::BarColor::Green: reference.setColorsGreen(); break;
        case TALVENDriveCellView::BarColor::Yellow: reference.setColorsYellow(); break;
        case TALVENDriveCellView::BarColor::Red: reference.setColorsRed(); break;
        }
        EXPECT_EQ(cell->driveGraph()->fColor(), reference.fColor());
        EXPECT_EQ(cell->driveGraph()->toolTip(), c.tooltip);
        // The division is done in double and only then narrowed to float. The comparison below is
        // exact, so another order of rounding could make it fail in the last bit.
        const float expected = c.total ? float(double(c.total - c.free) / double(c.total)) : NAN;
        // NaN is not equal to itself, so the unreadable case needs isnan instead of a comparison.
        if (c.total)
            EXPECT_EQ(cell->driveGraph()->barPercent(), expected);
        else
            EXPECT_TRUE(std::isnan(cell->driveGraph()->barPercent()));
    }
}

// df and GNOME Disks: Used is total - f_bfree, the fill used / (used +
// f_bavail), Free f_bavail; blocks kept for root count as neither.
TEST(TALVENDriveViewController, usedAndFillLeaveTheBlocksKeptForRootOut)
{
    // The block counts are inputs in units of frsize; the strings are what the row shows, in
    // decimal units where 1 KB is 1000 bytes.
    struct Case {
        const char* name;
        uint64_t blocks, bfree, bavail, frsize;
        const char* total;
        const char* used;
        const char* free;
        double fraction;
        int dfPercent;  // df's Use%, which rounds up
    };
    // In the first case 56037 - 56023 = 14 blocks of 1024 bytes are used, 14336 bytes or "14.34
    // KB". The fill is 14 / (14 + 51437), about 0.03 %, which df rounds up to 1. In the second,
    // 450000 / 950000 is 47.4 %, so df says 48.
    const Case cases[] = {
        // A new 64 MB ext4 image, 5 % kept for root: was "8%" full.
        {"empty ext4 with 5 % kept", 56037, 56023, 51437, 1024, "57.38 MB", "14.34 KB", "52.67 MB",
         14.0 / (14.0 + 51437.0), 1},
        {"half used ext4", 1000000, 550000, 500000, 4096, "4.10 GB", "1.84 GB", "2.05 GB",
         450000.0 / 950000.0, 48},
        {"nothing kept (vfat, tmpfs)", 1000, 250, 250, 4096, "4.10 MB", "3.07 MB", "1.02 MB", 0.75, 75},
        {"full for the user, root's blocks left", 1000, 50, 0, 4096, "4.10 MB", "3.89 MB", "0.00 KB", 1.0, 100},
        // More available than free: used is still total - f_bfree.
        {"an odd share offering more than free", 1000, 100, 200, 1000, "1.00 MB", "900.00 KB", "200.00 KB",
         900.0 / 1100.0, 82},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last case has bavail above bfree, so bfree - bavail would be -100, which an unsigned
        // number cannot hold; the conversion must cope with that and still give 900 used blocks.
        const VolumeSize size = VolumeSizeReader::fromStatvfs(c.blocks, c.bfree, c.bavail, c.frsize);
        VolumeInfo info = volume("Disk", "/media/disk", size.total, size.free);
        // The reserved part has to be handed on separately. From total and free alone, the first
        // case would count 56037 - 51437 = 4600 blocks as used, about 8 % of a file system that is
        // nearly empty.
        info.reserved = size.reserved;
        const std::vector<TALVENDriveObject> rows = TALVENDriveViewController::rowsForVolumes({info});
        ASSERT_EQ(rows.size(), 1u);
        const TALVENDriveObject& row = rows[0];
        EXPECT_EQ(row.diskTotalAsString(), c.total);
        EXPECT_EQ(row.diskUsedAsString(), c.used);
        EXPECT_EQ(row.diskFreeAsString(), c.free);
        EXPECT_DOUBLE_EQ(row.diskUsed().doubleValue(), double(c.blocks - c.bfree) * double(c.frsize));
        EXPECT_DOUBLE_EQ(row.sizeAsPercent().doubleValue(), c.fraction);
        // Rounding up is part of the comparison: any use above zero shows as at least 1 %, as in
        // df.
        EXPECT_EQ(static_cast<int>(std::ceil(row.sizeAsPercent().doubleValue() * 100.0)), c.dfPercent);
    }
}

// The same on real file systems, beside what df says of them: a loop ext4
// image with 5 % kept for root and a tmpfs. Mounting needs root.
TEST(TALVENDriveViewController, usedFreeAndFillAgreeWithDfOnRealFileSystems)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a loop image or a tmpfs needs root";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // False covers a program that could not be started, one still running after 60 seconds, a
    // crash and a non-zero exit code. The output is stored before the exit code is looked at, so
    // it may be filled even when the result is false.
    auto run = [](const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
            return false;
        if (output)
            *output = process.readAllStandardOutput();
        return process.exitCode() == 0;
    };
    const QString image = folder.filePath(QStringLiteral("stick.img"));
    struct Mount {
        const char* name;
        QString point;
        QStringList mountArguments;
    };
    std::vector<Mount> mounts;
    {
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Growing the empty file sets its length to 67108864 bytes without writing data, so the
        // image takes little real space until it is formatted.
        ASSERT_TRUE(file.resize(64 * 1024 * 1024));
    }
    // The -F option is needed because the target is a plain file and not a block device, and -m 5
    // keeps 5 % for root. If the tool is missing or fails, the ext4 case is left out and tmpfs is
    // still compared.
    if (run(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-m"),
                                          QStringLiteral("5"), image}))
        mounts.push_back({"ext4 with 5 % kept", folder.filePath(QStringLiteral("ext4")),
                          {QStringLiteral("-o"), QStringLiteral("loop"), image}});
    mounts.push_back({"tmpfs", folder.filePath(QStringLiteral("tmpfs")),
                      {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=8m"),
                       QStringLiteral("tmpfs")}});
    int compared = 0;
    QStringList refused;
    for (const Mount& m : mounts) {
        SCOPED_TRACE(m.name);
        ASSERT_TRUE(QDir().mkpath(m.point));
        // Root inside a container may still be refused a mount, so this is noted and passed over
        // instead of failing the test.
        if (!run(QStringLiteral("mount"), m.mountArguments + QStringList{m.point})) {
            refused << QString::fromLatin1(m.name);
            continue;
        }
        {
            // Something in it, flushed, so that used is not zero and stands
            // still between df's reading and ours.
            QFile data(m.point + QStringLiteral("/data"));
            if (data.open(QIODevice::WriteOnly)) {
                data.write(QByteArray(1000 * 1000, 'x'));
                data.flush();
                ::fsync(data.handle());
            }
        }
        // The data file was closed at the end of the block above; left open, it would make the
        // umount below fail as busy.
        QByteArray df;
        // With -B1 df prints plain bytes, so the figures can be compared exactly and not after
        // rounding to larger blocks.
        const bool dfRan = run(QStringLiteral("df"), {QStringLiteral("-B1"), QStringLiteral("--output=size,used,avail,pcent"),
                                                      m.point}, &df);
        const VolumeSize size = VolumeSizeReader::statvfsOf(m.point.toStdString());
        // Unmounted before any of the results are checked: a failing ASSERT returns at once and
        // would otherwise leave the file system mounted inside the temporary folder.
        run(QStringLiteral("umount"), {m.point});
        ASSERT_TRUE(dfRan);
        ASSERT_EQ(size.state, VolumeSize::State::Read);
        // "   1B-blocks  Used Available Use%" then the figures.
        const QList<QByteArray> lines = df.trimmed().split('\n');
        ASSERT_EQ(lines.size(), 2) << df.toStdString();
        // df pads its columns with runs of spaces; simplified() reduces each run to one, so the
        // split gives exactly size, used, available and percentage.
        const QList<QByteArray> figures = lines[1].simplified().split(' ');
        ASSERT_EQ(figures.size(), 4) << df.toStdString();
        VolumeInfo info = volume("Disk", m.point.toStdString(), size.total, size.free);
        info.reserved = size.reserved;
        const TALVENDriveObject row = TALVENDriveViewController::rowsForVolumes({info}).at(0);
        // The row keeps its numbers as doubles, which hold whole numbers exactly up to 2^53, so
        // converting back loses nothing at these sizes.
        EXPECT_EQ(static_cast<uint64_t>(row.diskTotal().doubleValue()), figures[0].toULongLong());
        EXPECT_EQ(static_cast<uint64_t>(row.diskUsed().doubleValue()), figures[1].toULongLong());
        EXPECT_EQ(static_cast<uint64_t>(row.diskFree().doubleValue()), figures[2].toULongLong());
        const double fraction = row.sizeAsPercent().doubleValue();
        // chopped(1) removes the percent sign before the conversion; with it, toInt() would fail
        // and return 0.
        EXPECT_EQ(static_cast<int>(std::ceil(fraction * 100.0)), figures[3].chopped(1).toInt()) << fraction;
        ++compared;
    }
    // One file system compared is enough to pass; the test is skipped only when none could be
    // mounted.
    if (compared == 0)
        GTEST_SKIP() << "the machine refused every mount: " << refused.join(QStringLiteral(", ")).toStdString();
}

TEST(TALVENDriveViewController, cellsShowNamesAsPlainTextAndNameTheirEjectButtons)
{
    // The four rows cover a removable volume, one that can only be unmounted, the root, which
    // offers neither, and a name with a line feed and an invalid byte. Each has a total of 1000,
    // so a free size of 250 means 75 % full.
    auto volumes = std::make_shared<std::vector<VolumeInfo>>(std::vector<VolumeInfo>{
        volume("<b>Stick</b> & co", "/media/ann/<b>Stick</b>", 1000, 250, "vfat", true, true),
        volume("Backup", "/mnt/backup", 1000, 500, "ext4", false, true),
        volume("Debian GNU/Linux", "/", 1000, 400),
        volume("line\nfeed \xff", "/media/line\nfeed", 1000, 600, "fuse.sshfs", false, true),
    });
    LoadedSection loaded(volumes);
    ASSERT_TRUE(loaded.waitForReloads(1));
    struct Expect {
        const char* mountPoint;
        QString name;
        bool ejectShown;
        QString verb;
        QString iconTip;
        QString accessible;
    };
    // The expected name comes from the same helper the application uses, so the mark for a line
    // feed is not spelled out here.
    const QString lineFeedName = PlainText::singleLine(QStringLiteral("line\nfeed \uFFFD"));
    const Expect expected[] = {
        {"/media/ann/<b>Stick</b>", "<b>Stick</b> & co", true, "Eject", "vfat",
         "<b>Stick</b> & co, Free 0.25 KB, Used 0.75 KB, Total 1.00 KB, 75% full"},
        {"/mnt/backup", "Backup", true, "Unmount", "ext4", "Backup, Free 0.50 KB, Used 0.50 KB, Total 1.00 KB, 50% full"},
        {"/", "Debian GNU/Linux", false, "Unmount", "ext4",
         "Debian GNU/Linux, Free 0.40 KB, Used 0.60 KB, Total 1.00 KB, 60% full"},
        // The line feed gets the mark every name in the application gets;
        // the byte that is not UTF-8 is U+FFFD.
        {"/media/line\nfeed", lineFeedName, true, "Unmount", "fuse.sshfs",
         lineFeedName + ", Free 0.60 KB, Used 0.40 KB, Total 1.00 KB, 40% full"},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.mountPoint);
        const int row = loaded.rowOf(e.mountPoint);
        ASSERT_GE(row, 0);
        TALVENDriveCellView* cell = loaded.cellAt(row);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->mountPoint(), e.mountPoint);
        EXPECT_EQ(cell->driveName()->text(), e.name);
        EXPECT_EQ(cell->driveName()->textFormat(), Qt::PlainText);
        // isVisibleTo(cell) asks whether the button would show once the cell does, so the answer
        // does not depend on the row being scrolled into view.
        EXPECT_EQ(cell->ejectButton()->isVisibleTo(cell), e.ejectShown);
        EXPECT_EQ(cell->ejectLabel()->isVisibleTo(cell), e.ejectShown);
        if (e.ejectShown) {
            EXPECT_EQ(cell->ejectLabel()->text(), e.verb);
            EXPECT_EQ(cell->ejectButton()->accessibleName(), e.verb + " " + e.name);
            // Tooltips have no plain text setting like the label's: Qt guesses their format from
            // the content, so markup in a name has to be escaped.
            EXPECT_FALSE(cell->ejectButton()->toolTip().contains("<b>")) << "a label's markup must be escaped";
        } else {
            EXPECT_EQ(cell->ejectButton()->accessibleName(), QString()) << "a hidden button names no action";
            EXPECT_EQ(cell->ejectButton()->toolTip(), QString());
        }
        EXPECT_TRUE(cell->driveImage()->toolTip().contains(e.iconTip));
        EXPECT_FALSE(cell->driveImage()->pixmap().isNull());
        EXPECT_EQ(cell->accessibleName(), e.accessible);
        // The cell's accessible name ends with the bar's own, for example ", 75% full", so the two
        // must be built from the same wording.
        EXPECT_TRUE(e.accessible.endsWith(", " + cell->driveGraph()->accessibleName())) << "the bar says the fill";
        EXPECT_FALSE(cell->driveName()->toolTip().contains("<b>"));
        // The mount point as written, a line feed as a new line, and the
        // same wrapper (with its break chances) as every other tooltip.
        EXPECT_EQ(cell->driveName()->toolTip(), PlainText::toolTip(QString::fromUtf8(e.mountPoint)));
    }
}

TEST(TALVENDriveViewController, theOldSystemLoadsEachCellFromItsFileAndMarksTheButtons)
{
    auto volumes = std::make_shared<std::vector<VolumeInfo>>(
        std::vector<VolumeInfo>{volume("A", "/media/a", 1000, 10), volume("B", "/media/b", 1000, 20)});
    TALVENDrivePreferences preferences;
    // Switches the section to its old-system way of making cells; the checks below show that these
    // are filled and connected like the others.
    preferences.run10p7Mode = [] { return true; };
    LoadedSection loaded(volumes, false, preferences);
    ASSERT_TRUE(loaded.waitForReloads(1));
    // A is 99 % full and B 98 %, so B stands in the second row of the default order by size.
    TALVENDriveCellView* cell = loaded.cellAt(1);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->driveName()) << "the cell came from its file, outlets and all";
    EXPECT_EQ(cell->driveName()->text(), "B");
    EXPECT_EQ(cell->identifier(), TALVENDriveViewController::kCellIdentifier);
}

TEST(TALVENDriveViewController, theDiskUtilityButtonLaunchesTheMappedApplication)
{
    QStringList started;
    Launcher::setProgramStarter([&](const QString& program, const QStringList&) {
        started << program;
        return true;
    });
    // An empty list still has to end in a reload signal, which the wait below relies on.
    auto volumes = std::make_shared<std::vector<VolumeInfo>>();
    LoadedSection loaded(volumes);
    ASSERT_TRUE(loaded.waitForReloads(1));
    QTest::mouseClick(loaded.section->launchButton(), Qt::LeftButton);
    Launcher::setProgramStarter(nullptr);
    EXPECT_EQ(started.size(), 1);
}

TEST(TALVENDriveViewController, aHungShareDoesNotFreezeTheWindowAndIsListedUnreadable)
{
    // statvfs of "/net/hung" blocks until the test lets it go.
    auto gate = std::make_shared<std::atomic<bool>>(false);
    // Replaces the real size query for the whole process, so it has to be taken back at the end.
    // The other two mount points answer at once with 500 of 1000 bytes free.
    VolumeSizeReader::setQuery([gate](const std::string& point) {
        while (point == "/net/hung" && !gate->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return VolumeSize{VolumeSize::State::Read, 1000, 500};
    });
    const std::vector<MountEntry> table = MountTable::parse("28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                                                            "90 28 0:50 / /net/hung rw - nfs4 host:/x rw\n"
                                                            "91 28 8:1 / /media/ok rw - ext4 /dev/sdb1 rw\n");
    VolumeList::Options options;
    // After 300 ms without an answer the share is listed without a size. The first reload
    // therefore arrives although the gate is still closed.
    options.sizeDeadline = std::chrono::milliseconds(300);
    options.askUDisks2 = false;
    auto section = std::make_unique<TALVENDriveViewController>();
    section->setWatchesMounts(false);
    section->setVolumeSource([table, options] { return VolumeList::build(table, UDisks2Snapshot(), options); });
    // Created before view() is asked for, because that call starts the first read and its signal
    // must not be missed.
    QSignalSpy reloads(section.get(), &TALVENDriveViewController::drivesReloaded);
    ASSERT_TRUE(section->view());

    // The main loop keeps turning while the background step waits.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // In the 300 ms until the deadline a free main loop has time for about 30 ticks. Asking for 10
    // leaves room for a slow machine, while a blocked loop would give hardly any.
    ticker.start(10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloads.count() == 1; }, kWaitMs));
    EXPECT_GE(ticks, 10) << "the main thread was blocked while the share hung";
    const int hung = [&] {
        for (std::size_t i = 0; i < section->disksArray().size(); ++i)
            if (section->disksArray()[i].diskFullPath() == "/net/hung")
                return static_cast<int>(i);
        return -1;
    }();
    ASSERT_EQ(section->disksArray().size(), 3u);
    // The other two are both half full, so their order between themselves is left open; only the
    // share's place at the end is certain.
    ASSERT_EQ(hung, 2) << "the unreadable share sorts last";
    EXPECT_EQ(section->disksArray()[2].diskTotalAsString(), "0.00 KB");

    // A refresh while the first query is stuck does not ask it again, and
    // does not wait for it either.
    section->refreshClicked();
    // The limit is much shorter than kWaitMs, so a refresh that waited for the stuck query would
    // fail here, as the gate opens only afterwards. A count of 1 below shows that the share was
    // not asked a second time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloads.count() == 2; }, 1000));
    EXPECT_EQ(VolumeSizeReader::stuckCount(), 1);
    gate->store(true);
    // The stuck thread must have left the query before the query is replaced below. It looks at
    // the gate every 5 ms, so it ends soon after the release.
    ASSERT_TRUE(QTest::qWaitFor([] { return VolumeSizeReader::stuckCount() == 0; }, kWaitMs));
    VolumeSizeReader::setQuery(nullptr);
}

TEST(TALVENDriveViewController, requestsDuringARunAreServedByOneMoreRead)
{
    // An atomic, because the source runs on a background thread while the test reads the count on
    // the main one.
    auto reads = std::make_shared<std::atomic<int>>(0);
    auto section = std::make_unique<TALVENDriveViewController>();
    section->setWatchesMounts(false);
    // The pause of 100 ms makes the first read outlast the five clicks below, so all of them
    // arrive while it is still running.
    section->setVolumeSource([reads] {
        ++*reads;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return std::vector<VolumeInfo>{volume("A", "/media/a", 1000, 10)};
    });
    QSignalSpy reloads(section.get(), &TALVENDriveViewController::drivesReloaded);
    ASSERT_TRUE(section->view());
    for (int i = 0; i < 5; ++i)
        section->refreshClicked();
    // The first reload comes from view(), the second serves all five clicks together. One read per
    // click would give six.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloads.count() == 2; }, kWaitMs));
    // Gives further reads, at 100 ms each, time to show up; without the pause a third one would go
    // unnoticed.
    QTest::qWait(300);
    EXPECT_EQ(reloads.count(), 2);
    // The reads are counted apart from the signals, so a needless read whose result was dropped
    // without a signal would still be caught.
    EXPECT_EQ(reads->load(), 2);
}

} // namespace
