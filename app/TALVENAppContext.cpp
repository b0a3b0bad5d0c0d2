// The application's context: its members made in order, and the parts of
// it each section gets.

#include "app/TALVENAppContext.h"

#include "history/TALVENHistoryStore.h"
#include "platform/AppPreferences.h"
#include "quicklook/TALVENQuicklookController.h"

// One test, whether seams_.historyFolder is empty, decides between the shared services and private
// ones: the constructor picks the history store by it and quicklook() the preview controller, so
// the two always match. folderServices() and driveServices() hand out pointers to members and to
// the given parts, so the context must outlive whatever uses them. seams_ is declared before
// launcher_ and fileManager_, which are built from it.
TALVENAppContext::TALVENAppContext(Parts parts, Seams seams)
    : seams_(std::move(seams))
    , defaults_(parts.defaults)
    , preferences_(parts.preferences)
    , notifier_(parts.notifier)
    , requests_(parts.historyRequests)
    , listener_(parts.historyListener)
    , launcher_(parts.defaults, seams_.programStarter, seams_.urlOpener)
    , fileManager_(seams_.folderOpener)
{
    if (seams_.historyFolder.isEmpty()) {
        store_ = &TALVENHistoryStore::sharedStore();
        store_->setListener(&listener_);
    } else {
        ownStore_ = std::make_unique<TALVENHistoryStore>(seams_.historyFolder, &listener_);
        store_ = ownStore_.get();
    }
}

TALVENQuicklookController& TALVENAppContext::quicklook()
{
    if (seams_.historyFolder.isEmpty())
        return TALVENQuicklookController::sharedStore();
    // Made on the first call without a lock and then kept, so later calls get the same object and
    // first calls must not race.
    if (!ownQuicklook_)
        ownQuicklook_ = TALVENQuicklookController::makePrivate(defaults_);
    return *ownQuicklook_;
}

TALVENAppContext::~TALVENAppContext()
{
    // Another context on the shared store may have put its own listener there since; that one has
    // to stay.
    if (store_->listener() == &listener_)
        store_->setListener(nullptr);
}

TALVENSectionServices TALVENAppContext::folderServices()
{
    TALVENSectionServices services;
    services.preferences = &preferences_;
    services.notifier = &notifier_;
    services.defaults = &defaults_;
    // Handing over a function instead of the object leaves the preview controller unmade until a
    // section asks for it.
    services.quicklook = [this] { return &quicklook(); };
    services.fileManager = &fileManager_;
    services.largeLevelSize = seams_.largeLevelSize;
    return services;
}

TALVENDriveServices TALVENAppContext::driveServices() const
{
    TALVENDriveServices services;
    const AppPreferences* preferences = &preferences_;
    services.preferences.run10p7Mode = [preferences] { return preferences->run10p7Mode(); };
    services.preferences.diskGraphColorPreference = [preferences] { return preferences->diskGraphColorPreference(); };
    UserDefaults* defaults = &defaults_;
    services.preferences.diskUtility = [defaults] {
        return Launcher::availabilityOfApplication(QStringLiteral("Disk Utility.app"), *defaults,
                                                   Launcher::Desktop::current());
    };
    services.launcher = &launcher_;
    services.fileManager = &fileManager_;
    services.volumeQuery = seams_.volumeQuery;
    return services;
}
