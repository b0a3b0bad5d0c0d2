// The drives section: the table of mounted volumes with their sizes and fill,
// sorted by fullness or by name, rebuilt when the mount table changes and on
// Refresh. The volumes are read on a background step (the disk service and
// statvfs can be slow, a share that is gone can hang), and the rows are
// installed on the main thread. Main thread only, apart from that step.
#pragma once

#include "controls/TALVENButton.h"
#include "drives/TALVENDriveObject.h"
#include "drives/TALVENDrivePreferences.h"
#include "platform/TableView.h"
#include "platform/TableViewDataSource.h"
#include "platform/TableViewDelegate.h"
#include "platform/ViewController.h"
#include "platform/VolumeList.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class MountWatcher;

class TALVENDriveViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
    Q_OBJECT
    Q_PROPERTY(QWidget* scrollView MEMBER scrollView_)
    Q_PROPERTY(TableView* tableView MEMBER tableView_)
    Q_PROPERTY(TALVENButton* sortButton MEMBER sortButton_)
    Q_PROPERTY(TALVENButton* refreshButton MEMBER refreshButton_)
    Q_PROPERTY(TALVENButton* launchButton MEMBER launchButton_)

public:
    static inline const QString kCellNib = QStringLiteral("TALVENDriveCell");
    static inline const QString kCellIdentifier = QStringLiteral("TALVENDriveCell");

    explicit TALVENDriveViewController(QObject* parent = nullptr);
    ~TALVENDriveViewController() override;

    // What the section reads of the settings; install before the view loads.
    void setPreferences(TALVENDrivePreferences preferences) { preferences_ = std::move(preferences); }
    const TALVENDrivePreferences& preferences() const { return preferences_; }

    // Where the volumes come from: VolumeList::scan with this process's
    // options by default. Runs on the background step. For tests and
    // screenshots of volumes this machine lacks.
    using VolumeSource = std::function<std::vector<VolumeInfo>()>;
    void setVolumeSource(VolumeSource source) { volumeSource_ = std::move(source); }
    // Whether mount-table changes rescan; on by default. Set before the view
    // loads.
    void setWatchesMounts(bool watches) { watchesMounts_ = watches; }

    void awakeFromNib() override;

    // Reads the volumes again on the background step; a request made while
    // one runs is served once it ends, by one more read.
    void runScanDrives();
    // Reloads the table without reading again (the colour preference changed).
    void refreshTable();
    // Sorts, reloads and scrolls to the top.
    void sortTable();
    // A mount or an unmount happened.
    void discMounted();

    // The rows of the volumes read, in display order.
    static std::vector<TALVENDriveObject> rowsForVolumes(const std::vector<VolumeInfo>& volumes);

    bool sortBySizeFlag() const { return sortBySizeFlag_; }
    const std::vector<TALVENDriveObject>& disksArray() const { return disksArray_; }
    bool isScanRunning() const { return scanRunning_; }
    // How many reads have been installed.
    int scansInstalled() const { return scansInstalled_; }

    QWidget* scrollView() const { return scrollView_; }
    TableView* tableView() const { return tableView_; }
    TALVENButton* sortButton() const { return sortButton_; }
    TALVENButton* refreshButton() const { return refreshButton_; }
    TALVENButton* launchButton() const { return launchButton_; }

    int numberOfRowsInTableView(TableView* table) override;
    QWidget* viewForTableColumn(TableView* table, int column, int row) override;
    QString typeSelectStringForRow(TableView* table, int row) override;

public slots:
    void sortClicked();
    void refreshClicked();
    void launchClicked();

signals:
    // New rows are in the table.
    void drivesReloaded();

private:
    void install(std::vector<VolumeInfo> volumes);
    // The Disk Utility button: disabled, saying what to install, when no
    // disk utility is installed.
    void updateLaunchButton();

    bool firstRunFlag_ = true;
    bool sortBySizeFlag_ = true;
    bool watchesMounts_ = true;
    bool scanRunning_ = false;
    bool scanPending_ = false;
    int scansInstalled_ = 0;
    QPointer<QWidget> scrollView_;
    QPointer<TableView> tableView_;
    QPointer<TALVENButton> sortButton_;
    QPointer<TALVENButton> refreshButton_;
    QPointer<TALVENButton> launchButton_;
    std::vector<TALVENDriveObject> disksArray_;
    TALVENDrivePreferences preferences_;
    VolumeSource volumeSource_;
    MountWatcher* watcher_ = nullptr;
    QString launchToolTip_;
};
