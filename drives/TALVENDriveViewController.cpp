// The drives section's list: read on a background step, installed, sorted and
// shown on the main thread.

#include "drives/TALVENDriveViewController.h"

#include "controls/TALVENButton.h"
#include "drives/DrivesRegistration.h"
#include "drives/TALVENDriveCellView.h"
#include "platform/Launcher.h"
#include "platform/MountWatcher.h"
#include "platform/PlainText.h"
#include "platform/TableView.h"
#include "platform/Threads.h"
#include "platform/VolumeRules.h"

#include <QScrollArea>

#include <algorithm>

// Keeps the drive table in step with the mounted volumes and answers the table's questions about
// its rows. A mount change, a Refresh click or the first load calls runScanDrives(), whose result
// reaches install(); that builds disksArray_, and sortTable() orders it and reloads the table,
// which then asks viewForTableColumn() for cells. The rows and the two scan flags are touched on
// the main thread alone, so they need no lock. Preferences, volume source and the watch setting
// must be in place before awakeFromNib(), which starts the first read.
TALVENDriveViewController::TALVENDriveViewController(QObject* parent)
    : ViewController(QStringLiteral("TALVENDriveViewController"), parent)
{
    registerDriveClasses();
}

TALVENDriveViewController::~TALVENDriveViewController() = default;

void TALVENDriveViewController::awakeFromNib()
{
    // Loading a cell file with this controller as owner comes back here.
    if (!firstRunFlag_)
        return;
    // Cleared before any other work, so a cell file loaded further on finds it false and cannot
    // start the set-up again.
    firstRunFlag_ = false;

    sortBySizeFlag_ = true;
    if (sortButton_)
        sortButton_->setTitle(QStringLiteral("Sort by name"));
    const bool oldSystem = preferences_.oldSystem();
    if (oldSystem) {
        for (TALVENButton* button : {refreshButton_.data(), sortButton_.data(), launchButton_.data()}) {
            if (button)
                button->set10p7Mode();
        }
    }
    if (tableView_) {
        // On an old system nothing is registered, and viewForTableColumn() loads the cell file
        // itself.
        if (!oldSystem)
            tableView_->registerNib(kCellNib, kCellIdentifier);
        tableView_->setRowHeight(64);
        tableView_->setDataSource(this);
        tableView_->setDelegate(this);
    }
    // Saved before updateLaunchButton() can replace it with the text about the missing tool; it is
    // put back once the tool is there.
    if (launchButton_)
        launchToolTip_ = launchButton_->toolTip();
    updateLaunchButton();
    if (watchesMounts_) {
        watcher_ = new MountWatcher(this);
        connect(watcher_, &MountWatcher::mountsChanged, this, &TALVENDriveViewController::discMounted);
    }
    runScanDrives();
}

void TALVENDriveViewController::discMounted()
{
    runScanDrives();
}

void TALVENDriveViewController::runScanDrives()
{
    // However many requests come during a read, they leave one mark: three mount events mean one
    // further read, started by install().
    if (scanRunning_) {
        scanPending_ = true;
        return;
    }
    scanRunning_ = true;
    scanPending_ = false;
    VolumeSource source = volumeSource_;
    if (!source) {
        // Read here, on the main thread: the environment is not for threads.
        const VolumeList::Options options = VolumeList::defaultOptions();
        source = [options] { return VolumeList::scan(options); };
    }
    // The controller may be destroyed while the read runs. The background step works on its own
    // copy of the source and only passes this pointer along; it is tested on the main thread.
    QPointer<TALVENDriveViewController> self = this;
    runInBackground([self, source = std::move(source)] {
        std::vector<VolumeInfo> volumes = source();
        runOnMainThread([self, volumes = std::move(volumes)]() mutable {
            if (self)
                self->install(std::move(volumes));
        });
    });
}

