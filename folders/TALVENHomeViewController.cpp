// The home-folder section: the setup page and its check, the bookmark, the
// scans under the bookmark's access, and "scanhome.archive" with its date;
// showing, sorting and drilling are TALVENFolderSection's.

#include "folders/TALVENHomeViewController.h"

#include "platform/Alert.h"
#include "platform/AppPreferences.h"
#include "platform/Bookmark.h"
#include "platform/DocumentDirectory.h"
#include "platform/OpenPanel.h"
#include "platform/Threads.h"
#include "platform/UserDefaults.h"
#include "quicklook/TALVENQuicklookController.h"
#include "scan/VNTTreeArchive.h"

#include <QFile>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

// The key the bookmark is stored under: storeHomeFolder() writes it, checkSetupMode() reads it and
// forgetHomeFolder() removes it. A changed string would send a section that is already set up back
// to the setup page.
const QString kHomeFolderKey = QStringLiteral("homeFolder");
const QString kArchiveName = QStringLiteral("scanhome.archive");

// The device and inode of a folder, links followed; false when it cannot be examined.
bool folderIdentity(const QByteArray& path, dev_t* device, ino_t* inode)
{
    struct stat info {};
    // stat() follows links, so a link to a folder gives the folder's own identity. The outputs are
    // written only on success; a caller must not read them after false.
    if (path.isEmpty() || ::stat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    *device = info.st_dev;
    *inode = info.st_ino;
    return true;
}

// The home directory of the password database, then $HOME.
std::vector<QByteArray> homeDirectories()
{
    std::vector<QByteArray> homes;
    // The strings of `entry` point into this buffer, so pw_dir has to be copied into `homes`
    // before the function returns.
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // getpwuid_r() also returns 0 when the user has no entry and then leaves `found` null, so the
    // result code alone is not enough.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        homes.emplace_back(found->pw_dir);
    // An unset or empty HOME adds nothing. When both sources name the same folder it is listed
    // twice, which does no harm: isHomeFolder() stops at the first match.
    if (const char* home = std::getenv("HOME"); home && *home)
        homes.emplace_back(home);
    return homes;
}

} // namespace

TALVENHomeViewController::TALVENHomeViewController(QObject* parent, TALVENTrashServices trash)
    : TALVENFolderSection(QStringLiteral("TALVENHomeViewController"), QStringLiteral("TALVENFolderCell"), parent,
                          std::move(trash))
{
}

TALVENHomeViewController::~TALVENHomeViewController()
{
    // Not empty only between a started scan and scanEnded(), so this releases the access of a scan
    // that was still going when the section is destroyed.
    if (!scanAccess_.isEmpty())
        Bookmark::stopAccessingSecurityScopedResource(scanAccess_);
}

void TALVENHomeViewController::awakeFromNib()
{
    if (!firstRunFlag_)
        return;
    firstRunFlag_ = false;
    const AppPreferences* preferences = AppPreferences::current();
    const bool oldSystem = preferences && preferences->run10p7Mode();
    setUpResultsPage(oldSystem);
    if (oldSystem && continueButton_)
        continueButton_->set10p7Mode();

    // Called for two things: the answer, and homeFolder_, which the lines below read. It has to
    // come before them.
    if (checkSetupMode()) {
        showPage(SetupPage);
        return;
    }
    showPage(ResultsPage);
    scanFolder_ = homeFolder_;
    setFolderPath(pathBytesOfURL(homeFolder_));
    setText(totalLabel_, QString());
    loadScanResults();
}

bool TALVENHomeViewController::checkSetupMode()
{
    // homeFolder_ is replaced even when nothing resolves; it is then empty, and scanClicked()
    // leads back to the setup page.
    homeFolder_ = Bookmark::URLByResolvingBookmarkForKey(UserDefaults::standardUserDefaults(), kHomeFolderKey);
    return homeFolder_.isEmpty();
}

int TALVENHomeViewController::currentPage() const
{
    return tabView_ ? tabView_->currentIndex() : -1;
}

void TALVENHomeViewController::showPage(Page page)
{
    // The Page value is used directly as the index in the stacked widget, so the enum's numbers
    // must match the order of the pages in the view.
    if (tabView_)
        tabView_->setCurrentIndex(page);
}

void TALVENHomeViewController::showMessage(QWidget* window, const QString& text, std::function<void(int)> completion)
{
    Alert alert;
    alert.addButtonWithTitle(QStringLiteral("ok"));
    alert.setMessageText(QStringLiteral("Vantory Message"));
    alert.setInformativeText(text);
    alert.setAlertStyle(Alert::Warning);
    alert.beginSheetModalForWindow(window, std::move(completion));
}

void TALVENHomeViewController::showMessage(const QString& text)
{
    showMessage(view() ? view()->window() : nullptr, text, [](int) {});
}

OpenPanel TALVENHomeViewController::homeFolderPanel()
{
    return folderPanel(QStringLiteral("Save"));
}

