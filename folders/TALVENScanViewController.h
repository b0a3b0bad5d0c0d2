// The folder-scan section: asks for a folder, has a TALVENScanRecorder scan
// it and record it in the scan history on a background thread, and shows the
// result one folder level at a time, largest first or by name, with drilling
// and previews. The result is shown as soon as the walk ends; the record is
// written after it, on the scan's thread.
// Main thread only, apart from isScanRunningNow(), which any thread may read.
#pragma once

#include "folders/TALVENFolderSection.h"
#include "folders/TALVENScanRecorder.h"
#include "scan/VNTFileContainer.h"

#include <QPointer>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <string>

class TALVENButton;
class TALVENComparePage;
class TALVENHistoryItem;
class TALVENHistoryStore;
class QStackedWidget;

class TALVENScanViewController : public TALVENFolderSection {
    Q_OBJECT

public:
    // On the shared history store.
    explicit TALVENScanViewController(QObject* parent = nullptr, TALVENTrashServices trash = {});
    // On a store of the caller's, which must outlive the section and every
    // background step it starts (tests).
    explicit TALVENScanViewController(TALVENHistoryStore& store, QObject* parent = nullptr,
                                      TALVENTrashServices trash = {});
    ~TALVENScanViewController() override;

    // The first call sets the section up and starts loading the newest
    // recorded result; later calls (a cell file loaded with this owner) do nothing.
    void awakeFromNib() override;

    // Key of the history record of the result on screen; empty when none.
    QString uuid() const { return uuid_; }
    // The folder of the result on screen, or of the scan running.
    QUrl scanFolder() const { return scanFolder_; }

    // Scans `folder` (a local folder's URL) at once, without the picker: a
    // folder named at start, handed over by a second start, or dropped on
    // the window. False, with nothing started, while a scan runs.
    bool scanFolderAtURL(const QUrl& folder);

    // Shows the recorded scan of that key, read in the background; an
    // unknown key changes nothing. Called while no scan runs.
    void loadHistoryItem(const QString& key);

    // Shows what changed between the recorded scans of those two keys (the
    // older is "then", whichever order they come in) on the comparison
    // page, read and compared in the background; what is on screen stays
    // until the comparison is ready. Records of two folders, or unknown
    // keys, give a note and change nothing.
    void compareHistoryItems(const QString& firstKey, const QString& secondKey);
    // The newest record of the same folder (same host and path) made before
    // the record of `key`; none when there is no earlier one.
    std::shared_ptr<TALVENHistoryItem> previousScanOf(const QString& key) const;
    // The comparison page, and whether it is the page on screen.
    TALVENComparePage* comparePage() const { return comparePage_; }
    bool isShowingComparison() const;
    // "Compare with the previous scan", shown while the result on screen
    // has an earlier record of its folder.
    TALVENButton* compareButton() const { return compareButton_; }
    // Back to the results page.
    void closeComparison();

    // An item's full path, bytes: previews it through the scan's bookmark.
    void quickLookItem(const std::string& path) override;

    // The note under a result that could not be recorded, with the reason.
    static QString notRecordedText(const QString& reason);
    // The note when no thread could be had to load a recorded scan; what
    // was on screen stays.
    static QString noThreadForLoadText();
    // The messages when a file of the scan cannot be previewed: the scanned
    // folder is gone, or the record kept no bookmark of it.
    static QString folderGoneText(const QString& folder);
    static QString noFolderAccessText();
    // The message for a file of a scan made on another machine.
    static QString otherMachineText(const QString& host);
    // The note over a loaded result from another machine or a pruned one;
    // empty for neither.
    static QString originText(const QString& host, uint64_t prunedBelow);

public slots:
    // Asks for a folder in a sheet and, on OK, scans it.
    void scanButtonPressed(QObject* sender = nullptr);
    // Compares the result on screen with the previous scan of its folder.
    void compareWithPreviousClicked();

protected:
    void scanShown(const TALVENScanRecorder::Outcome& outcome) override;
    // The record's result file is written again and the record says so.
    void resultEdited(const std::shared_ptr<VNTFileContainer>& root) override;
    void scanStored(const TALVENScanRecorder::Outcome& outcome) override;
    // The newest record of this machine's scans of `folder` that knows its count.
    uint64_t earlierEntriesOf(const QUrl& folder) const override;

signals:
    // The comparison page has come on screen, or a comparison failed (its
    // reason is the note).
    void comparisonShown();
    void comparisonFailed(const QString& reason);

private:
    void setUpComparePage();
    void updateCompareButton();
    void startFolderScan(const QUrl& folder);
    void loadScanResults();
    void loadRecordInBackground(std::shared_ptr<TALVENHistoryItem> record);
    static void readRecordAndInstall(uint64_t generation, const std::shared_ptr<Flags>& flags,
                                     std::shared_ptr<TALVENHistoryItem> record,
                                     QPointer<TALVENScanViewController> self);
    void installLoadedResult(uint64_t generation, std::shared_ptr<TALVENHistoryItem> record,
                             std::shared_ptr<VNTFileContainer> root);

    TALVENHistoryStore& store_;
    TALVENComparePage* comparePage_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    TALVENButton* compareButton_ = nullptr;
    bool firstRunFlag_ = true;
    QString uuid_;
    // Counts the results asked for (loads and scans), so that a load that
    // ends after a newer request was made is dropped.
    uint64_t installGeneration_ = 0;
};
