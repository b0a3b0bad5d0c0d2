// The folder-scan section: the open panel, the scan and the load steps on
// background threads, and the record of each completed scan; showing,
// sorting and drilling are TALVENFolderSection's.

#include "folders/TALVENScanViewController.h"

#include "controls/TALVENButton.h"
#include "folders/TALVENComparePage.h"

#include "history/TALVENHistoryItem.h"
#include "history/TALVENHistoryStore.h"
#include "history/TALVENHistoryViewController.h"
#include "platform/AppPreferences.h"
#include "platform/OpenPanel.h"
#include "platform/Threads.h"
#include "platform/UserDefaults.h"
#include "quicklook/TALVENQuicklookController.h"
#include "scan/VNTTreeArchive.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QFile>
#include <QStackedWidget>

namespace {

// Starts folder scans and brings recorded ones back, reading result files on background threads
// and installing them on the main one. A loaded tree goes from readRecordAndInstall to
// installLoadedResult, which shows it just when installGeneration_ still equals the number given
// to that load; a newer load or a started scan raises the number and so outdates it. uuid_ ties
// the result on screen to its history record, and the compare button, the previews and the saving
// of edits look the record up through it. awakeFromNib comes before the rest, since it sets up the
// pages and the compare button.
QUrl URLOfPathBytes(const std::string& path)
{
    // The size is passed along with the pointer, so the length does not depend on a terminating
    // zero. decodeName applies Qt's file name decoding to the bytes before the URL is made.
    return QUrl::fromLocalFile(QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size()))));
}

} // namespace

TALVENScanViewController::TALVENScanViewController(QObject* parent, TALVENTrashServices trash)
    : TALVENScanViewController(TALVENHistoryStore::sharedStore(), parent, std::move(trash))
{
}

TALVENScanViewController::TALVENScanViewController(TALVENHistoryStore& store, QObject* parent,
                                                   TALVENTrashServices trash)
    : TALVENFolderSection(QStringLiteral("TALVENScanViewController"), QStringLiteral("TALVENScanCell"), parent,
                          std::move(trash))
    , store_(store)
{
}

TALVENScanViewController::~TALVENScanViewController() = default;

void TALVENScanViewController::awakeFromNib()
{
    if (!firstRunFlag_)
        return;
    // Cleared before the set-up work, so that a nested call during that work returns at once
    // instead of building the pages twice.
    firstRunFlag_ = false;
    const AppPreferences* preferences = AppPreferences::current();
    // Without current preferences the mode passed is false.
    setUpResultsPage(preferences && preferences->run10p7Mode());
    setUpComparePage();
    loadScanResults();
}

// --- Comparing --------------------------------------------------------------

void TALVENScanViewController::setUpComparePage()
{
    QWidget* page = view();
    // Without a view, comparePage_, pages_ and compareButton_ stay null; the methods below test
    // them for that reason.
    if (!page)
        return;
    comparePage_ = new TALVENComparePage();
    pages_ = TALVENComparePage::installInView(page, comparePage_);
    // The page is brought to the front by this signal and not by compareHistoryItems, so the
    // results stay visible while the files are still being compared.
    connect(comparePage_, &TALVENComparePage::comparisonShown, this, [this] {
        pages_->setCurrentWidget(comparePage_);
        emit comparisonShown();
    });
    // A failure leaves the page on screen as it is and passes the reason on, both as the note and
    // as this section's own signal.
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
        // Hidden until updateCompareButton finds an earlier record to compare with.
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
    // Index 0 is the results page. Calling this when that page is already in front changes
    // nothing.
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
    // Needs uuid_ to be set and its record to be in the store, so it is called after a load is
    // shown and after a scan is stored, not as soon as a scan is shown.
    if (compareButton_)
        compareButton_->setVisible(!uuid_.isEmpty() && previousScanOf(uuid_) != nullptr);
}

void TALVENScanViewController::compareWithPreviousClicked()
{
    // Looked up again at the click, because the history may have changed since the button was made
    // visible.
    if (const std::shared_ptr<TALVENHistoryItem> previous = previousScanOf(uuid_))
        compareHistoryItems(previous->scanKey(), uuid_);
}

