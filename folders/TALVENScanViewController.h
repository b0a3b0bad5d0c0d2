// The folder-scan section: asks for a folder, has a TALVENScanRecorder scan
// it and record it in the scan history on a background thread, and shows the
// result one folder level at a time, largest first or by name, with drilling
// and previews.
// Main thread only, apart from isScanRunningNow(), which any thread may read.
#pragma once

#include "controls/TALVENButton.h"
#include "folders/TALVENFolderObject.h"
#include "folders/TALVENScanRecorder.h"
#include "folders/TALVENScanRows.h"
#include "folders/TALVENViewController.h"
#include "platform/TableView.h"
#include "platform/TableViewDataSource.h"
#include "scan/VNTFileContainer.h"
#include "scan/VNTScanProgress.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QString>
#include <QUrl>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTimer;
class TALVENHistoryItem;
class TALVENHistoryStore;

class TALVENScanViewController : public TALVENViewController, public TableViewDataSource {
    Q_OBJECT
    Q_PROPERTY(QLabel* folderLabel MEMBER folderLabel_)
    Q_PROPERTY(QLabel* totalLabel MEMBER totalLabel_)
    Q_PROPERTY(QLabel* dateLabel MEMBER dateLabel_)
    Q_PROPERTY(QLabel* noteLabel MEMBER noteLabel_)
    Q_PROPERTY(QLabel* scanCountLabel MEMBER scanCountLabel_)
    Q_PROPERTY(TALVENButton* scanButton MEMBER scanButton_)
    Q_PROPERTY(TALVENButton* cancelButton MEMBER cancelButton_)
    Q_PROPERTY(TALVENButton* sortButton MEMBER sortButton_)
    Q_PROPERTY(TALVENButton* backButton MEMBER backButton_)
    Q_PROPERTY(QProgressBar* scanProgress MEMBER scanProgress_)
    Q_PROPERTY(TableView* tableView MEMBER tableView_)
    Q_PROPERTY(QFrame* scrollView MEMBER scrollView_)

public:
    // On the shared history store.
    explicit TALVENScanViewController(QObject* parent = nullptr);
    // On a store of the caller's, which must outlive the section and every
    // background step it starts (tests).
    explicit TALVENScanViewController(TALVENHistoryStore& store, QObject* parent = nullptr);
    // A scan still running is cancelled; its thread ends on its own.
    ~TALVENScanViewController() override;

    // The first call sets the section up and starts loading the newest
    // recorded result; later calls (a cell file loaded with this owner) do nothing.
    void awakeFromNib() override;

    // True from the start of a scan until its result or its cancellation is shown.
    bool isScanRunningNow() const;
    // True while a new result is being installed; drilling is refused then.
    bool lockDrillDown() const;
    bool sortBySizeFlag() const { return sortBySizeFlag_; }
    // Total bytes of the level shown, every child counted, as a float.
    float scanTotal() const { return scanTotal_; }
    // Key of the history record of the result on screen; empty when none.
    QString uuid() const { return uuid_; }
    // The rows of the level shown, in display order.
    const TALVENFolderRows& scanArray() const { return scanArray_; }
    // The newest result's root, and the level shown (sharing its tree's ownership).
    std::shared_ptr<VNTFileContainer> scanResults() const { return scanResults_; }
    std::shared_ptr<VNTFileContainer> drillResults() const { return drillResults_; }
    // The folder of the result on screen, or of the scan running.
    QUrl scanFolder() const { return scanFolder_; }
    // Full path of the level shown, as bytes; none before any result.
    const std::optional<std::string>& drillDownPath() const { return drillDownPath_; }

    // Shows the recorded scan of that key, read in the background; an
    // unknown key changes nothing. Called while no scan runs.
    void loadHistoryItem(const QString& key);
    // Builds the rows of the level shown again, so changed thresholds and
    // colours apply.
    void refreshTable();

