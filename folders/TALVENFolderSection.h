// What the two folder sections share: the results page's outlets, the scan
// of a folder through a TALVENScanRecorder with its live progress line, and
// the level on screen, its rows, their two orders, drilling down and up,
// and the cells. A level of many entries is built and sorted on a
// background thread and swapped in when ready; until then the table keeps
// showing the level before, and a newer drill or sort replaces one still
// being built. Main thread only, apart from isScanRunningNow() and
// lockDrillDown(), which any thread may read.
#pragma once

#include "controls/TALVENButton.h"
#include "folders/TALVENFolderObject.h"
#include "folders/TALVENScanCellFiller.h"
#include "folders/TALVENScanRecorder.h"
#include "folders/TALVENScanRows.h"
#include "folders/TALVENTrashServices.h"
#include "folders/TALVENViewController.h"
#include "platform/OpenPanel.h"
#include "platform/TableView.h"
#include "platform/TableViewDataSource.h"
#include "scan/VNTFileContainer.h"
#include "scan/VNTHardLinkShares.h"
#include "scan/VNTScanEstimate.h"
#include "scan/VNTUnreadableMarks.h"
#include "scan/VNTScanProgress.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QUrl>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

class QTimer;
class TALVENFolderRefresher;
class TALVENSearchController;
class TALVENFolderTrash;
class TALVENFolderMap;

class TALVENFolderSection : public TALVENViewController, public TableViewDataSource {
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
    Q_PROPERTY(QPushButton* leftOutLine MEMBER leftOutLine_)

public:
    // `cellIdentifier` is what the table pools the section's cells under;
    // they are made from the interface file "TALVENFolderCell".
    // `services.trash` takes what the rows' "Move to Trash" moves; none:
    // nothing can be moved.
    TALVENFolderSection(const QString& nibName, const QString& cellIdentifier, TALVENSectionServices services,
                        QObject* parent = nullptr);
    // A scan still running is cancelled; its thread ends on its own.
    ~TALVENFolderSection() override;

    // True from the start of a scan until its result or its cancellation is shown.
    bool isScanRunningNow() const;
    // True while a new result is being installed; drilling is refused then.
    bool lockDrillDown() const;
    bool sortBySizeFlag() const { return sortBySizeFlag_; }
    // Total bytes of the level shown, every child counted, as a float.
    float scanTotal() const { return scanTotal_; }
    // The rows of the level shown, in display order.
    const TALVENFolderRows& scanArray() const { return scanArray_; }
    // The newest result's root, and the level shown (sharing its tree's ownership).
    std::shared_ptr<VNTFileContainer> scanResults() const { return scanResults_; }
    std::shared_ptr<VNTFileContainer> drillResults() const { return drillResults_; }
    // What the sizes on screen measure: the shown tree's (file sizes before any).
    VNTSizeMeasure shownMeasure() const
    {
        return drillResults_ ? drillResults_->sizeMeasure() : VNTSizeMeasure::FileSize;
    }
    // Full path of the level shown, as bytes; none before any result.
    const std::optional<std::string>& drillDownPath() const { return drillDownPath_; }
    // The folder being scanned, as path bytes, while a scan runs; else none.
    std::optional<std::string> folderBeingScanned() const;
    // True while the rows of a level are being built away from the main thread.
    bool isBuildingLevel() const { return pending_ != nullptr; }
    TableView* table() const { return tableView_; }

    // The search field over the newest result (made with the results page).
    TALVENSearchController* searchController() const { return search_; }
    // Shows `tree` (a filtered copy of the result on screen, with the same
    // root name, or that result itself again) at the level of the path on
    // screen, or the deepest folder on that path it has. The level on screen
    // (drillResults) is then a level of `tree`. Refused while a result is
    // being installed.
    void showFilteredTree(std::shared_ptr<VNTFileContainer> tree);
    // F5 and Ctrl+R on the level (made with the results page).
    TALVENFolderRefresher* refresher() const { return refresher_; }
    // Makes `fresh` (a refreshed copy of `old`) the newest result, shown at
    // the level on screen or the nearest folder above it that it still has.
    // False, and nothing changes, when `old` is no longer the newest result
    // or a scan or an install is under way.
    bool installRefreshedTree(const std::shared_ptr<VNTFileContainer>& old, std::shared_ptr<VNTFileContainer> fresh);
    void showNote(const QString& text);
    // The rows' trash actions, once the results page is set up.
    TALVENFolderTrash* trashActions() const { return trashActions_; }
    // The map beside the table (null before the page is set up).
    TALVENFolderMap* folderMap() const { return map_; }

