// What the application hands its sections: one small object, made by the
// application delegate in one place and in this order, and owned by it.
//   1. the user defaults, the preferences (the delegate's), the scan
//      notifier and the history requests (the delegate), given;
//   2. the history store, with the delegate as its listener;
//   3. the preview controller, on the user defaults, made on first use
//      (it resolves the home folder's bookmark once, when it is made);
//   4. the launcher and the file manager, with the seams tests replace.
// The window controller hands each section the members it needs when it
// makes it (folderServices(), driveServices(), ...). Nothing here is found
// through a global: a test builds a context of its own with stand-ins.
// The members are made and torn down on the main thread; what each may be
// called from is its own class's rule.
#pragma once

#include "app/TALVENRate.h"
#include "drives/TALVENDriveViewController.h"
#include "folders/TALVENSectionServices.h"
#include "platform/FileManager.h"
#include "platform/Launcher.h"
#include "platform/VolumeSizeReader.h"

#include <QString>

#include <cstddef>
#include <memory>

class AppPreferences;
class TALVENHistoryListener;
class TALVENHistoryRequests;
class TALVENHistoryStore;
class TALVENQuicklookController;
class TALVENScanNotifier;
class UserDefaults;

class TALVENAppContext {
public:
    // What tests replace; empty members stand for the real thing.
    struct Seams {
        // Answers the rate prompt; Alert::runModal when empty.
        TALVENRate::AlertRunner alertRunner;
        // The launcher's program starter and address opener.
        Launcher::ProgramStarter programStarter;
        Launcher::UrlOpener urlOpener;
        // Reads one mount point's size for the drive section.
        VolumeSizeReader::Query volumeQuery;
        // How a reveal that no file manager answered opens the folder.
        FileManager::FolderOpener folderOpener;
        // The folder sections' large-level threshold; 0 is the built-in one.
        std::size_t largeLevelSize = 0;
        // Where the history is kept. Empty: the process's shared store on
        // the document directory, and the shared preview controller. Else a
        // store of this context's own on that folder, and a preview
        // controller of its own on the context's user defaults.
        QString historyFolder;
    };

    // The parts the delegate gives; each must outlive the context.
    struct Parts {
        UserDefaults& defaults;
        const AppPreferences& preferences;
        TALVENScanNotifier& notifier;
        TALVENHistoryListener& historyListener;
        TALVENHistoryRequests& historyRequests;
    };

    TALVENAppContext(Parts parts, Seams seams);
    // Takes the listener off the store (the shared one outlives the context).
    ~TALVENAppContext();
    TALVENAppContext(const TALVENAppContext&) = delete;
    TALVENAppContext& operator=(const TALVENAppContext&) = delete;

    UserDefaults& defaults() const { return defaults_; }
    const AppPreferences& preferences() const { return preferences_; }
    TALVENScanNotifier& scanNotifier() const { return notifier_; }
    TALVENHistoryStore& historyStore() const { return *store_; }
    TALVENHistoryRequests& historyRequests() const { return requests_; }
    TALVENQuicklookController& quicklook();
    const Launcher& launcher() const { return launcher_; }
    const FileManager& fileManager() const { return fileManager_; }
    const TALVENRate::AlertRunner& alertRunner() const { return seams_.alertRunner; }

    // What each section is handed.
    TALVENSectionServices folderServices();
    TALVENDriveServices driveServices() const;

private:
    Seams seams_;
    UserDefaults& defaults_;
    const AppPreferences& preferences_;
    TALVENScanNotifier& notifier_;
    TALVENHistoryRequests& requests_;
    TALVENHistoryListener& listener_;
    std::unique_ptr<TALVENHistoryStore> ownStore_;
    TALVENHistoryStore* store_ = nullptr;
    std::unique_ptr<TALVENQuicklookController> ownQuicklook_;
    Launcher launcher_;
    FileManager fileManager_;
};
