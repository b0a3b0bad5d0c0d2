// One place that registers the classes of every library with the loader.

#include "app/AppRegistration.h"

#include "app/TALVENAppDelegate.h"
#include "app/TALVENWindow.h"
#include "app/TALVENWindowController.h"
#include "controls/ControlsRegistration.h"
#include "drives/DrivesRegistration.h"
#include "folders/FoldersRegistration.h"
#include "history/TALVENHistoryCellView.h"
#include "platform/NibLoader.h"
#include "platform/TableView.h"

// Fills the loader's class registrations in one pass. The table, control, folder, drive and
// history classes go through their own registration functions, while the window, the application
// delegate and the window controller are entered directly, each under a literal name that matches
// its C++ class.
void registerApplicationClasses()
{
    TableView::registerInterfaceClasses();
    registerControlClasses();
    registerFolderClasses();
    registerDriveClasses();
    TALVENHistoryCellView::registerInterfaceClass();
    NibLoader::registerWidgetClass<TALVENWindow>(QStringLiteral("TALVENWindow"));
    NibLoader::registerObjectClass<TALVENAppDelegate>(QStringLiteral("TALVENAppDelegate"));
    NibLoader::registerObjectClass<TALVENWindowController>(QStringLiteral("TALVENWindowController"));
}