    // Builds the rows of the level shown again, so changed thresholds and
    // colours apply. Without a level the rows stay empty and the labels
    // keep their texts.
    void refreshTable();
    // Cancels the scan in progress, if any; the section shows the
    // cancellation once the scan's thread has stopped. What the end of the
    // application calls before it waits for the background threads.
    void cancelScan();

    // A folder row's name, bytes: shows that child level. Refused while a
    // result is being installed and when no folder of that name is listed.
    void drillDownOneLevel(const std::string& name) override;

    int numberOfRowsInTableView(TableView* table) override;
    QWidget* viewForTableColumn(TableView* table, int column, int row) override;

    // The table's keys: Return, keypad Enter, Right and Alt+Down open the
    // selected folder row, and Return and Enter preview a file row;
    // Backspace and Alt+Up go up one level; the space bar previews the
    // selected row, or closes the preview when it is open (a space typed
    // into a name being type-selected stays part of the name).
    bool tableViewHandleKeyPress(TableView* table, QKeyEvent* event, const QString& searchString) override;
    // Type-select matches the rows' names, every row of the level.
    QString typeSelectStringForRow(TableView* table, int row) override;
    // The selected row's buttons join the Tab chain, right after the table.
    void tableViewSelectionDidChange(TableView* table) override;
    // Opens the selected row: drills into a folder, previews a file.
    void openSelectedRow();

    // What the live line beside the progress indicator says: the folder
    // being scanned and what has been found so far ("Scanning /home/ann…
    // 1,234 items, 2.50 MB"), the counts alone; and the note under a result
    // some of whose folders could not be read.
    // With an estimate (an earlier result of the folder is known) the counts
    // go on with the time left: "…, about 20 s left".
    static QString scanningText(const QString& path, const VNTScanProgress& progress,
                                VNTSizeMeasure measure = VNTSizeMeasure::FileSize,
                                const VNTScanEstimate::Reading* reading = nullptr);
    static QString progressText(const VNTScanProgress& progress, VNTSizeMeasure measure = VNTSizeMeasure::FileSize,
                                const VNTScanEstimate::Reading* reading = nullptr);
    // "about 20 s left", "about 3 min left"; empty while the pace is not known.
    static QString timeLeftText(const VNTScanEstimate::Reading& reading);
    static QString unreadableFoldersText(uint64_t count);
    // The note of a scan whose folder could not be opened, with the system's reason.
    static QString scanFailedText(const QString& reason);
    // The line under the table of a level some of whose entries have no
    // row: "3 hidden items, 14.70 GB, not listed", the files below the
    // large-file limit counted apart ("small files"; "files" when no file
    // is listed at all). Empty when nothing is left out.
    static QString leftOutText(const TALVENScanRows::LeftOut& leftOut, bool noFilesListed);
    // The note shown in place of a stored result that cannot be read.
    static QString unreadableResultText();
    // The note when no thread could be had for a scan: it did not start,
    // and what was on screen stays.
    static QString noThreadForScanText();
    // The note when a refreshed result could not be stored, with the reason.
    static QString refreshNotStoredText(const QString& reason);

    // Levels with more entries than this are built on a background thread;
    // smaller ones at once (the services' size, else the built-in one).
    std::size_t largeLevelSize() const;

public slots:
    // The line of entries left out: asks for the preferences that leave them out.
    void leftOutLineClicked();
    // The list of the result's folders that could not be read, from which
    // a row drills to its folder.
    void showUnreadableList();
    void cancelClicked();
    void sortClicked();
    void drillUpOneLevel();

signals:
    // A result, a cancellation or an unreadable stored result has just been shown.
    void resultInstalled();
    // The storing of a completed result that was shown has ended, stored or not.
    void resultStored();
    // The rows of a level built on a background thread have been swapped in.
    void levelShown();
    // The storing of a refreshed result has ended, stored or not.
    void refreshStored();
    // The user asked for the preferences that decide which entries are listed.
    void preferencesRequested();

protected:
    // The common part of the first awakeFromNib: titles, the table's cell
    // file, the buttons' and labels' first states, the progress line, each
    // in its old-system form when the preferences say so.
    void setUpResultsPage();
    // Runs `recorder` on `folder`; a load still under way is then dropped.
    // False when no thread could be had: the section then says so and what
    // was on screen stays.
    bool startScan(std::shared_ptr<TALVENScanRecorder> recorder, const QUrl& folder);