bool TALVENHomeViewController::storeHomeFolder(const QUrl& folder)
{
    const QByteArray bookmark = Bookmark::bookmarkDataForURL(folder);
    if (bookmark.isNull())
        return false;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject(bookmark, kHomeFolderKey);
    defaults.synchronize();
    return true;
}

void TALVENHomeViewController::forgetHomeFolder()
{
    // Only the stored setting changes here. The method is static, so a living section keeps its
    // homeFolder_ until checkSetupMode() runs again.
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // A URL without a scheme cannot be bookmarked, and storing no bookmark
    // removes the key; it is also removed outright.
    Bookmark::storeBookmarkForURL(defaults, QUrl(QStringLiteral("/Temp")), kHomeFolderKey);
    defaults.removeObjectForKey(kHomeFolderKey);
    defaults.synchronize();
}

// --- Setup --------------------------------------------------------------------

void TALVENHomeViewController::continueClicked()
{
    OpenPanel panel = homeFolderPanel();
    QWidget* window = view() ? view()->window() : nullptr;
    // The section may be destroyed while the sheet is open, so the callback checks this guarded
    // pointer before it uses the section. The panel is captured by value because the local one is
    // gone by then.
    QPointer<TALVENHomeViewController> self(this);
    panel.beginSheetModalForWindow(window, [self, panel](bool ok) {
        if (ok && self)
            self->chooseHomeFolder(panel.URL());
    });
}

void TALVENHomeViewController::chooseHomeFolder(const QUrl& folder)
{
    // A URL that is not local is turned away before its path is asked for. Nothing has been stored
    // or changed at this point, so a wrong choice leaves the earlier setting in place.
    if (!folder.isLocalFile() || !isHomeFolder(folder.toLocalFile())) {
        showMessage(notHomeFolderText());
        return;
    }
    if (!storeHomeFolder(folder)) {
        // The folder went away after the panel closed: nothing is stored,
        // and the setup page stays, so Scan never runs without a folder.
        showMessage(folderNotUsableText());
        return;
    }
    homeFolder_ = folder;
    scanFolder_ = folder;
    setFolderPath(pathBytesOfURL(folder));
    setText(totalLabel_, QString());
    if (tableView_)
        tableView_->reloadData();
    showPage(ResultsPage);
    // What Scan uses is what the stored bookmark resolves to.
    if (checkSetupMode())
        showPage(SetupPage);
}

bool TALVENHomeViewController::isHomeFolder(const QString& path)
{
    dev_t device = 0;
    ino_t inode = 0;
    if (!folderIdentity(QFile::encodeName(path), &device, &inode))
        return false;
    // Device and inode are compared together, since an inode number is unique only within one file
    // system. A path that reaches the home folder through a link matches too, because both sides
    // are examined with links followed.
    for (const QByteArray& home : homeDirectories()) {
        dev_t homeDevice = 0;
        ino_t homeInode = 0;
        if (folderIdentity(home, &homeDevice, &homeInode) && homeDevice == device && homeInode == inode)
            return true;
    }
    return false;
}

// --- The stored result ---------------------------------------------------------------

QString TALVENHomeViewController::itemArchivePath()
{
    const QString folder = documentDirectory();
    // Without a document directory the path is empty. creationDateOfFile() answers that with an
    // invalid date, so loadScanResults() ends without a result.
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + kArchiveName;
}

QDateTime TALVENHomeViewController::creationDateOfFile(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.isEmpty())
        return {};
    struct statx info {};
    if (::statx(AT_FDCWD, bytes.constData(), 0, STATX_BTIME | STATX_MTIME, &info) != 0)
        return {};
    // stx_mask tells which fields the file system really filled in; the birth time may be missing
    // even though it was asked for.
    const struct statx_timestamp& stamp = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime;
    // Seconds and nanoseconds become milliseconds: 1700000000 s and 250000000 ns give
    // 1700000000250.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(stamp.tv_sec) * 1000 + stamp.tv_nsec / 1000000);
}

void TALVENHomeViewController::loadScanResults()
{
    // Taken on the main thread before the work starts; installLoadedResult() compares it with the
    // value at arrival to see whether a scan was started in between.
    const uint64_t generation = installGeneration_;
    // The worker holds its own share of the flags, so it can set one even after the section is
    // gone. It must not touch the section itself.
    std::shared_ptr<Flags> flags = flags_;
    const QString file = itemArchivePath();
    QPointer<TALVENHomeViewController> self(this);
    const bool started = runInBackground([generation, flags, file, self] {
        const QDateTime date = creationDateOfFile(file);
        if (!date.isValid())
            return;   // no stored result: the results page stays empty
        std::shared_ptr<VNTFileContainer> root = VNTTreeArchive::readRootFromFile(pathBytesOf(file));
        if (root)
            (void)root->valueOfSubitems();
        // Set before the result is handed over. installLoadedResult() clears it on both of its
        // early returns; otherwise the tree goes on to showResult(). A null root is handed over as
        // well, so that the unreadable file gets its note.
        flags->lockDrillDown = true;
        // The lambda is mutable so that the tree can be moved out of its capture. If the section
        // has gone, the tree is released in the background instead of on the main thread.
        runOnMainThread([self, generation, date, root = std::move(root)]() mutable {
            if (self)
                self->installLoadedResult(generation, date, std::move(root));
            else
                releaseInBackground(std::move(root));
        });
    });
    if (!started)
        showNote(QStringLiteral("The stored result could not be loaded: the system refused a new thread."));
}

