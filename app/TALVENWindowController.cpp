// The main window's set-up, its sidebar and tabs, and the calls forwarded to
// the sections. The links to other applications and pages are in
// TALVENWindowControllerLinks.cpp.

#include "app/TALVENWindowController.h"

#include "app/TALVENRate.h"
#include "controls/TALVENTitleView.h"
#include "drives/TALVENDriveViewController.h"
#include "folders/TALVENHomeViewController.h"
#include "folders/TALVENScanViewController.h"
#include "history/TALVENHistoryViewController.h"
#include "platform/Alert.h"
#include "platform/Application.h"
#include "platform/Launcher.h"
#include "platform/PreviewPanel.h"
#include "platform/TableCellView.h"
#include "platform/Trash.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QSplitterHandle>
#include <QVBoxLayout>

namespace {

// Device RGB (0.36718, 0.36718, 0.36718): the window's mid grey.
constexpr float kWindowGrey = 0.36718f;

} // namespace

TALVENWindowController::TALVENWindowController(QObject* parent)
    : QObject(parent)
{
}

// A delegate that has meanwhile been linked to another controller keeps that link.
TALVENWindowController::~TALVENWindowController()
{
    // The delegate may be gone already (it is made first by the same file and
    // destroyed first); the guarded pointer answers only a live one.
    if (linkedDelegate_ && linkedDelegate_->windowController() == this)
        linkedDelegate_->setWindowController(nullptr);
}

// Before awakeFromNib() has run, the delegate set from outside is asked directly. After it,
// firstRunFlag_ is false and only the guarded link counts, so the plain pointer is never followed
// once the delegate may be gone. In the remaining cases the controller makes a delegate of its
// own, once, and keeps it.
TALVENAppContext& TALVENWindowController::context()
{
    // Once linked, only a delegate that still lives is asked: the outlet is
    // a plain pointer, and the delegate goes first at the end.
    if (linkedDelegate_)
        return linkedDelegate_->context();
    if (appDelegate_ && firstRunFlag_)
        return appDelegate_->context();
    if (!ownDelegate_)
        ownDelegate_ = std::make_unique<TALVENAppDelegate>();
    return ownDelegate_->context();
}

// Runs once for each interface file that names this object as its owner, but sets the window up
// only the first time. The order matters: the link to the delegate comes first because
// makeSections() needs context(), and the sections stand before the sidebar selects one.
void TALVENWindowController::awakeFromNib()
{
    if (!firstRunFlag_) {
        // A later file, the preference sheet's: nothing of the window
        // changes; on 10.7, which posts no notification, the sheet's two
        // notification check boxes are turned off.
        if (appDelegate_ && appDelegate_->run10p7Mode()) {
            if (showNotificationCheck_)
                showNotificationCheck_->setEnabled(false);
            if (notificationSoundCheck_)
                notificationSoundCheck_->setEnabled(false);
        }
        return;
    }
    // Cleared before anything else, so a further call made during the set-up takes the short path
    // above.
    firstRunFlag_ = false;

    if (appDelegate_) {
        appDelegate_->setWindowController(this);
        linkedDelegate_ = appDelegate_;
    }
    if (window_) {
        // Both size signals end in windowDidResize(); the frame that contentFrameChanged carries
        // is dropped, as the slot reads the window's content rectangle itself.
        connect(window_, &TALVENWindow::windowWillEnterFullScreen, this, &TALVENWindowController::willEnterFull);
        connect(window_, &TALVENWindow::windowWillExitFullScreen, this, &TALVENWindowController::willExitFull);
        connect(window_, &TALVENWindow::windowDidResize, this, &TALVENWindowController::windowDidResize);
        connect(window_, &TALVENWindow::contentFrameChanged, this, &TALVENWindowController::windowDidResize);
        window_->setDelegate(this);
        // A folder dropped anywhere on the window is scanned.
        window_->setAcceptDrops(true);
        window_->installEventFilter(this);
    }
    if (fullscreenMenuItem_) {
        // The desktop's own full-screen keys, besides what the file gives.
        QList<QKeySequence> keys = fullscreenMenuItem_->shortcuts();
        // Keys the file already gives are not added twice.
        for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::FullScreen)) {
            if (!keys.contains(key))
                keys.append(key);
        }
        fullscreenMenuItem_->setShortcuts(keys);
    }
    // dressWindow() centres the window, so the stored frame has to be restored after it or the
    // centring would override it.
    dressWindow();
    restoreWindowFrame();
    makeSections();
    connectMapMenuItem();
    if (outlineTable_) {
        // Data source and delegate are set before the reload, since the row count and the cells
        // come from this object.
        outlineTable_->setDataSource(this);
        outlineTable_->setDelegate(this);
        outlineTable_->reloadData();
        outlineTable_->selectRowIndexes(Drives, false);
    }
    hideEmptyLinks();
    updateApplicationItems();
    setUpMenuKeys();

    TALVENAppContext& shared = context();
    rateAndReview_ = new TALVENRate(appStoreIdentifier(shared.defaults()), shared.defaults(), shared.launcher(),
                                    shared.alertRunner(), this);
    // Comes last because the alert can appear at once when the window is already on screen; by
    // then the sections and menus are ready.
    rateAndReview_->checkRateAndReview(window_);
}

