// File > Import…: results made elsewhere join the history.
#include "app/TALVENWindowController.h"

#include "history/TALVENHistoryViewController.h"

void TALVENWindowController::importScan()
{
    if (!lvc_)
        return;
    selectSection(History);
    lvc_->importFromPanel();
}