    // A stored result, read by loadStoredResult() off the main thread: the
    // tree (null when the file could not be read) and what shows it, which
    // runs on the main thread while the section lives and the result is
    // still wanted.
    struct StoredResult {
        std::shared_ptr<VNTFileContainer> root;
        std::function<void(std::shared_ptr<VNTFileContainer> root)> install;
    };
    // The start-up load gives way to anything asked for after it; a load
    // asked for later also drops the loads before it.
    enum class LoadKind { AtStart, Requested };
    // Runs `read` on a background thread (nothing stored: it answers
    // nothing, and nothing more happens; it must not touch the section),
    // works the tree's totals out there, and hands the result to its install
    // step on the main thread, unless a newer result was asked for or a scan
    // runs by then: then it is dropped. Drilling is refused from the end of
    // the read until the result is on screen. False when no thread could
    // be had.
    bool loadStoredResult(LoadKind kind, std::function<std::optional<StoredResult>()> read);
    // Called on the main thread when a scan's walk has ended, cancelled or
    // not, before anything is shown.
    virtual void scanEnded(const TALVENScanRecorder::Outcome& outcome);
    // The entries an earlier result of `folder` held, from which the scan
    // shows how far it has come; 0 (the default) when none is known.
    virtual uint64_t earlierEntriesOf(const QUrl& folder) const;
    // Called on the main thread once a completed scan's result is on
    // screen, and once its storing has ended.
    virtual void scanShown(const TALVENScanRecorder::Outcome& outcome);
    virtual void scanStored(const TALVENScanRecorder::Outcome& outcome);
    // Called on the main thread once a refreshed tree is on screen, for the
    // section to keep it where it stores its result; it emits refreshStored()
    // when that has ended (here at once: nothing is stored).
    virtual void resultRefreshed(const std::shared_ptr<VNTFileContainer>& root);
    // Runs `write` on a background thread, one at a time and only the newest
    // (a write that a newer one has overtaken is skipped); `write` gives the
    // reason it failed, or nothing. A failure becomes the note; refreshStored()
    // follows either way.
    void storeRefreshed(std::function<QString()> write);

    // Called on the main thread once a tree changed by the trash actions is
    // on screen, for the section to keep the change where it stores results.
    virtual void resultEdited(const std::shared_ptr<VNTFileContainer>& root);
    // Writes an edited tree crash-safely over `file` on a background thread,
    // one write at a time and never an older tree over a newer one; then
    // runs `written` there. A failed write is told in the note.
    void storeEditedResult(std::shared_ptr<VNTFileContainer> root, std::string file,
                           std::function<void()> written = {});

    // Makes `root` the newest result and shows its top level (built in the
    // background when it is large); `shown` runs once it is on screen.
    void showResult(std::shared_ptr<VNTFileContainer> root, std::function<void()> shown);
    // No result: empty rows and total, `pathBytes` in the folder field.
    void showNoResult(const std::string& pathBytes);
    void appendNote(const QString& text);
    // The date and total lines under the folder, and the Scan button.
    void setDateText(const QString& text) { setText(dateLabel_, text); }
    void setTotalText(const QString& text) { setText(totalLabel_, text); }
    void setScanEnabled(bool enabled);
    // The folder of the result on screen, or of the scan running.
    const QUrl& scanFolderURL() const { return scanFolder_; }
    void setScanFolder(const QUrl& folder) { scanFolder_ = folder; }
    // The rows asked for again, as they are.
    void reloadTable();
    // The rows' order: largest first, or by name.
    enum class RowOrder { BySize, ByName };
    void setRowOrder(RowOrder order);
    // "N folders could not be read." added to the note, with its list button.
    void showUnreadableNote(uint64_t count);
    void reloadAndScrollToTop();
    // Why the item at `path` (bytes) cannot be previewed: it is gone since
    // the scan (the text names it and its folder); empty when it is there.
    static QString vanishedItemText(const std::string& path);
    // A message on the section's window ("Vantory Message", one "ok").
    void showMessage(const QString& text);
    static void setShown(QWidget* widget, bool shown);
    static void setText(QLabel* label, const QString& text);
    // The sheet that asks for one folder, opening on $HOME, whose accept
    // button reads `prompt`.
    static OpenPanel folderPanel(const QString& prompt);
    // Hands a large tree or row list to a background thread to be freed
    // there, so that the main thread does not stall on it.
    static void releaseInBackground(std::shared_ptr<VNTFileContainer> tree);
    static void releaseInBackground(TALVENFolderRows rows);

private:
    // Read by any thread; set here only, on the main thread and by the
    // steps this file starts.
    struct Flags {
        std::atomic<bool> isScanRunningNow{false};
        std::atomic<bool> lockDrillDown{false};
    };

    friend class TALVENFolderTrash;
    void setUpMap();
    void showLevelOnMap();
    int rowNamed(const QByteArray& name) const;
    TALVENFolderMap* map_ = nullptr;

