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
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

class QTimer;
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
    // `trash` takes what the rows' "Move to Trash" moves; none: nothing can be moved.
    TALVENFolderSection(const QString& nibName, const QString& cellIdentifier, QObject* parent = nullptr,
                        TALVENTrashServices trash = {});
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

    // Levels with more entries than this are built on a background thread;
    // smaller ones at once. Tests lower it to reach the background path
    // with small fixtures; 0 restores the built-in size.
    static std::size_t largeLevelSize();
    static void setLargeLevelSize(std::size_t entries);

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
    // The user asked for the preferences that decide which entries are listed.
    void preferencesRequested();

protected:
    struct Flags {
        std::atomic<bool> isScanRunningNow{false};
        std::atomic<bool> lockDrillDown{false};
    };

    // The common part of the first awakeFromNib: titles, the table's cell
    // file, the buttons' and labels' first states, the progress line.
    void setUpResultsPage(bool oldSystem);
    // Runs `recorder` on `folder`. False when no thread could be had: the
    // section then says so and what was on screen stays.
    bool startScan(std::shared_ptr<TALVENScanRecorder> recorder, const QUrl& folder);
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
    void showNote(const QString& text);
    void appendNote(const QString& text);
    // "N folders could not be read." added to the note, with its list button.
    void showUnreadableNote(uint64_t count);
    void setSortBySize(bool bySize);
    void reloadAndScrollToTop();
    // The path bytes of a file URL, without trailing slashes (so that
    // drilling down and up again meets the same path, as a scan's root name does).
    static std::string pathBytesOfURL(const QUrl& url);
    static std::string pathBytesOf(const QString& path);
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

    std::shared_ptr<Flags> flags_;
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

private:
    friend class TALVENFolderTrash;
    void setUpMap();
    void showLevelOnMap();
    int rowNamed(const QByteArray& name) const;
    TALVENFolderMap* map_ = nullptr;

    // What a change of level does once its rows are in.
    enum class LevelChange { Result, Drill, Sort, Edit };
    struct LevelRequest;

    void requestLevel(std::shared_ptr<VNTFileContainer> level, std::optional<std::string> path, LevelChange change,
                      bool bySize, std::function<void()> shown);
    void installLevel(const LevelRequest& request, TALVENScanRows::Level rows);
    // Puts `root`, an edited copy of `oldRoot` (the tree on screen), in its
    // place, at the same level, order and scroll position; `shown` runs once
    // its rows are in. False, and nothing changes, when `oldRoot` is no
    // longer on screen.
    bool installEditedTree(const std::shared_ptr<VNTFileContainer>& oldRoot, std::shared_ptr<VNTFileContainer> root,
                           std::function<void()> shown);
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

    QString cellIdentifier_;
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
