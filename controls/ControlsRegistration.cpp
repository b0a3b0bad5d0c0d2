// Registration of the drawn controls with the interface-file loader.

#include "controls/ControlsRegistration.h"

#include "controls/ControlsAccessibility.h"
#include "controls/TALVENButton.h"
#include "controls/TALVENButtonCell.h"
#include "controls/TALVENProgressBar.h"
#include "controls/TALVENTitleView.h"
#include "platform/ImageView.h"
#include "platform/NibLoader.h"

void registerControlClasses()
{
    // A button from an interface file takes the interface-file look: a
    // white title from the start.
    NibLoader::registerWidgetClass<TALVENButton>(QStringLiteral("TALVENButton"));
    NibLoader::registerWidgetClass<TALVENButtonCell>(QStringLiteral("TALVENButtonCell"));
    NibLoader::registerWidgetClass<TALVENProgressBar>(QStringLiteral("TALVENProgressBar"));
    NibLoader::registerWidgetClass<TALVENTitleView>(QStringLiteral("TALVENTitleView"));
    // Images drawn at the density of their screen.
    ImageView::registerInterfaceClasses();
    installControlsAccessibility();
}