void TALVENHomeViewController::installLoadedResult(uint64_t generation, const QDateTime& date,
                                                   std::shared_ptr<VNTFileContainer> root)
{
    // A scan was started meanwhile: its result will be shown.
    if (generation != installGeneration_ || isScanRunningNow()) {
        flags_->lockDrillDown = false;
        releaseInBackground(std::move(root));
        return;
    }
    if (!root) {
        // The file stays as it is until a completed scan replaces it.
        showNoResult(pathBytesOfURL(homeFolder_));
        setText(dateLabel_, QString());
        showNote(unreadableResultText());
        flags_->lockDrillDown = false;
        emit resultInstalled();
        return;
    }
    setText(dateLabel_, formatDate(date));
    showResult(std::move(root), [this] {
        showNote(QString());
        emit resultInstalled();
    });
}

// --- Scanning -------------------------------------------------------------------

void TALVENHomeViewController::scanClicked()
{
    // While saving_ is set the last result is still being written to the same archive path that a
    // new scan would use.
    if (isScanRunningNow() || saving_)
        return;
    if (homeFolder_.isEmpty()) {
        showPage(SetupPage);
        return;
    }
    // Access is opened before the scan starts, since the walk needs it. Each start needs one stop:
    // here when startScan() refuses, otherwise in scanEnded() or the destructor.
    Bookmark::startAccessingSecurityScopedResource(homeFolder_);
    auto recorder = TALVENScanRecorder::savingToFile(itemArchivePath(), scanMeasure());
    if (!startScan(std::move(recorder), homeFolder_)) {
        Bookmark::stopAccessingSecurityScopedResource(homeFolder_);
        return;
    }
    // The URL that was opened is kept apart from homeFolder_, so the matching stop gets the same
    // URL even if homeFolder_ is set anew meanwhile.
    scanAccess_ = homeFolder_;
    // Counted only once the scan has started, so a refused scan does not discard a load in
    // progress. A load begun at 0 that arrives when the count is 1 is dropped, even if the scan
    // has already ended.
    ++installGeneration_;
}

void TALVENHomeViewController::scanEnded(const TALVENScanRecorder::Outcome& outcome)
{
    if (!scanAccess_.isEmpty())
        Bookmark::stopAccessingSecurityScopedResource(scanAccess_);
    // Cleared so that the destructor does not stop the same access a second time.
    scanAccess_.clear();
    // A completed result is shown while it is written; the next scan waits
    // for the file, and the date follows it.
    saving_ = !outcome.cancelled && !outcome.failed();
    // After a cancelled or failed scan the button is usable at once; after a completed one it
    // stays disabled until scanStored() enables it.
    if (scanButton_)
        scanButton_->setEnabled(!saving_);
}

void TALVENHomeViewController::scanShown(const TALVENScanRecorder::Outcome& outcome)
{
    (void)outcome;
}

void TALVENHomeViewController::scanStored(const TALVENScanRecorder::Outcome& outcome)
{
    saving_ = false;
    if (scanButton_)
        scanButton_->setEnabled(true);
    if (outcome.recordError.isEmpty()) {
        // The date is read back from the written file, the same source loadScanResults() uses, so
        // the label agrees with the one shown at the next start.
        if (const QDateTime date = creationDateOfFile(itemArchivePath()); date.isValid())
            setText(dateLabel_, formatDate(date));
    } else {
        appendNote(notSavedText(outcome.recordError));
    }
    TALVENFolderSection::scanStored(outcome);
}

void TALVENHomeViewController::quickLookItem(const std::string& path)
{
    // The path comes from a stored or earlier scan, so the item may no longer exist; a message
    // then takes the place of the preview.
    if (const QString gone = vanishedItemText(path); !gone.isEmpty()) {
        showMessage(gone);
        return;
    }
    TALVENQuicklookController::sharedStore().quickLookItem(path);
}

// --- Texts ----------------------------------------------------------------------

QString TALVENHomeViewController::notHomeFolderText()
{
    return QStringLiteral("The folder was not your home folder.\nPlease select your home folder again.");
}

QString TALVENHomeViewController::folderNotUsableText()
{
    return QStringLiteral("The folder could not be used.\nPlease choose it again.");
}

QString TALVENHomeViewController::notSavedText(const QString& reason)
{
    return QStringLiteral("The result could not be saved: %1").arg(reason);
}

void TALVENHomeViewController::resultEdited(const std::shared_ptr<VNTFileContainer>& root)
{
    // This is the path scans save to and loadScanResults() reads, so all three must keep using
    // itemArchivePath().
    storeEditedResult(root, pathBytesOf(itemArchivePath()));
}
