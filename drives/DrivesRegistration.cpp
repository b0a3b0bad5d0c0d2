// Registration of the drive cell with the interface-file loader.

#include "drives/DrivesRegistration.h"

#include "controls/ControlsRegistration.h"
#include "drives/TALVENDriveCellView.h"
#include "platform/NibLoader.h"
#include "platform/TableView.h"

void registerDriveClasses()
{
    registerControlClasses();
    TableView::registerInterfaceClasses();
    NibLoader::registerWidgetClass<TALVENDriveCellView>(QStringLiteral("TALVENDriveCellView"));
}
