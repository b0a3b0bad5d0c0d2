// The history section: the recorded scans, newest first or by path, each row
// a TALVENHistoryCellView; a row's image loads its scan, its delete button
// removes it; the buttons re-sort, delete every record, or start a folder
// scan (through the installed TALVENHistoryRequests).
// Under the table, a one-line note (a damaged history kept aside, records
// taken back from result files that had lost them) and what the stored
// results take on disk; each row shows its own.
// The list is the view's own and changes only on the main thread: the two
// reload calls, which may come from any thread, queue their work there in
// the order they arrive. Delete all runs on a background thread, one save
// per record, while the rows leave as their removals come in.
#pragma once

#include "controls/TALVENButton.h"
#include "history/TALVENHistoryItem.h"
#include "platform/TableView.h"
#include "platform/TableViewDataSource.h"
#include "platform/TableViewDelegate.h"
#include "platform/ViewController.h"

#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TALVENHistoryStore;

class TALVENHistoryViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
    Q_OBJECT
    Q_PROPERTY(TableView* tableView MEMBER tableView_)
    Q_PROPERTY(QFrame* scrollView MEMBER scrollView_)
    Q_PROPERTY(TALVENButton* sortButton MEMBER sortButton_)
    Q_PROPERTY(TALVENButton* deleteButton MEMBER deleteButton_)
    Q_PROPERTY(TALVENButton* refreshButton MEMBER refreshButton_)
    Q_PROPERTY(QLabel* noteLabel MEMBER noteLabel_)
    Q_PROPERTY(QLabel* storedTotalLabel MEMBER storedTotalLabel_)

public:
    using ItemPointer = std::shared_ptr<TALVENHistoryItem>;

    // On the shared history store.
    explicit TALVENHistoryViewController(QObject* parent = nullptr);
    // On a store of the caller's, which must outlive the section and a
    // delete all it started (tests, benchmarks).
    explicit TALVENHistoryViewController(TALVENHistoryStore& store, QObject* parent = nullptr);
    ~TALVENHistoryViewController() override;

    // The first call sets the section up, lists the store's records and
    // has the store take back, on a background thread, the result files
    // that no record names; later calls (a cell file loaded with this owner)
    // do nothing.
    void awakeFromNib() override;

    // A record was added: list the store again, newest first. Any thread.
    void reloadHistory();
    // The record of that key was removed: drop its row, keeping the order
    // shown. Any thread.
    void reloadHistoryDelete(const QString& key);

    // The rows in display order. Main thread.
    const std::vector<ItemPointer>& historyArray() const { return historyArray_; }
    bool sortByDateFlag() const { return sortByDateFlag_; }
    // True from a delete all's start until its last removal has been shown.
    bool isDeletingAll() const { return deletingAll_; }
    TALVENHistoryStore& historyStore() const { return store_; }

    int numberOfRowsInTableView(TableView* table) override;
    QWidget* viewForTableColumn(TableView* table, int column, int row) override;

    // The newest record of the same folder (same host and path) dated
    // before `record`; none when there is no earlier one.
    static ItemPointer previousScanOf(const TALVENHistoryItem& record, const std::vector<ItemPointer>& records);
    // With one row selected, "Compare with the previous scan": enabled
    // while that record has an earlier one of its folder. With two (Ctrl or
    // Shift), "Compare the two selected scans": the older as then, the newer
    // as now; two folders leave a note instead. Disabled for more.
    TALVENButton* compareButton() const { return compareButton_; }
    void tableViewSelectionDidChange(TableView* table) override;

    // The date text of a row: medium date and short time of the system's locale.
    static QString dateText(const QDateTime& date);
    // A row's stored size ("2.42 MB stored"; "result missing" without a file).
    static QString storedSizeText(std::optional<uint64_t> bytes);
    // The line under the table: "3 recorded scans, 7.26 MB stored"; empty
    // for no record.
    static QString storedTotalText(std::size_t records, uint64_t bytes);
    // The note for a history that could not be read and was kept at `aside`.
    static QString unreadableHistoryText(const QString& aside);
    // The note for records taken back from their result files.
    static QString takenBackText(int records);
    // The note for two selected records of different folders.
    static QString twoFoldersText(const TALVENHistoryItem& first, const TALVENHistoryItem& second);
    // The note shown now; empty when none.
    QString noteText() const { return note_; }

    // Imports each file (an ncdu or gdu export, or a stored result such as
    // one piped from another machine) as a new record, off the main thread;
    // a file that cannot be imported is named in an alert on the window.
    // importFinished follows each file. Main thread.
    void importFiles(const QStringList& files);
    // The file picker for importFiles, a sheet on the window.
    void importFromPanel();

public slots:
    void sortClicked();
    void deleteAllClicked();
    // The Scan button: a folder scan, started through the application delegate.
    void scanClicked();
    // Compares the two selected records, or the one selected with the
    // previous scan of its folder, through the application delegate.
    void compareClicked();

signals:
    // A delete all has ended and its rows are gone.
    void deleteAllFinished();
    // An import has ended: its record was added, or `error` says why not.
    void importFinished(const QString& error);

protected:
    // Files dropped on the list are imported.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void importDone(const ItemPointer& record, QString error);
    void loadHistory();
    void removeRow(const QString& key);
    void loadHistoryDelete();
    void flushTableReload();
    void sortTable();
    void setSortByDate(bool byDate);
    void finishDeleteAll();
    void takeBackOrphanedResults();
    void showNote();
    void updateCompareButton();
    // reloadData, keeping the chosen records chosen.
    void reloadTable();
    // The records of the selected rows, in row order.
    std::vector<ItemPointer> selectedRecords() const;
    // The stored sizes of the rows, read again from disk, and the line under the table.
    void measureStoredSizes();
    void showStoredTotal();

    TALVENHistoryStore& store_;
    bool firstRunFlag_ = true;
    bool sortByDateFlag_ = true;
    bool deletingAll_ = false;
    bool tableReloadQueued_ = false;
    std::vector<ItemPointer> historyArray_;
    // By record key; read at every reload of the list.
    QHash<QString, std::optional<uint64_t>> storedSizes_;
    QString note_;
    int takenBack_ = 0;
    // Why the chosen scans could not be compared; cleared by a new choice.
    QString compareNote_;
    // The keys of the chosen records, as of the last change of the selection.
    QStringList selectedKeys_;
    bool reloadingTable_ = false;

    // Outlets: plain references into the view.
    TableView* tableView_ = nullptr;
    QFrame* scrollView_ = nullptr;
    TALVENButton* sortButton_ = nullptr;
    TALVENButton* deleteButton_ = nullptr;
    TALVENButton* refreshButton_ = nullptr;
    TALVENButton* compareButton_ = nullptr;
    QLabel* noteLabel_ = nullptr;
    QLabel* storedTotalLabel_ = nullptr;
};
