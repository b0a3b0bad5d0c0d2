// Registration of the folder cell with the interface-file loader.

#include "folders/FoldersRegistration.h"

#include "controls/ControlsRegistration.h"
#include "folders/TALVENFolderCellView.h"
#include "platform/NibLoader.h"
#include "platform/TableView.h"

void registerFolderClasses()
{
    registerControlClasses();
    TableView::registerInterfaceClasses();
    NibLoader::registerWidgetClass<TALVENFolderCellView>(QStringLiteral("TALVENFolderCellView"));
}