    // What a change of level does once its rows are in.
    enum class LevelChange { Result, Drill, Sort, Edit };
    struct LevelRequest;

    void requestLevel(std::shared_ptr<VNTFileContainer> level, std::optional<std::string> path, LevelChange change,
                      RowOrder order, std::function<void()> shown);
    void installLevel(const LevelRequest& request, TALVENScanRows::Level rows);
    // Puts `root`, an edited copy of `oldRoot` (the tree on screen), in its
    // place, at the same level, order and scroll position; `shown` runs once
    // its rows are in. False, and nothing changes, when `oldRoot` is no
    // longer on screen.
    bool installEditedTree(const std::shared_ptr<VNTFileContainer>& oldRoot, std::shared_ptr<VNTFileContainer> root,
                           std::function<void()> shown);
    void installStoredResult(uint64_t generation, StoredResult result);
    void installScanOutcome(TALVENScanRecorder::Outcome outcome);
    void installCancelledScan(std::shared_ptr<VNTFileContainer> root);
    void installFailedScan(const QString& reason);
    void setRows(TALVENFolderRows rows, float total);
    void showLeftOut(const TALVENScanRows::LeftOut& leftOut);
    void setLevel(std::shared_ptr<VNTFileContainer> level);
    // The tooltip of a folder row's size when it holds files with links
    // elsewhere (space on disk only); empty otherwise. Worked out once per
    // folder of the level shown.
    QString linkSharesToolTip(const TALVENFolderObject& row);
    // The level's folder of a row's name; nullptr for a file or none.
    const VNTFileContainer* levelFolderOf(const TALVENFolderObject& row);
    // The row's mark of what could not be read (cached per folder).
    VNTUnreadableMarks::Mark markOf(const TALVENFolderObject& row);
    void updateScanResults();
    void updateScanResultsDrillDown();
    void cancelledScanResults();
    void scanFinishedOrCancelled();
    void updateProgressLine();
    void showProgressLine(const VNTScanProgress& progress);
    static QString scanningPrefix();
    void updateRowButtonsReach();
    // The full path of a row of the level shown, and of the selected row
    // (none when no row is selected).
    std::string pathOfRow(const TALVENFolderObject& row) const;
    std::optional<std::string> selectedRowPath() const;
    // The path of the item the open preview panel is on.
    static std::string previewedPath();

    // The scan in progress; none between scans.
    std::shared_ptr<TALVENScanRecorder> recorder_;
    std::shared_ptr<VNTFileContainer> scanResults_;
    std::shared_ptr<VNTFileContainer> drillResults_;
    // The folder of the result on screen, or of the scan running; and the
    // one on screen before it began, which a cancellation brings back.
    QUrl scanFolder_;
    QUrl folderBeforeScan_;
    std::optional<std::string> drillDownPath_;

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
    QPushButton* leftOutLine_ = nullptr;
    TALVENSearchController* search_ = nullptr;
    TALVENFolderRefresher* refresher_ = nullptr;
    struct RefreshStores {
        std::mutex mutex;
        uint64_t newest = 0; // guarded by mutex
    };
    std::shared_ptr<RefreshStores> refreshStores_ = std::make_shared<RefreshStores>();

    std::shared_ptr<Flags> flags_;
    QString cellIdentifier_;
    // Counts the results asked for (loads and scans), so that a load that
    // ends after a newer request was made is dropped.
    uint64_t installGeneration_ = 0;
    bool sortBySizeFlag_ = true;
    float scanTotal_ = 0.0f;
    TALVENFolderRows scanArray_;
    // Where the level shown lies, for the trash icons of its rows.
    TALVENScanCellFiller::TrashPlace trashPlace_{};
    // The change whose rows are being built in the background; none when
    // the rows on screen are the newest asked for. Rows built for a change
    // that is no longer this one are dropped.
    std::shared_ptr<const LevelRequest> pending_;
    QTimer* progressTimer_ = nullptr;
    TALVENTrashServices trash_;
    TALVENFolderTrash* trashActions_ = nullptr;
    struct EditedWrites;
    std::shared_ptr<EditedWrites> editedWrites_;
    // The scan's estimate and how long it has been running.
    VNTScanEstimate estimate_{0};
    // The level's folders by name, and their link shares as far as asked.
    std::unordered_map<std::string_view, const VNTFileContainer*> levelFolders_;
    std::unordered_map<const VNTFileContainer*, VNTHardLinkShares> linkShares_;
    std::unordered_map<const VNTFileContainer*, VNTUnreadableMarks::Mark> marks_;
    // Beside the note: opens the list of the folders that could not be read.
    QPushButton* unreadableButton_ = nullptr;
    QElapsedTimer scanClock_;
};
