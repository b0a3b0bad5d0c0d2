// The main window's controller: dresses the frameless window, makes the four
// sections into the tabs, runs the sidebar that selects them, passes the
// delegate's calls to the right section, and opens other applications and
// pages. Main thread only, except historyStoreUpdated() and
// reloadHistoryDelete(), which run on the caller's thread.
#pragma once

#include "app/TALVENAppDelegate.h"
#include "app/TALVENWindow.h"
#include "app/TALVENWindowControllerCalls.h"
#include "controls/TALVENTitleView.h"
#include "platform/NibOwner.h"
#include "platform/TableView.h"
#include "platform/TableViewDataSource.h"
#include "platform/TableViewDelegate.h"

#include <QAction>
#include <QObject>
#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>
#include <QString>
#include <QUrl>

class TALVENDriveViewController;
class TALVENHistoryViewController;
class TALVENHomeViewController;
class TALVENRate;
class TALVENScanViewController;
class UserDefaults;

class TALVENWindowController : public QObject,
                               public NibOwner,
                               public TALVENWindowControllerCalls,
                               public TableViewDataSource,
                               public TableViewDelegate {
    Q_OBJECT
    Q_CLASSINFO("outlets:MainWindow",
                "window splitView outlineTable tabView fullscreenMenuItem appDelegate storeMenuItem helpMenuItem "
                "supportMenuItem websiteMenuItem facebookMenuItem twitterMenuItem googleMenuItem")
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
    void scanClicked() override;
    void windowLoaded() override;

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
    void refreshTables();
    void refreshTable();

    // The sheet that refuses a second folder scan.
    void scanRunningAlert();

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

public slots:
    void showPreferenceSheet();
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

    // The window is about to enter or leave full screen.
    void willEnterFull();
    void willExitFull();

protected:
    // The calls on the sections, one place each, so that a test can stand in
    // for a section's state.
    virtual bool isFolderScanRunning() const;
    virtual void loadHistoryItemInScanSection(const QString& key);
    virtual void startScanInScanSection();
    virtual void reloadHistoryInHistorySection();
    virtual void reloadHistoryDeleteInHistorySection(const QString& key);

private:
    void dressWindow();
    void makeSections();
    void placeDividerOnOldSystems();
    void hideEmptyLinks();
    void openLink(const QString& key);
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

    // Made and owned here (the title view through the window).
    QPointer<TALVENTitleView> titleview_;
    TALVENDriveViewController* dvc_ = nullptr;
    TALVENHomeViewController* hvc_ = nullptr;
    TALVENScanViewController* avc_ = nullptr;
    TALVENHistoryViewController* lvc_ = nullptr;
    TALVENRate* rateAndReview_ = nullptr;
};