    // A folder row's name, bytes: shows that child level. Refused while a
    // result is being installed and when no folder of that name is listed.
    void drillDownOneLevel(const std::string& name) override;
    // An item's full path, bytes: previews it through the scan's bookmark.
    void quickLookItem(const std::string& path) override;

    int numberOfRowsInTableView(TableView* table) override;
    QWidget* viewForTableColumn(TableView* table, int column, int row) override;

    // What the live line beside the progress indicator says, and the note
    // under a result some of whose folders could not be read.
    static QString progressText(const VNTScanProgress& progress);
    static QString unreadableFoldersText(uint64_t count);
    // The note shown in place of a recorded result that cannot be read.
    static QString unreadableResultText();
    // The note under a result that could not be recorded, with the reason.
    static QString notRecordedText(const QString& reason);
    // The notes when no thread could be had: the scan did not start, or a
    // recorded scan was not loaded; what was on screen stays.
    static QString noThreadForScanText();
    static QString noThreadForLoadText();

public slots:
    // Asks for a folder in a sheet and, on OK, scans it.
    void scanButtonPressed(QObject* sender = nullptr);
    void cancelClicked();
    void sortClicked();
    void drillUpOneLevel();

signals:
    // A result, a cancellation or an unreadable record has just been shown.
    void resultInstalled();

private:
    struct Flags;

    void startScan(const QUrl& folder);
    void loadScanResults();
    void loadRecordInBackground(std::shared_ptr<TALVENHistoryItem> record);
    static void readRecordAndInstall(uint64_t generation, const std::shared_ptr<Flags>& flags,
                                     std::shared_ptr<TALVENHistoryItem> record,
                                     QPointer<TALVENScanViewController> self);

    // Main-thread ends of the background steps.
    void installLoadedResult(uint64_t generation, std::shared_ptr<TALVENHistoryItem> record,
                             std::shared_ptr<VNTFileContainer> root);
    void installScanOutcome(TALVENScanRecorder::Outcome outcome);
    void installCancelledScan(std::shared_ptr<VNTFileContainer> root);

    void populateScanTable(const VNTFileContainer* level);
    void sortTable();
    // The order of the rows and the sort button's title, which offers the other.
    void setSortBySize(bool bySize);
    void updateScanResults();
    void updateScanResultsDrillDown();
    void cancelledScanResults();
    void scanFinishedOrCancelled();
    void reloadAndScrollToTop();
    void showNote(const QString& text);
    void updateProgressLine();

    TALVENHistoryStore& store_;
    std::shared_ptr<Flags> flags_;
    bool firstRunFlag_ = true;
    bool sortBySizeFlag_ = true;
    float scanTotal_ = 0.0f;
    QString uuid_;
    TALVENFolderRows scanArray_;
    // The scan in progress; none between scans.
    std::shared_ptr<TALVENScanRecorder> recorder_;
    std::shared_ptr<VNTFileContainer> scanResults_;
    std::shared_ptr<VNTFileContainer> drillResults_;
    QUrl scanFolder_;
    std::optional<std::string> drillDownPath_;
    // Counts the results asked for (loads and scans), so that a load that
    // ends after a newer request was made is dropped.
    uint64_t installGeneration_ = 0;
    QTimer* progressTimer_ = nullptr;

    // Outlets: plain references into the view.
    QLabel* folderLabel_ = nullptr;
    QLabel* totalLabel_ = nullptr;
    QLabel* dateLabel_ = nullptr;
    QLabel* noteLabel_ = nullptr;
    QLabel* scanCountLabel_ = nullptr;
    TALVENButton* scanButton_ = nullptr;
    TALVENButton* cancelButton_ = nullptr;
    TALVENButton* sortButton_ = nullptr;
    TALVENButton* backButton_ = nullptr;
    QProgressBar* scanProgress_ = nullptr;
    TableView* tableView_ = nullptr;
    QFrame* scrollView_ = nullptr;
};