void TALVENScanViewController::compareHistoryItems(const QString& firstKey, const QString& secondKey)
{
    std::shared_ptr<TALVENHistoryItem> before = store_.itemForKey(firstKey);
    std::shared_ptr<TALVENHistoryItem> after = store_.itemForKey(secondKey);
    // A missing page, an unknown key or the same record on both sides ends the call here, with
    // neither a note nor a signal.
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
    // Puts the older record first whatever the order of the keys: given a scan of May and then one
    // of March, the pointers are swapped and March becomes "before". Equal dates keep the caller's
    // order. The records themselves are not touched.
    if (after->scanDate() < before->scanDate())
        std::swap(before, after);
    comparePage_->compareFiles(pathBytesOf(after->scanPath()), {before->scanFilePath(), before->scanDate()},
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
    // The sheet's answer comes later, when the section may already be destroyed; the QPointer is
    // null then and the answer is dropped.
    QPointer<TALVENScanViewController> self(this);
    panel.beginSheetModalForWindow(window, [self, panel](bool ok) {
        // The running scan is tested again because one may have started while the sheet was open,
        // for example through scanFolderAtURL.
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
    auto recorder = TALVENScanRecorder::recordingInHistory(store_, UserDefaults::standardUserDefaults(), scanMeasure());
    if (startScan(std::move(recorder), folder)) {
        // Raised only once the scan has started: a load still under way with number 4 no longer
        // matches 5 and is dropped. If the scan cannot start, the number stays and that load may
        // still be installed.
        ++installGeneration_;
        if (compareButton_)
            compareButton_->setVisible(false);
    }
}

void TALVENScanViewController::scanShown(const TALVENScanRecorder::Outcome& outcome)
{
    // The key is kept also when the record cannot be stored: the folder's
    // bookmark is under it, so previews still work.
    uuid_ = outcome.record ? outcome.record->scanKey() : QString();
    // The time of showing is used here, while a loaded result takes the date from its record.
    setText(dateLabel_, formatDate(QDateTime::currentDateTime()));
    closeComparison();
}

uint64_t TALVENScanViewController::earlierEntriesOf(const QUrl& folder) const
{
    // Both sides are compared as display text, so the bytes of the folder's path are converted
    // before the search.
    const QString path = displayText(pathBytesOfURL(folder));
    std::shared_ptr<TALVENHistoryItem> newest;
    for (const std::shared_ptr<TALVENHistoryItem>& item : store_.allItems()) {
        // Skips records that name a host, which come from another machine, records with a count of
        // 0, which say nothing about the size, and records of other paths.
        if (!item->scanHost().isEmpty() || item->scanEntries() == 0 || item->scanPath() != path)
            continue;
        // Keeps the latest date whatever the order of the list; of two records with the same date
        // the first one met stays. With 900 entries in March and 1200 in May, the answer is 1200.
        if (!newest || item->scanDate() > newest->scanDate())
            newest = item;
    }
    return newest ? newest->scanEntries() : 0;
}

void TALVENScanViewController::scanStored(const TALVENScanRecorder::Outcome& outcome)
{
    if (!outcome.recordError.isEmpty())
        appendNote(notRecordedText(outcome.recordError));
    // Follows the storing step because the lookup needs this scan's own record in the store; if it
    // is not there, the button stays hidden.
    updateCompareButton();
    TALVENFolderSection::scanStored(outcome);
}

// --- Loading recorded results -----------------------------------------------

void TALVENScanViewController::loadScanResults()
{
    // Takes the current number without raising it, so a load or scan asked for later outdates this
    // first load.
    const uint64_t generation = installGeneration_;
    std::shared_ptr<Flags> flags = flags_;
    // The background step uses the store directly and not through the section, which may be
    // destroyed meanwhile. The store therefore has to outlive the step.
    TALVENHistoryStore* store = &store_;
    QPointer<TALVENScanViewController> self(this);
    const bool started = runInBackground([generation, flags, store, self] {
        // With an empty history nothing is installed and no note is shown.
        if (std::shared_ptr<TALVENHistoryItem> record = store->getMostRecentScan())
            readRecordAndInstall(generation, flags, std::move(record), self);
    });
    if (!started)
        showNote(noThreadForLoadText());
}

// Background step: reads the record's result file and hands it to the
// section on the main thread.
void TALVENScanViewController::readRecordAndInstall(uint64_t generation, const std::shared_ptr<Flags>& flags,
                                                    std::shared_ptr<TALVENHistoryItem> record,
                                                    QPointer<TALVENScanViewController> self)
{
    std::shared_ptr<VNTFileContainer> root = VNTTreeArchive::readRootFromFile(pathBytesOf(record->scanFilePath()));
    // The folder totals are worked out here, not on the main thread.
    if (root)
        (void)root->valueOfSubitems();
    // Locks drilling before the result is handed over, so the old level is not left while the new
    // one is on its way. installLoadedResult lifts the lock itself when it drops the load or has
    // no tree. The flags are shared, so this write is valid even after the section is gone.
    flags->lockDrillDown = true;
    // The lambda is mutable so that the captured tree can be moved out. If the section is gone,
    // the tree is released in the background, since freeing a large one would hold up the main
    // thread.
    runOnMainThread([self, generation, record = std::move(record), root = std::move(root)]() mutable {
        if (self)
            self->installLoadedResult(generation, record, root);
        else
            releaseInBackground(std::move(root));
    });
}

void TALVENScanViewController::loadHistoryItem(const QString& key)
{
    if (isScanRunningNow())
        return;
    std::shared_ptr<TALVENHistoryItem> record = store_.itemForKey(key);
    if (!record)
        return;
    loadRecordInBackground(std::move(record));
}

// A result file may hold millions of entries: it is read off the main
// thread, and the level on screen stays until it is in.
void TALVENScanViewController::loadRecordInBackground(std::shared_ptr<TALVENHistoryItem> record)
{
    // The next number is worked out here but stored only after the thread has started. With the
    // counter at 4, this load carries 5; if the thread is refused the counter stays 4, and a load
    // already running with 4 still matches.
    const uint64_t generation = installGeneration_ + 1;
    std::shared_ptr<Flags> flags = flags_;
    QPointer<TALVENScanViewController> self(this);
    if (!runInBackground([generation, flags, record, self] { readRecordAndInstall(generation, flags, record, self); })) {
        // The level on screen stays; a load already under way goes on.
        showNote(noThreadForLoadText());
        return;
    }
    installGeneration_ = generation;
}

void TALVENScanViewController::installLoadedResult(uint64_t generation, std::shared_ptr<TALVENHistoryItem> record,
                                                   std::shared_ptr<VNTFileContainer> root)
{
    // A scan or another load was asked for since: that one will be shown,
    // and until then the level on screen may be browsed again.
    if (generation != installGeneration_ || isScanRunningNow()) {
        flags_->lockDrillDown = false;
        releaseInBackground(std::move(root));
        return;
    }
    setText(dateLabel_, formatDate(record->scanDate()));
    // Set before the tree is checked, so that even an unreadable result is tied to its record.
    uuid_ = record->scanKey();

    if (!root) {
        // Nothing is deleted: the record and its file stay for another try.
        scanFolder_ = QUrl::fromLocalFile(record->scanPath());
        showNoResult(pathBytesOf(record->scanPath()));
        showNote(unreadableResultText());
        flags_->lockDrillDown = false;
        emit resultInstalled();
        return;
    }

    // The note and the count of unreadable folders are taken before the tree is moved into
    // showResult, as root is empty afterwards.
    const QString note = originText(record->scanHost(), root->prunedBelow());
    // A tree that holds no such count is treated like one with 0 unreadable folders, so no extra
    // note appears.
    const uint64_t unreadable = root->unreadableFolders().value_or(0);
    // The rest waits in a callback, so the folder, the notes and the signal change together with
    // the level shown. updateCompareButton relies on uuid_, which was set above.
    showResult(std::move(root), [this, note, unreadable] {
        scanFolder_ = URLOfPathBytes(*drillDownPath_);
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
        // This test comes before those on the disk, because a path from another machine may by
        // chance exist here and would then preview the wrong file.
        showMessage(otherMachineText(record->scanHost()));
        return;
    }
    // The scanned folder is tested before the item, so that when the whole folder is gone the
    // message names it and not the single file.
    const std::string folder = pathBytesOfURL(scanFolder_);
    if (!folder.empty() && !vanishedItemText(folder).isEmpty()) {
        showMessage(folderGoneText(displayText(folder)));
        return;
    }
    if (const QString gone = vanishedItemText(path); !gone.isEmpty()) {
        showMessage(gone);
        return;
    }
    // False from the preview controller is reported as missing access to the folder.
    if (!TALVENQuicklookController::sharedStore().quickLookItem(path, uuid_))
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
    // Each part is added only if it applies: host "alpha" with prunedBelow 0 gives "Scanned on
    // alpha.", and neither gives an empty text. With both, a space joins the two sentences.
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

void TALVENScanViewController::resultEdited(const std::shared_ptr<VNTFileContainer>& root)
{
    std::shared_ptr<TALVENHistoryItem> record = uuid_.isEmpty() ? nullptr : store_.itemForKey(uuid_);
    // Without a record there is no result file to write to, so the edit stays in the tree in
    // memory.
    if (!record)
        return;
    // The total is taken again from the edited tree and kept as formatted text, so the record
    // agrees with the file about to be written.
    record->setScanTotal(buildString(VNTNumber::fromDouble(static_cast<double>(root->valueOfSubitems()))));
    record->setScanChanged(QDateTime::currentDateTime());
    TALVENHistoryStore* store = &store_;
    // Saving the history is left to the callback, which holds the store's pointer and not the
    // section, so it does not depend on the section still existing.
    storeEditedResult(root, pathBytesOf(record->scanFilePath()), [store] { (void)store->saveChanges(); });
}