std::vector<TALVENDriveObject> TALVENDriveViewController::rowsForVolumes(const std::vector<VolumeInfo>& volumes)
{
    std::vector<TALVENDriveObject> rows;
    rows.reserve(volumes.size());
    for (const VolumeInfo& volume : volumes) {
        // An unreadable volume is listed with 0 bytes everywhere, so its
        // fraction is not a number: no fill, and it sorts after the others.
        const uint64_t total = volume.readable ? volume.total : 0;
        const uint64_t free = volume.readable ? volume.free : 0;
        // For a readable volume with total 100, free 90 and reserved 5, used is 5 and the fraction
        // 5 / (5 + 90), about 0.05. Working in doubles lets the difference go below zero, where
        // unsigned numbers would wrap, and the maximum then makes it 0.
        const int64_t reserved = volume.readable ? volume.reserved : 0;
        // Used is total - f_bfree as df counts it: neither what is available
        // nor what is kept for root (an empty ext4 stick keeps 5 % for root
        // and is not 5 % full).
        const double used = std::max(0.0, static_cast<double>(total) - static_cast<double>(free)
                                              - static_cast<double>(reserved));
        TALVENDriveObject row(volume.name, volume.mountPoint, VNTNumber::fromUnsigned(total),
                              VNTNumber::fromUnsigned(free), VNTNumber::fromDouble(used),
                              volume.removable, volume.unmountable,
                              VolumeRules::modelTypeNameForFileSystem(volume.fileSystemType));
        // The constructor keeps just a number for the kind; the cell needs the full name for its
        // icon and tooltip.
        row.setFileSystemTypeName(volume.fileSystemType);
        rows.push_back(std::move(row));
    }
    return rows;
}

void TALVENDriveViewController::install(std::vector<VolumeInfo> volumes)
{
    // Must be cleared before the pending check below, or runScanDrives() would merely set the mark
    // again and no read would start.
    scanRunning_ = false;
    disksArray_ = rowsForVolumes(volumes);
    ++scansInstalled_;
    updateLaunchButton();
    sortTable();
    emit drivesReloaded();
    if (scanPending_)
        runScanDrives();
}

void TALVENDriveViewController::refreshTable()
{
    if (tableView_)
        tableView_->reloadData();
}

void TALVENDriveViewController::sortTable()
{
    // "SizeUsed" gives the used fraction, not bytes: 9 of 10 GB counts as 0.9 and 50 of 100 GB as
    // 0.5.
    if (sortBySizeFlag_)
        TALVENDiskObject::sortRows(disksArray_, "SizeUsed", false);
    else
        TALVENDiskObject::sortRows(disksArray_, "Disk", true);
    if (tableView_) {
        tableView_->reloadData();
        tableView_->scrollToTop();
    }
}

void TALVENDriveViewController::refreshClicked()
{
    runScanDrives();
}

void TALVENDriveViewController::updateLaunchButton()
{
    if (!launchButton_)
        return;
    const Launcher::Availability tool = preferences_.diskUtilityAvailability();
    launchButton_->setEnabled(tool.installed);
    launchButton_->setToolTip(tool.installed ? launchToolTip_ : PlainText::toolTip(tool.missing));
    launchButton_->setAccessibleDescription(tool.installed ? QString() : tool.missing);
}

void TALVENDriveViewController::launchClicked()
{
    Launcher::launchApplication(QStringLiteral("Disk Utility.app"));
}

void TALVENDriveViewController::sortClicked()
{
    sortBySizeFlag_ = !sortBySizeFlag_;
    // The title names the order the next click brings, not the present one.
    if (sortButton_)
        sortButton_->setTitle(sortBySizeFlag_ ? QStringLiteral("Sort by name") : QStringLiteral("Sort by size"));
    sortTable();
}

int TALVENDriveViewController::numberOfRowsInTableView(TableView*)
{
    return static_cast<int>(disksArray_.size());
}

QWidget* TALVENDriveViewController::viewForTableColumn(TableView* table, int, int row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= disksArray_.size())
        return nullptr;
    // The cast gives null when the table has no cell to offer or one of another class; a cell is
    // then made here.
    auto* cell = qobject_cast<TALVENDriveCellView*>(table->makeViewWithIdentifier(kCellIdentifier, this));
    if (!cell) {
        cell = preferences_.oldSystem() ? TALVENDriveCellView::tableCellViewWithNibNamed(kCellNib, this)
                                        : new TALVENDriveCellView;
        // If the cell file fails to load, a bare cell stands in: it has no labels, but fill()
        // still gives it an accessible name.
        if (!cell)
            cell = new TALVENDriveCellView;
        cell->setIdentifier(kCellIdentifier);
    }
    cell->fill(disksArray_[static_cast<std::size_t>(row)], preferences_.graphColor());
    return cell;
}

QString TALVENDriveViewController::typeSelectStringForRow(TableView*, int row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= disksArray_.size())
        return QString();
    // The same text the cell shows as its name, so typing matches what the user sees.
    return TALVENDriveCellView::displayName(disksArray_[static_cast<std::size_t>(row)].diskName());
}