// Does nothing without a window. The title view takes its height from the window here, so the
// window's title bar height has to be set before this runs.
void TALVENWindowController::dressWindow()
{
    if (!window_)
        return;
    QPalette palette = window_->palette();
    const QColor grey = QColor::fromRgbF(kWindowGrey, kWindowGrey, kWindowGrey, 1.0f);
    // Set for all three groups, or the grey would give way to the theme's colour when the window
    // loses the focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Window, grey);
    window_->setPalette(palette);
    window_->setAutoFillBackground(true);

    // The drawn title bar spans the whole window, behind everything else;
    // the title strip's controls stay in front of it.
    titleview_ = new TALVENTitleView(window_->rect(), window_);
    titleview_->setObjectName(QStringLiteral("titleview"));
    titleview_->setTitleBarHeight(window_->titleBarHeight());
    // Mouse presses pass through the title view. childAt() skips such a widget too, so
    // TALVENWindow::isTitleDragArea() sees only the real controls of the strip.
    titleview_->setAttribute(Qt::WA_TransparentForMouseEvents);
    titleview_->lower();
    titleview_->show();

    window_->setWindowButtonsOnLeft(Application::windowButtonsOnLeft());
    window_->center();

    if (splitView_) {
        // The sidebar keeps its width when the window is resized, and the
        // divider cannot be dragged.
        for (int i = 0; i < splitView_->count(); ++i)
            splitView_->setStretchFactor(i, splitViewShouldAdjustSizeOfSubview(i) ? 1 : 0);
        // Starts at 1 because a splitter's handle 0 is always hidden; handle i lies before widget
        // i.
        for (int i = 1; i < splitView_->count(); ++i) {
            if (QSplitterHandle* handle = splitView_->handle(i)) {
                handle->setEnabled(false);
                handle->setCursor(Qt::ArrowCursor);
            }
        }
    }
}

