// The folder-scan section: the open panel, the scan and the load steps on
// background threads, and the record of each completed scan; showing,
// sorting and drilling are TALVENFolderSection's.

#include "folders/TALVENScanViewController.h"

#include "controls/TALVENButton.h"
#include "folders/TALVENComparePage.h"

#include "history/TALVENHistoryItem.h"
#include "history/TALVENHistoryStore.h"
#include "history/TALVENHistoryViewController.h"
#include "platform/OpenPanel.h"
#include "platform/PathBytes.h"
#include "platform/Threads.h"
#include "platform/UserDefaults.h"
#include "quicklook/TALVENQuicklookController.h"
#include "scan/VNTTreeArchive.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QFile>
#include <QStackedWidget>

namespace {


} // namespace

TALVENScanViewController::TALVENScanViewController(TALVENSectionServices services, TALVENHistoryStore& store,
                                                   QObject* parent)
    : TALVENFolderSection(QStringLiteral("TALVENScanViewController"), QStringLiteral("TALVENScanCell"), services,
                          parent)
    , store_(store)
{
}

TALVENScanViewController::~TALVENScanViewController() = default;

void TALVENScanViewController::awakeFromNib()
{
    if (!firstRunFlag_)
        return;
    firstRunFlag_ = false;
    setUpResultsPage();
    setUpComparePage();
    loadScanResults();
}

// --- Comparing --------------------------------------------------------------

void TALVENScanViewController::setUpComparePage()
{
    QWidget* page = view();
    if (!page)
        return;
    comparePage_ = new TALVENComparePage();
    pages_ = TALVENComparePage::installInView(page, comparePage_);
    connect(comparePage_, &TALVENComparePage::comparisonShown, this, [this] {
        pages_->setCurrentWidget(comparePage_);
        emit comparisonShown();
    });
    connect(comparePage_, &TALVENComparePage::comparisonFailed, this, [this](const QString& reason) {
        showNote(reason);
        emit comparisonFailed(reason);
    });
    connect(comparePage_, &TALVENComparePage::closeRequested, this, &TALVENScanViewController::closeComparison);
    // Beside Sort, in the results page's button bar.
    if (auto* buttons = page->findChild<QHBoxLayout*>(QStringLiteral("resultsButtonLayout"))) {
        compareButton_ = new TALVENButton(page, TALVENButton::Origin::Code);
        compareButton_->setObjectName(QStringLiteral("compareButton"));
        compareButton_->setTitle(QStringLiteral("Compare with the previous scan"));
        compareButton_->setMinimumSize(220, 28);
        compareButton_->setVisible(false);
        buttons->insertWidget(1, compareButton_, 0);
        connect(compareButton_, &QPushButton::clicked, this, &TALVENScanViewController::compareWithPreviousClicked);
    }
}

bool TALVENScanViewController::isShowingComparison() const
{
    return pages_ && pages_->currentWidget() == comparePage_;
}

void TALVENScanViewController::closeComparison()
{
    if (pages_)
        pages_->setCurrentIndex(0);
}

std::shared_ptr<TALVENHistoryItem> TALVENScanViewController::previousScanOf(const QString& key) const
{
    const std::shared_ptr<TALVENHistoryItem> record = store_.itemForKey(key);
    if (!record)
        return nullptr;
    return TALVENHistoryViewController::previousScanOf(*record, store_.allItems());
}

void TALVENScanViewController::updateCompareButton()
{
    if (compareButton_)
        compareButton_->setVisible(!uuid_.isEmpty() && previousScanOf(uuid_) != nullptr);
}

void TALVENScanViewController::compareWithPreviousClicked()
{
    if (const std::shared_ptr<TALVENHistoryItem> previous = previousScanOf(uuid_))
        compareHistoryItems(previous->scanKey(), uuid_);
}

void TALVENScanViewController::compareHistoryItems(const QString& firstKey, const QString& secondKey)
{
    std::shared_ptr<TALVENHistoryItem> before = store_.itemForKey(firstKey);
    std::shared_ptr<TALVENHistoryItem> after = store_.itemForKey(secondKey);
    if (!comparePage_ || !before || !after || before == after)
        return;
    if (!before->isSameFolder(*after)) {
        const QString reason =
            TALVENComparePage::failedText(QStringLiteral("they are of two folders, %1 and %2")
                                              .arg(before->displayPath(), after->displayPath()));
        showNote(reason);
        emit comparisonFailed(reason);
        return;
    }
    if (after->scanDate() < before->scanDate())
        std::swap(before, after);
    comparePage_->compareFiles(PathBytes::fromPath(after->scanPath()), {before->scanFilePath(), before->scanDate()},
                               {after->scanFilePath(), after->scanDate()});
}

// --- Scanning ---------------------------------------------------------------

