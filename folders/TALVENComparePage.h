// The folder-scan section's comparison page: what changed in a folder
// between two stored results. A caption ("Changes in FOLDER since DATE")
// with the level's totals then, now and the difference; one row per entry
// of the level (TALVENCompareCellView), largest change first or by name;
// folder rows open, Back goes up; a side panel with the folders whose own
// files grew most and the growth no single entry explains, whose rows open
// that folder.
//
// Reading the two files and comparing them run on a background thread; the
// page changes only once the comparison is ready, so whatever was on screen
// stays meanwhile. A level of many entries is built and sorted on a
// background thread too, and a newer request replaces one still under way.
// Main thread only.
#pragma once

#include "controls/TALVENButton.h"
#include "platform/TableView.h"
#include "platform/TableViewDataSource.h"
#include "platform/TableViewDelegate.h"
#include "scan/VNTCompareLevel.h"
#include "scan/VNTMoveFinder.h"
#include "scan/VNTTreeDiff.h"

#include <QDateTime>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TALVENComparePage : public QWidget, public TableViewDataSource, public TableViewDelegate {
    Q_OBJECT

public:
    // One side of a comparison: a stored result file and when it was made.
    struct Side {
        QString file;
        QDateTime date;
    };

    explicit TALVENComparePage(QWidget* parent = nullptr);
    ~TALVENComparePage() override;

    // Reads `before` and `after` and compares them, off the main thread;
    // `folder` (bytes) is the folder both are of. Then comparisonShown, or
    // comparisonFailed with the reason (and the page unchanged). A newer
    // call replaces one still under way.
    void compareFiles(const std::string& folder, Side before, Side after);
    // The same for two trees in memory (a scan just made and a stored one).
    void compareTrees(const std::string& folder, std::shared_ptr<const VNTFileContainer> before, QDateTime beforeDate,
                      std::shared_ptr<const VNTFileContainer> after);
    // True from a compare call until it is shown or has failed.
    bool isComparing() const { return comparing_ != 0; }

    // Opens the folder row of that name (bytes) of the level shown; Back
    // goes up one level; openPath opens a folder by its path below the top
    // ("/"-separated names, as the side panel's lists give them).
    void drillDown(const std::string& name);
    void drillUp();
    void openPath(const std::string& path);
    // Largest change first, or by name.
    void toggleOrder();

    // The level on screen.
    const VNTCompareLevel& level() const { return *level_; }
    // Its path below the top, names joined by "/"; empty at the top.
    const std::string& levelPath() const { return levelPath_; }
    bool hasComparison() const { return diff_ != nullptr; }
    const VNTTreeDiff* diff() const { return diff_.get(); }
    // True while a level's rows are being built away from the main thread.
    bool isBuildingLevel() const { return pendingLevel_ != 0; }

    QLabel* captionLabel() const { return caption_; }
    QLabel* totalsLabel() const { return totals_; }
    TableView* tableView() const { return table_; }
    QListWidget* ownGrowthList() const { return ownList_; }
    QListWidget* spreadGrowthList() const { return spreadList_; }
    TALVENButton* backButton() const { return backButton_; }
    TALVENButton* sortButton() const { return sortButton_; }
    TALVENButton* closeButton() const { return closeButton_; }

    // "Changes in /home/ann since 3 Jan 2027 10:00".
    static QString captionText(const QString& folder, const QString& date);
    // "Then 1.00 GB   Now 1.50 GB   Difference +500.00 MB".
    static QString totalsText(uint64_t before, uint64_t after);
    // "+500.00 MB", "-1.00 KB", "0.00 KB".
    static QString differenceText(uint64_t magnitude, bool shrank);
    // The state's word ("Grown", "New", …).
    static QString stateText(VNTTreeDiff::State state);
    // The message for two results of different measures, or unreadable files.
    static QString failedText(const QString& reason);

    int numberOfRowsInTableView(TableView* table) override;
    QWidget* viewForTableColumn(TableView* table, int column, int row) override;
    // Return, Enter and Right open the selected folder row; Backspace goes back.
    bool tableViewHandleKeyPress(TableView* table, QKeyEvent* event, const QString& searchString) override;
    QString typeSelectStringForRow(TableView* table, int row) override;

    // Puts `page` beside what `view` shows now: the view's contents move
    // into the first page of a stack, the comparison is the second. The
    // stack belongs to the view.
    static QStackedWidget* installInView(QWidget* view, TALVENComparePage* page);

    // Levels with more entries than this are built off the main thread.
    static constexpr std::size_t kLargeLevel = 4000;

signals:
    void comparisonShown();
    void comparisonFailed(const QString& reason);
    // A level built away from the main thread is on screen.
    void levelShown();
    void closeRequested();

private:
    struct Frame {
        const VNTFileContainer* before;
        const VNTFileContainer* after;
        std::string path;
    };

    void installComparison(std::shared_ptr<const VNTTreeDiff> diff, std::shared_ptr<const VNTMoveFinder> moves,
                           const std::string& folder, const QDateTime& since);
    // Shows the level of those two folders under `path`, built here when
    // small, else in the background.
    void requestLevel(std::vector<Frame> stack, VNTCompareLevel::Order order);
    void installLevel(std::vector<Frame> stack, std::shared_ptr<VNTCompareLevel> level,
                      std::shared_ptr<const VNTTreeDiff> diff);
    void fillGrowthList(QListWidget* list, const std::vector<VNTTreeDiff::Growth>& growth);
    void updateLabels();
    // The level on screen is of the newest comparison (not one being replaced).
    bool levelIsCurrent() const { return diff_ && levelDiff_ == diff_ && !stack_.empty(); }
    void openSelectedRow();
    QString rowState(const VNTCompareLevel::Row& row) const;

    std::shared_ptr<const VNTTreeDiff> diff_;
    // The folders that moved between the two (none for trees without identities).
    std::shared_ptr<const VNTMoveFinder> moves_;
    std::shared_ptr<VNTCompareLevel> level_;
    // The comparison the level on screen points into (diff_ once it is in).
    std::shared_ptr<const VNTTreeDiff> levelDiff_;
    // Where the level shown is: the top first.
    std::vector<Frame> stack_;
    std::string levelPath_;
    std::string folder_;
    QDateTime since_;
    // Counters of the comparison and the level asked for last; 0 for none
    // under way.
    uint64_t comparing_ = 0;
    uint64_t pendingLevel_ = 0;
    uint64_t requests_ = 0;

    QLabel* caption_ = nullptr;
    QLabel* totals_ = nullptr;
    TableView* table_ = nullptr;
    QListWidget* ownList_ = nullptr;
    QListWidget* spreadList_ = nullptr;
    TALVENButton* backButton_ = nullptr;
    TALVENButton* sortButton_ = nullptr;
    TALVENButton* closeButton_ = nullptr;
};