// Makes the four sections and puts each view on its tab page. A missing tab view or page leaves
// the section made but its view unplaced.
void TALVENWindowController::makeSections()
{
    // Each section gets the members of the context it uses, and nothing else.
    TALVENAppContext& shared = context();
    dvc_ = new TALVENDriveViewController(shared.driveServices(), this);
    trash_ = std::make_shared<const Trash>(Trash::Places::ofUser());
    TALVENSectionServices folders = shared.folderServices();
    // The home and scan sections get the same services. The function in them asks this controller
    // whether a scan runs over a path, so it must not be called after the controller is gone.
    folders.trash = {trash_, [this](const std::string& path) { return scanRunningOver(path); }};
    hvc_ = new TALVENHomeViewController(folders, this);
    avc_ = new TALVENScanViewController(folders, shared.historyStore(), this);
    lvc_ = new TALVENHistoryViewController(shared.historyStore(), &shared.preferences(), &shared.historyRequests(), this);
    // The line of entries a level leaves out opens the preferences that do it.
    for (TALVENFolderSection* section : {static_cast<TALVENFolderSection*>(hvc_), static_cast<TALVENFolderSection*>(avc_)})
        connect(section, &TALVENFolderSection::preferencesRequested, this, &TALVENWindowController::showPreferenceSheet);
    // The order must follow the section numbers: the same index picks the sidebar row, the tab
    // page and the entry here. Swapping two would show a section under the other's row.
    ViewController* sections[SectionCount] = {dvc_, hvc_, avc_, lvc_};
    for (int index = 0; index < SectionCount; ++index) {
        QWidget* view = sections[index]->view();
        QWidget* tab = tabView_ ? tabView_->widget(index) : nullptr;
        if (!view || !tab)
            continue;
        // A page that brings its own layout keeps it and its margins; otherwise the view fills the
        // page to its edges. Adding the view makes it a child of the page.
        if (!tab->layout()) {
            auto* layout = new QVBoxLayout(tab);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        tab->layout()->addWidget(view);
    }
    connectTrashActions();
}

void TALVENWindowController::windowLoaded()
{
    placeDividerOnOldSystems();
}

// Serves both a resize of the window and a step of the full-screen animation. In normal state
// contentRect() is the whole window.
void TALVENWindowController::windowDidResize()
{
    // In full screen the title view follows the inner frame.
    if (titleview_)
        titleview_->setGeometry(window_ ? window_->contentRect() : QRect());
    placeDividerOnOldSystems();
}

// Acts only when the delegate reports one of the two old-system modes. If the position were 200, a
// splitter 900 wide with a handle of 1 would be split into 200 and 699; one narrower than the
// position gives the second pane 0, not a negative size.
void TALVENWindowController::placeDividerOnOldSystems()
{
    if (!splitView_ || !appDelegate_ || !(appDelegate_->run10p7Mode() || appDelegate_->run10p8Mode()))
        return;
    const int total = splitView_->width() - splitView_->handleWidth();
    splitView_->setSizes({kOldSystemDividerPosition, std::max(0, total - kOldSystemDividerPosition)});
}

// --- The sidebar ----------------------------------------------------------

int TALVENWindowController::numberOfRowsInTableView(TableView* table)
{
    (void)table;
    return SectionCount;
}

// An unknown row yields a null string, which viewForTableColumn() turns into no view at all.
QString TALVENWindowController::sidebarIdentifierForRow(int row)
{
    switch (row) {
    case Drives:
        return QStringLiteral("DriveCell");
    case HomeFolder:
        return QStringLiteral("FolderCell");
    case FolderScan:
        return QStringLiteral("ScanCell");
    case History:
        return QStringLiteral("HistoryCell");
    default:
        return QString();
    }
}

QWidget* TALVENWindowController::viewForTableColumn(TableView* table, int column, int row)
{
    (void)column;
    const QString identifier = sidebarIdentifierForRow(row);
    if (!table || identifier.isEmpty())
        return nullptr;
    return table->makeViewWithIdentifier(identifier, this);
}

// The sidebar leads and the tabs follow: a valid row is used directly as the tab index.
void TALVENWindowController::tableViewSelectionDidChange(TableView* table)
{
    if (!table || !tabView_)
        return;
    const int row = table->selectedRow();
    // The selection is never left empty: a click beside the rows puts the
    // section on screen back.
    if (row < 0 || row >= SectionCount) {
        table->selectRowIndexes(tabView_->currentIndex(), false);
        return;
    }
    tabView_->setCurrentIndex(row);
}

// The space bar is offered to the preview panel first; type selection stays allowed whatever the
// panel does with the key.
bool TALVENWindowController::shouldTypeSelectForEvent(TableView* table, QKeyEvent* event, const QString& searchString)
{
    (void)table;
    (void)searchString;
    PreviewPanel::handleSpaceBar(event);
    return true;
}

// Sets both the page and the sidebar row, so that they agree also when only one of the two exists.
void TALVENWindowController::selectSection(int index)
{
    if (tabView_)
        tabView_->setCurrentIndex(index);
    if (outlineTable_)
        outlineTable_->selectRowIndexes(index, false);
}

// --- Calls from the application delegate -----------------------------------

void TALVENWindowController::historyStoreUpdated()
{
    reloadHistoryInHistorySection();
}

void TALVENWindowController::reloadHistoryDelete(const QString& key)
{
    reloadHistoryDeleteInHistorySection(key);
}

// Refused with an alert while a folder scan runs, because the record would take the place of that
// scan in the same section. Otherwise the record is loaded before its section comes to the front.
void TALVENWindowController::loadHistoryItem(const QString& key)
{
    if (isFolderScanRunning()) {
        scanRunningAlert();
        return;
    }
    loadHistoryItemInScanSection(key);
    selectSection(FolderScan);
}

// Held back during a scan for the same reason as loadHistoryItem(), as the comparison is shown in
// the scan section too.
void TALVENWindowController::compareHistoryItems(const QString& firstKey, const QString& secondKey)
{
    if (isFolderScanRunning()) {
        scanRunningAlert();
        return;
    }
    if (avc_)
        avc_->compareHistoryItems(firstKey, secondKey);
    selectSection(FolderScan);
}

// The section is brought to the front before the scan starts, so that its progress is in view. A
// second click during a scan only gives the alert.
void TALVENWindowController::scanClicked()
{
    if (isFolderScanRunning()) {
        scanRunningAlert();
        return;
    }
    selectSection(FolderScan);
    startScanInScanSection();
}

// Brings the application forward first, with an empty folder list so that nothing new is scanned.
// A home folder result needs only its section; the key is not used for it.
void TALVENWindowController::showScanResult(bool homeFolder, const QString& scanKey, const QString& activationToken)
{
    activateWithFolders({}, activationToken);
    if (homeFolder) {
        selectSection(HomeFolder);
        return;
    }
    selectSection(FolderScan);
    // The section may show another record by now; a scan running there
    // keeps its place (its own result comes next).
    if (!scanKey.isEmpty() && avc_ && avc_->uuid() != scanKey && !isFolderScanRunning())
        loadHistoryItemInScanSection(scanKey);
}

// An empty `keptAs` means that the file could not be moved aside. With "old.ini" the text ends in
// "The damaged file was kept as old.ini."
QString TALVENWindowController::settingsFileUnreadableText(const QString& keptAs)
{
    const QString start = QStringLiteral("The settings file could not be read, so Vantory starts with its default "
                                         "settings and asks for the home folder again.");
    if (keptAs.isEmpty())
        return start + QStringLiteral("\nThe damaged file could not be moved aside, so changed settings are not kept.");
    return start + QStringLiteral("\nThe damaged file was kept as %1.").arg(keptAs);
}

// The sheet has a single button, so the answer is ignored.
void TALVENWindowController::settingsFileUnreadable(const QString& keptAs)
{
    Alert alert;
    alert.addButtonWithTitle(QStringLiteral("ok"));
    alert.setMessageText(QStringLiteral("Vantory Message"));
    alert.setInformativeText(settingsFileUnreadableText(keptAs));
    alert.setAlertStyle(Alert::Warning);
    alert.beginSheetModalForWindow(window_, [](int) {});
}

// Shared by the calls that need the scan section for themselves; each shows it and returns without
// changing the section.
void TALVENWindowController::scanRunningAlert()
{
    Alert alert;
    alert.addButtonWithTitle(QStringLiteral("ok"));
    alert.setMessageText(QStringLiteral("Vantory Message"));
    alert.setInformativeText(QStringLiteral("There is a scan currently running.\nPlease try again after the scan completes."));
    alert.setAlertStyle(Alert::Warning);
    alert.beginSheetModalForWindow(window_, [](int) {});
}

// Covers the two folder sections only; the drives have refreshTable().
void TALVENWindowController::refreshTables()
{
    if (hvc_)
        hvc_->refreshTable();
    if (avc_)
        avc_->refreshTable();
}

void TALVENWindowController::refreshTable()
{
    if (dvc_)
        dvc_->refreshTable();
}

// False also before makeSections() has made the scan section, so callers need no check of their
// own.
bool TALVENWindowController::isFolderScanRunning() const
{
    return avc_ && avc_->isScanRunningNow();
}

void TALVENWindowController::loadHistoryItemInScanSection(const QString& key)
{
    if (avc_)
        avc_->loadHistoryItem(key);
}

// Takes the same path as the section's own scan button, with this controller as the sender.
void TALVENWindowController::startScanInScanSection()
{
    if (avc_)
        avc_->scanButtonPressed(this);
}

void TALVENWindowController::reloadHistoryInHistorySection()
{
    if (lvc_)
        lvc_->reloadHistory();
}

void TALVENWindowController::reloadHistoryDeleteInHistorySection(const QString& key)
{
    if (lvc_)
        lvc_->reloadHistoryDelete(key);
}

// --- Menus -----------------------------------------------------------------

void TALVENWindowController::terminate()
{
    // Closing first lets the window handle its close event while the application still runs. The
    // answer of close() is not looked at: quit() is called in either case.
    if (window_)
        window_->close();
    QCoreApplication::quit();
}

// The item names what the next click does, so it changes as soon as the window announces the
// switch. The "&" marks the access key F, the same in both texts.
void TALVENWindowController::willEnterFull()
{
    if (fullscreenMenuItem_)
        fullscreenMenuItem_->setText(QStringLiteral("Exit &Full Screen"));
}

void TALVENWindowController::willExitFull()
{
    if (fullscreenMenuItem_)
        fullscreenMenuItem_->setText(QStringLiteral("Enter &Full Screen"));
}