void TALVENScanViewController::scanButtonPressed(QObject* sender)
{
    (void)sender;
    if (isScanRunningNow())
        return;
    OpenPanel panel = folderPanel(QStringLiteral("Scan"));
    QWidget* window = view() ? view()->window() : nullptr;
    QPointer<TALVENScanViewController> self(this);
    panel.beginSheetModalForWindow(window, [self, panel](bool ok) {
        if (ok && self && !self->isScanRunningNow() && panel.URL().isLocalFile())
            self->startFolderScan(panel.URL());
    });
}

bool TALVENScanViewController::scanFolderAtURL(const QUrl& folder)
{
    if (isScanRunningNow() || !folder.isLocalFile())
        return false;
    startFolderScan(folder);
    return true;
}

void TALVENScanViewController::startFolderScan(const QUrl& folder)
{
    if (!services().defaults)
        return;
    auto recorder = TALVENScanRecorder::recordingInHistory(
        store_, *services().defaults, services().notifier,
        oldSystem() ? TALVENHistoryItem::KeyMaker::Own : TALVENHistoryItem::KeyMaker::Qt, scanMeasure());
    if (startScan(std::move(recorder), folder)) {
        if (compareButton_)
            compareButton_->setVisible(false);
    }
}

void TALVENScanViewController::scanShown(const TALVENScanRecorder::Outcome& outcome)
{
    // The key is kept also when the record cannot be stored: the folder's
    // bookmark is under it, so previews still work.
    uuid_ = outcome.record ? outcome.record->scanKey() : QString();
    setDateText(formatDate(QDateTime::currentDateTime()));
    closeComparison();
}

uint64_t TALVENScanViewController::earlierEntriesOf(const QUrl& folder) const
{
    const QString path = displayText(PathBytes::fromURL(folder));
    std::shared_ptr<TALVENHistoryItem> newest;
    for (const std::shared_ptr<TALVENHistoryItem>& item : store_.allItems()) {
        if (!item->scanHost().isEmpty() || item->scanEntries() == 0 || item->scanPath() != path)
            continue;
        if (!newest || item->scanDate() > newest->scanDate())
            newest = item;
    }
    return newest ? newest->scanEntries() : 0;
}

void TALVENScanViewController::scanStored(const TALVENScanRecorder::Outcome& outcome)
{
    if (!outcome.recordError.isEmpty())
        appendNote(notRecordedText(outcome.recordError));
    updateCompareButton();
    TALVENFolderSection::scanStored(outcome);
}

// --- Loading recorded results -----------------------------------------------

void TALVENScanViewController::loadScanResults()
{
    TALVENHistoryStore* store = &store_;
    const bool started = loadStoredResult(LoadKind::AtStart, [this, store]() -> std::optional<StoredResult> {
        std::shared_ptr<TALVENHistoryItem> record = store->getMostRecentScan();
        if (!record)
            return std::nullopt;
        return readRecord(this, std::move(record));
    });
    if (!started)
        showNote(noThreadForLoadText());
}

TALVENFolderSection::StoredResult TALVENScanViewController::readRecord(TALVENScanViewController* section,
                                                                       std::shared_ptr<TALVENHistoryItem> record)
{
    StoredResult result;
    result.root = VNTTreeArchive::readRootFromFile(PathBytes::fromPath(record->scanFilePath()));
    // Called on the main thread only while the section lives.
    result.install = [section, record](std::shared_ptr<VNTFileContainer> root) {
        section->installLoadedResult(record, std::move(root));
    };
    return result;
}

void TALVENScanViewController::loadHistoryItem(const QString& key)
{
    if (isScanRunningNow())
        return;
    std::shared_ptr<TALVENHistoryItem> record = store_.itemForKey(key);
    if (!record)
        return;
    // A result file may hold millions of entries: it is read off the main
    // thread, and the level on screen stays until it is in.
    const bool started = loadStoredResult(LoadKind::Requested, [this, record]() -> std::optional<StoredResult> {
        return readRecord(this, record);
    });
    if (!started)
        showNote(noThreadForLoadText());
}

void TALVENScanViewController::installLoadedResult(std::shared_ptr<TALVENHistoryItem> record,
                                                   std::shared_ptr<VNTFileContainer> root)
{
    setDateText(formatDate(record->scanDate()));
    uuid_ = record->scanKey();

    if (!root) {
        // Nothing is deleted: the record and its file stay for another try.
        setScanFolder(QUrl::fromLocalFile(record->scanPath()));
        showNoResult(PathBytes::fromPath(record->scanPath()));
        showNote(unreadableResultText());
        emit resultInstalled();
        return;
    }

    const QString note = originText(record->scanHost(), root->prunedBelow());
    const uint64_t unreadable = root->unreadableFolders().value_or(0);
    showResult(std::move(root), [this, note, unreadable] {
        setScanFolder(PathBytes::toURL(*drillDownPath()));
        showNote(note);
        closeComparison();
        updateCompareButton();
        if (unreadable > 0)
            showUnreadableNote(unreadable);
        emit resultInstalled();
    });
}

