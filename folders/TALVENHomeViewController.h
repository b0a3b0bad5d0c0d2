// The home-folder section: a setup page that asks once for the folder to
// measure and keeps its bookmark under "homeFolder", then the results page:
// the home folder scanned on a background thread with a TALVENScanRecorder,
// its newest result kept crash-safely in "scanhome.archive" and shown again
// at the next start with the date of that file, browsed one level at a time
// as TALVENFolderSection does. Home scans make no history record.
// Main thread only, apart from isScanRunningNow(), which any thread may read.
#pragma once

#include "controls/TALVENButton.h"
#include "folders/TALVENFolderSection.h"
#include "folders/TALVENScanRecorder.h"
#include "platform/OpenPanel.h"
#include "scan/VNTFileContainer.h"

#include <QDateTime>
#include <QPointer>
#include <QStackedWidget>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TALVENHomeViewController : public TALVENFolderSection {
    Q_OBJECT
    Q_PROPERTY(QStackedWidget* tabView MEMBER tabView_)
    Q_PROPERTY(TALVENButton* continueButton MEMBER continueButton_)

public:
    // The pages of tabView.
    enum Page { SetupPage = 0, ResultsPage = 1 };

    explicit TALVENHomeViewController(QObject* parent = nullptr, TALVENTrashServices trash = {});
    ~TALVENHomeViewController() override;

    // The first call shows the setup page, or the results page and starts
    // loading the stored result; later calls do nothing.
    void awakeFromNib() override;

    // Resolves the bookmark stored under "homeFolder" into homeFolder();
    // true when there is none, so that set-up is needed.
    bool checkSetupMode();
    // The folder this section measures; empty while it is not set up.
    QUrl homeFolder() const { return homeFolder_; }
    // The page shown: SetupPage or ResultsPage (-1 without the view).
    int currentPage() const;

    // An item's full path, bytes: previews it under the home folder's bookmark.
    void quickLookItem(const std::string& path) override;

    // Where the newest home result is kept: "scanhome.archive" in the
    // document directory.
    static QString itemArchivePath();
    // When a file was made: its birth time where the file system keeps one,
    // else the time it was last written. Invalid when it cannot be examined.
    static QDateTime creationDateOfFile(const QString& path);
    // Whether `path` is the user's home folder: the same folder (device and
    // inode, links followed) as the password database's home directory or
    // as $HOME.
    static bool isHomeFolder(const QString& path);

    // The sheet that asks for the home folder: one folder, opening on $HOME,
    // with "Save".
    static OpenPanel homeFolderPanel();
    // Keeps `folder`'s bookmark as the stored home folder; false, with the
    // setting as it was, when no bookmark can be made of it (it went away).
    static bool storeHomeFolder(const QUrl& folder);
    // Removes the stored home folder.
    static void forgetHomeFolder();
    // "Vantory Message": `text` as a warning with "ok", a sheet on `window`.
    static void showMessage(QWidget* window, const QString& text, std::function<void(int)> completion);

    // The texts of the messages.
    static QString notHomeFolderText();
    static QString folderNotUsableText();
    static QString notSavedText(const QString& reason);

public slots:
    // Asks for the home folder in a sheet and, when it is the home folder,
    // keeps its bookmark and shows the results page.
    void continueClicked();
    // Scans the home folder.
    void scanClicked();

protected:
    void scanEnded(const TALVENScanRecorder::Outcome& outcome) override;
    void scanShown(const TALVENScanRecorder::Outcome& outcome) override;
    void resultEdited(const std::shared_ptr<VNTFileContainer>& root) override;
    void scanStored(const TALVENScanRecorder::Outcome& outcome) override;

private:
    void chooseHomeFolder(const QUrl& folder);
    void showPage(Page page);
    void showMessage(const QString& text);
    void loadScanResults();
    void installLoadedResult(uint64_t generation, const QDateTime& date, std::shared_ptr<VNTFileContainer> root);

    bool firstRunFlag_ = true;
    QUrl homeFolder_;
    // The access started for the scan running, stopped when its walk ends.
    QUrl scanAccess_;
    // True while a completed result is being written: a new scan waits for it.
    bool saving_ = false;
    // Counts the results asked for (the load and the scans), so that a load
    // that ends after a scan was started is dropped.
    uint64_t installGeneration_ = 0;

    // Outlets: plain references into the view.
    QStackedWidget* tabView_ = nullptr;
    TALVENButton* continueButton_ = nullptr;
};
