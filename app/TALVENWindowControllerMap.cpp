// The window controller's part of the map: the View menu item that shows and
// hides it in both folder sections, in step with their own buttons.
#include "app/TALVENWindowController.h"

#include <QAction>

#include "folders/TALVENFolderMap.h"
#include "folders/TALVENHomeViewController.h"
#include "folders/TALVENScanViewController.h"

void TALVENWindowController::connectMapMenuItem()
{
    QAction* item = window_ ? window_->findChild<QAction*>(QStringLiteral("showMapMenuItem")) : nullptr;
    TALVENFolderMap* maps[] = {hvc_ ? hvc_->folderMap() : nullptr, avc_ ? avc_->folderMap() : nullptr};
    if (!item)
        return;
    item->setChecked(maps[0] ? maps[0]->isShown() : maps[1] && maps[1]->isShown());
    connect(item, &QAction::toggled, this, [maps](bool shown) {
        for (TALVENFolderMap* map : maps) {
            if (map)
                map->setShown(shown);
        }
    });
    for (TALVENFolderMap* map : maps) {
        if (!map)
            continue;
        connect(map, &TALVENFolderMap::shownChanged, item, [item, maps](bool shown) {
            item->setChecked(shown);
            for (TALVENFolderMap* other : maps) {
                if (other)
                    other->setShown(shown);
            }
        });
    }
}