void TALVENScanViewController::quickLookItem(const std::string& path)
{
    // Said once, naming the cause: a recorded scan is often looked at long
    // after its folder was moved or deleted, and an imported one may come
    // from another machine, whose files are not here.
    if (const std::shared_ptr<TALVENHistoryItem> record = uuid_.isEmpty() ? nullptr : store_.itemForKey(uuid_);
        record && !record->scanHost().isEmpty()) {
        showMessage(otherMachineText(record->scanHost()));
        return;
    }
    const std::string folder = PathBytes::fromURL(scanFolderURL());
    if (!folder.empty() && !vanishedItemText(folder).isEmpty()) {
        showMessage(folderGoneText(displayText(folder)));
        return;
    }
    if (const QString gone = vanishedItemText(path); !gone.isEmpty()) {
        showMessage(gone);
        return;
    }
    TALVENQuicklookController* quicklook = services().quicklook ? services().quicklook() : nullptr;
    if (quicklook && !quicklook->quickLookItem(path, uuid_))
        showMessage(noFolderAccessText());
}

// --- Texts ----------------------------------------------------------------------

QString TALVENScanViewController::notRecordedText(const QString& reason)
{
    return QStringLiteral("The scan could not be recorded: %1").arg(reason);
}

QString TALVENScanViewController::folderGoneText(const QString& folder)
{
    return QStringLiteral("The folder \u201c%1\u201d of this scan is gone: it was moved, renamed or deleted since "
                          "the scan, so its files cannot be previewed.")
        .arg(folder);
}

QString TALVENScanViewController::otherMachineText(const QString& host)
{
    return QStringLiteral("This scan was made on \u201c%1\u201d: its files are on that machine, so they cannot be "
                          "previewed here.")
        .arg(host);
}

QString TALVENScanViewController::noFolderAccessText()
{
    return QStringLiteral("The files of this scan cannot be previewed: no link to its folder was kept with the "
                          "record.");
}

QString TALVENScanViewController::originText(const QString& host, uint64_t prunedBelow)
{
    QStringList parts;
    if (!host.isEmpty())
        parts << QStringLiteral("Scanned on %1.").arg(host);
    if (prunedBelow)
        parts << QStringLiteral("Pruned: files under %1 are one entry per folder.")
                     .arg(buildString(VNTNumber::fromDouble(double(prunedBelow))));
    return parts.join(QLatin1Char(' '));
}

QString TALVENScanViewController::noThreadForLoadText()
{
    return QStringLiteral("The recorded scan could not be loaded: the system refused a new thread.");
}

void TALVENScanViewController::resultRefreshed(const std::shared_ptr<VNTFileContainer>& root)
{
    const TALVENHistoryStore::ItemPointer record = uuid_.isEmpty() ? nullptr : store_.itemForKey(uuid_);
    if (!record || !root) {
        emit refreshStored();
        return;
    }
    TALVENHistoryStore* store = &store_;
    storeRefreshed([store, record, root]() -> QString {
        std::string error;
        const QString file = record->scanFilePath();
        if (file.isEmpty())
            return QStringLiteral("the document directory is not known");
        if (!VNTTreeArchive::writeRootToFile(*root, PathBytes::fromPath(file), &error))
            return TALVENScanRecorder::reasonOf(error);
        // The record as stored now (a refresh before this one may have replaced it).
        const TALVENHistoryStore::ItemPointer current = store->itemForKey(record->scanKey());
        if (!current)
            return QString(); // removed meanwhile: nothing to mark
        auto updated = std::make_shared<TALVENHistoryItem>(*current);
        updated->setScanTotal(buildString(VNTNumber::fromDouble(static_cast<double>(root->valueOfSubitems()))));
        updated->setScanRefreshed(QDateTime::currentDateTime());
        if (store->replaceItem(current, updated)) {
            if (const TALVENHistoryStore::SaveResult saved = store->saveChanges(); !saved)
                return saved.error();
        }
        return QString();
    });
}

void TALVENScanViewController::resultEdited(const std::shared_ptr<VNTFileContainer>& root)
{
    std::shared_ptr<TALVENHistoryItem> record = uuid_.isEmpty() ? nullptr : store_.itemForKey(uuid_);
    if (!record)
        return;
    record->setScanTotal(buildString(VNTNumber::fromDouble(static_cast<double>(root->valueOfSubitems()))));
    record->setScanChanged(QDateTime::currentDateTime());
    TALVENHistoryStore* store = &store_;
    storeEditedResult(root, PathBytes::fromPath(record->scanFilePath()), [store] { (void)store->saveChanges(); });
}
