// The main window's controller: dresses the frameless window, makes the four
// sections into the tabs, runs the sidebar that selects them, passes the
// delegate's calls to the right section, and opens other applications and
// pages; it carries the preference sheet and answers the window's
// full-screen questions. Main thread only, except historyStoreUpdated() and
// reloadHistoryDelete(), which run on the caller's thread.
#pragma once

#include "app/TALVENAppDelegate.h"
#include "app/TALVENWindow.h"
#include "app/TALVENWindowControllerCalls.h"
#include "app/TALVENWindowDelegate.h"
#include "controls/TALVENTitleView.h"
#include "platform/NibOwner.h"
#include "platform/TableView.h"
#include "platform/TableViewDataSource.h"
#include "platform/TableViewDelegate.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <memory>
#include <optional>
#include <string>

class TALVENDriveViewController;
class TALVENHistoryViewController;
class TALVENHomeViewController;
class TALVENRate;
class TALVENScanViewController;
class Trash;
class UserDefaults;

class TALVENWindowController : public QObject,
                               public NibOwner,
                               public TALVENWindowControllerCalls,
                               public TableViewDataSource,
                               public TableViewDelegate,
                               public TALVENWindowDelegate {
    Q_OBJECT
    Q_CLASSINFO("outlets:MainWindow",
                "window splitView outlineTable tabView fullscreenMenuItem appDelegate storeMenuItem helpMenuItem "
                "supportMenuItem websiteMenuItem facebookMenuItem twitterMenuItem googleMenuItem "
                "diskUtilityMenuItem filesMenuItem systemSettingsMenuItem")
    Q_CLASSINFO("outlets:VantoryPreferences",
                "preferenceSheet hiddenItemMatrix largeFileMatrix showNotificationCheck notificationSoundCheck "
                "diskGraphCheck folderGraphCheck sizeMeasureMatrix")
    Q_PROPERTY(TALVENWindow* window MEMBER window_)
    Q_PROPERTY(QSplitter* splitView MEMBER splitView_)
    Q_PROPERTY(TableView* outlineTable MEMBER outlineTable_)
    Q_PROPERTY(QStackedWidget* tabView MEMBER tabView_)
    Q_PROPERTY(QAction* fullscreenMenuItem MEMBER fullscreenMenuItem_)
    Q_PROPERTY(TALVENAppDelegate* appDelegate MEMBER appDelegate_)
    Q_PROPERTY(QAction* storeMenuItem MEMBER storeMenuItem_)
    Q_PROPERTY(QAction* helpMenuItem MEMBER helpMenuItem_)
    Q_PROPERTY(QAction* supportMenuItem MEMBER supportMenuItem_)
    Q_PROPERTY(QAction* websiteMenuItem MEMBER websiteMenuItem_)
    Q_PROPERTY(QAction* facebookMenuItem MEMBER facebookMenuItem_)
    Q_PROPERTY(QAction* twitterMenuItem MEMBER twitterMenuItem_)
    Q_PROPERTY(QAction* googleMenuItem MEMBER googleMenuItem_)
    Q_PROPERTY(QAction* diskUtilityMenuItem MEMBER diskUtilityMenuItem_)
    Q_PROPERTY(QAction* filesMenuItem MEMBER filesMenuItem_)
    Q_PROPERTY(QAction* systemSettingsMenuItem MEMBER systemSettingsMenuItem_)
    Q_PROPERTY(QDialog* preferenceSheet MEMBER preferenceSheet_)
    Q_PROPERTY(QButtonGroup* hiddenItemMatrix MEMBER hiddenItemMatrix_)
    Q_PROPERTY(QButtonGroup* largeFileMatrix MEMBER largeFileMatrix_)
    Q_PROPERTY(QButtonGroup* sizeMeasureMatrix MEMBER sizeMeasureMatrix_)
    Q_PROPERTY(QCheckBox* showNotificationCheck MEMBER showNotificationCheck_)
    Q_PROPERTY(QCheckBox* notificationSoundCheck MEMBER notificationSoundCheck_)
    Q_PROPERTY(QCheckBox* diskGraphCheck MEMBER diskGraphCheck_)
    Q_PROPERTY(QCheckBox* folderGraphCheck MEMBER folderGraphCheck_)

public:
    // The sections by index: tab index = sidebar row.
    enum Section { Drives = 0, HomeFolder = 1, FolderScan = 2, History = 3, SectionCount = 4 };
    // The sidebar's width on the older systems, where code places the divider.
    static constexpr int kOldSystemDividerPosition = 240;

    explicit TALVENWindowController(QObject* parent = nullptr);
    ~TALVENWindowController() override;

    // The first call dresses the window and makes the sections; later calls
    // (after the preference sheet's file) only adjust the sheet.
    void awakeFromNib() override;
    bool firstRunFlag() const { return firstRunFlag_; }

    // The calls the application delegate hands on.
    void historyStoreUpdated() override;
    void reloadHistoryDelete(const QString& key) override;
    void loadHistoryItem(const QString& key) override;
    void compareHistoryItems(const QString& firstKey, const QString& secondKey) override;
    void scanClicked() override;
    void windowLoaded() override;
    void showScanResult(bool homeFolder, const QString& scanKey, const QString& activationToken) override;
    // The message that the settings file could not be read and where it was kept.
    void settingsFileUnreadable(const QString& keptAs) override;
    static QString settingsFileUnreadableText(const QString& keptAs);

    // The sidebar.
    int numberOfRowsInTableView(TableView* table) override;
    QWidget* viewForTableColumn(TableView* table, int column, int row) override;
    void tableViewSelectionDidChange(TableView* table) override;
    // The space bar toggles the preview panel; every key goes on to type-select.
    bool shouldTypeSelectForEvent(TableView* table, QKeyEvent* event, const QString& searchString) override;
    // "DriveCell", "FolderCell", "ScanCell", "HistoryCell"; empty outside 0..3.
    static QString sidebarIdentifierForRow(int row);

    // The split view: the sidebar keeps its width when the window grows.
    bool splitViewShouldAdjustSizeOfSubview(int index) const { return index != 0; }
    // The title view follows the window; on old systems the divider goes back to 240.
    void windowDidResize();

    // After a preference change: the two folder tables, and the drive table.
    // Virtual so that a test can see which tables a change rebuilds.
    virtual void refreshTables();
    virtual void refreshTable();

    // The preference sheet, once loaded (the first showPreferenceSheet()).
    QDialog* preferenceSheet() const { return preferenceSheet_; }
    QButtonGroup* hiddenItemMatrix() const { return hiddenItemMatrix_; }
    QButtonGroup* largeFileMatrix() const { return largeFileMatrix_; }
    QCheckBox* showNotificationCheck() const { return showNotificationCheck_; }
    QCheckBox* notificationSoundCheck() const { return notificationSoundCheck_; }
    QCheckBox* diskGraphCheck() const { return diskGraphCheck_; }
    QCheckBox* folderGraphCheck() const { return folderGraphCheck_; }
    // The end of the sheet: it is ordered out; the code is not looked at.
    void didEndPreferenceSheet(int returnCode);
    // Keys the sheet's controls left alone: Return and keypad Enter close
    // the visible sheet; every key stops here. True when the key was one
    // of the two and the sheet was visible.
    bool keyDown(QKeyEvent* event);

    // The window's delegate: full screen on the primary screen, 120 pixels
    // in from each edge, reached in two animated phases.
    QSizeF willUseFullScreenContentSize(TALVENWindow* window, const QSizeF& proposedSize) override;
    uint32_t willUseFullScreenPresentationOptions(TALVENWindow* window, uint32_t proposedOptions) override;
    QList<TALVENWindow*> customWindowsToEnterFullScreenForWindow(TALVENWindow* window) override;
    QList<TALVENWindow*> customWindowsToExitFullScreenForWindow(TALVENWindow* window) override;
    void startCustomAnimationToEnterFullScreenWithDuration(TALVENWindow* window, double duration) override;
    void startCustomAnimationToExitFullScreenWithDuration(TALVENWindow* window, double duration) override;
    void windowDidFailToEnterFullScreen(TALVENWindow* window) override;
    void windowDidFailToExitFullScreen(TALVENWindow* window) override;

    // The frame the window had just before it last entered full screen; all
    // zero until then. Kept in the user default "frameForNonFullScreenMode"
    // (restorableStateKeyPaths()) and read back at start.
    QRectF frameForNonFullScreenMode() const { return frameForNonFullScreenMode_; }
    void setFrameForNonFullScreenMode(const QRectF& frame) { frameForNonFullScreenMode_ = frame; }
    static QStringList restorableStateKeyPaths();
    // Writes the restorable state to the user defaults and synchronises them.
    void invalidateRestorableState();
    // A stored frame as four numbers with a size, or nothing.
    static std::optional<QRectF> frameFromStoredValue(const QVariant& value);
    // The frame the interface file gives the window (centred at start):
    // where leaving full screen goes when no frame was saved.
    QRect defaultFrame() const { return defaultFrame_; }

    // The sheet that refuses a second folder scan.
    void scanRunningAlert();

    // Another start or the desktop asked for the window (the single-instance
    // service): it comes to the front (with the launcher's activation token,
    // when there is one, for the Wayland compositor) and, given folders,
    // scans the first.
    void activateWithFolders(const QList<QUrl>& folders, const QString& activationToken = QString());
    // Scans the first of `folders` in the folder-scan section and shows it;
    // the scan-running alert while a folder scan runs, a message for what
    // is not a folder.
    void scanFolders(const QList<QUrl>& folders);
    // The About box's text: name, version, licence and home page (markup).
    static QString aboutText();
    // The About box while it is open.
    QMessageBox* aboutBox() const { return aboutBox_; }

    // The home-folder setting (TALVENWindowControllerHomeFolder.cpp): the
    // message that the change is saved and the application ends, and its
    // end, which quits on "ok".
    void restartAlert();
    void restartAlertDidEnd(int returnCode);

    // The address behind a link setting: the user default when it is set
    // (also when set to empty text, which hides the link), else the
    // built-in default. Keys: "helpURL", "websiteURL", "supportURL",
    // "facebookURL", "twitterURL", "googlePlusURL".
    static QString linkAddress(const QString& key, const UserDefaults& defaults);
    // The store identifier ("appStoreIdentifier", default the application id).
    static QString appStoreIdentifier(const UserDefaults& defaults);
    // The help page: the "helpURL" setting, else the manual that comes with
    // the application, written out to the cache folder.
    static QUrl helpPageUrl(const UserDefaults& defaults);

    TALVENWindow* window() const { return window_; }
    TALVENTitleView* titleView() const { return titleview_; }
    TableView* outlineTable() const { return outlineTable_; }
    QStackedWidget* tabView() const { return tabView_; }
    QSplitter* splitView() const { return splitView_; }
    TALVENDriveViewController* driveViewController() const { return dvc_; }
    TALVENHomeViewController* homeViewController() const { return hvc_; }
    TALVENScanViewController* scanViewController() const { return avc_; }
    TALVENHistoryViewController* historyViewController() const { return lvc_; }
    TALVENRate* rateAndReview() const { return rateAndReview_; }

    // What the sections are handed: the delegate's context. A controller
    // made without a delegate (not from the main interface file) makes a
    // delegate of its own, on the standard parts, on first use.
    TALVENAppContext& context();

public slots:
    void showPreferenceSheet();
    // File > Import…: the history section's file picker, its tab shown.
    void importScan();
    void closePreferenceSheet();
    void HiddenItemMatrixChanged();
    void LargeFileMatrixChanged();
    // File sizes or space on disk, for the scans started from now on.
    void SizeMeasureMatrixChanged();
    void showNotificationChecked();
    void notificationSoundChecked();
    void diskGraphColorChecked();
    void folderGraphColorChecked();
    // Chooses another folder for the home-folder section, or forgets it;
    // both take effect at the next start.
    void customHomeFolder();
    void removeHomeFolder();
    void terminate();

    void openDiskUtility();
    void openFinder();
    void openSystemPreferences();
    void openInAppStore();
    void openWebHelp();
    void openUrlWebsite();
    void openUrlFacebook();
    void openUrlTwitter();
    void googleClicked();
    void supportClicked();

    // F10: opens the first menu with its first item highlighted.
    void openFirstMenu();

    // Help > About Vantory.
    void showAbout();

    // Edit > Undo Move to Trash: puts back the last move of either folder
    // section; enabled while there is one.
    void undoMoveToTrash();
    void updateUndoMenuItem();

    // The window is about to enter or leave full screen.
    void willEnterFull();
    void willExitFull();

protected:
    // The calls on the sections, one place each, so that a test can stand in
    // for a section's state.
    virtual bool isFolderScanRunning() const;
    virtual void loadHistoryItemInScanSection(const QString& key);
    virtual void startScanInScanSection();
    virtual void scanFolderInScanSection(const QUrl& folder);
    virtual void reloadHistoryInHistorySection();
    virtual void reloadHistoryDeleteInHistorySection(const QString& key);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadPreferenceSheet();
    void setMatrixRow(QButtonGroup* matrix, int32_t row);
    static int32_t selectedRow(const QButtonGroup* matrix);
    // Writes one preference under its key and synchronises.
    void writePreference(const char* key, int32_t value);
    void restoreWindowFrame();
    void dressWindow();
    void makeSections();
    void connectTrashActions();
    // The View menu's map item and the sections' map buttons, kept in step.
    void connectMapMenuItem();
    void placeDividerOnOldSystems();
    void hideEmptyLinks();
    // Go > Disk Utility, Files and System Settings: disabled, saying what to
    // install, while no such application is installed. Asked again each
    // time the menu opens.
    void updateApplicationItems();
    void setUpMenuKeys();
    void openLink(const QString& key);
    // Folders dragged over and dropped on the window; true when it took the event.
    bool handleWindowDrop(QEvent* event);
    void selectSection(int index);

    bool firstRunFlag_ = true;

    // Outlets into the main interface file: plain references, not owned.
    TALVENWindow* window_ = nullptr;
    QSplitter* splitView_ = nullptr;
    TableView* outlineTable_ = nullptr;
    QStackedWidget* tabView_ = nullptr;
    QAction* fullscreenMenuItem_ = nullptr;
    TALVENAppDelegate* appDelegate_ = nullptr;
    QAction* storeMenuItem_ = nullptr;
    QAction* helpMenuItem_ = nullptr;
    QAction* supportMenuItem_ = nullptr;
    QAction* websiteMenuItem_ = nullptr;
    QAction* facebookMenuItem_ = nullptr;
    QAction* twitterMenuItem_ = nullptr;
    QAction* googleMenuItem_ = nullptr;
    QAction* diskUtilityMenuItem_ = nullptr;
    QAction* filesMenuItem_ = nullptr;
    QAction* systemSettingsMenuItem_ = nullptr;

    // Made and owned here (the title view through the window).
    QPointer<TALVENTitleView> titleview_;
    TALVENDriveViewController* dvc_ = nullptr;
    TALVENHomeViewController* hvc_ = nullptr;
    TALVENScanViewController* avc_ = nullptr;
    // What the folder sections' rows are moved to.
    std::shared_ptr<const Trash> trash_;
    // Whether either folder section is scanning a folder holding `path` or inside it.
    bool scanRunningOver(const std::string& path) const;
    TALVENHistoryViewController* lvc_ = nullptr;
    TALVENRate* rateAndReview_ = nullptr;
    // The delegate this controller told about itself, while it lives.
    QPointer<TALVENAppDelegate> linkedDelegate_;
    std::unique_ptr<TALVENAppDelegate> ownDelegate_;

    // Outlets into the preference sheet's file: plain references.
    QDialog* preferenceSheet_ = nullptr;
    QButtonGroup* hiddenItemMatrix_ = nullptr;
    QButtonGroup* largeFileMatrix_ = nullptr;
    QButtonGroup* sizeMeasureMatrix_ = nullptr;
    QCheckBox* showNotificationCheck_ = nullptr;
    QCheckBox* notificationSoundCheck_ = nullptr;
    QCheckBox* diskGraphCheck_ = nullptr;
    QCheckBox* folderGraphCheck_ = nullptr;

    QRectF frameForNonFullScreenMode_;
    QRect defaultFrame_;
    QPointer<QMessageBox> aboutBox_;
};
