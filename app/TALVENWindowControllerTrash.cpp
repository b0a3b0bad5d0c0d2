// The window's side of the folder sections' trash actions: Edit > Undo Move
// to Trash follows whichever section moved last.
#include "app/TALVENWindowController.h"

#include "folders/TALVENFolderTrash.h"
#include "folders/TALVENHomeViewController.h"
#include "folders/TALVENScanViewController.h"

namespace {

TALVENFolderTrash* lastMover(TALVENFolderTrash* a, TALVENFolderTrash* b)
{
    const uint64_t first = a ? a->undoStamp() : 0;
    const uint64_t second = b ? b->undoStamp() : 0;
    if (first == 0 && second == 0)
        return nullptr;
    return first > second ? a : b;
}

} // namespace

void TALVENWindowController::connectTrashActions()
{
    for (TALVENFolderSection* section : {static_cast<TALVENFolderSection*>(hvc_), static_cast<TALVENFolderSection*>(avc_)}) {
        if (section && section->trashActions())
            connect(section->trashActions(), &TALVENFolderTrash::finished, this,
                    &TALVENWindowController::updateUndoMenuItem);
    }
    updateUndoMenuItem();
}

void TALVENWindowController::updateUndoMenuItem()
{
    QAction* item = window_ ? window_->findChild<QAction*>(QStringLiteral("undoMenuItem")) : nullptr;
    if (!item)
        return;
    TALVENFolderTrash* mover = lastMover(hvc_ ? hvc_->trashActions() : nullptr, avc_ ? avc_->trashActions() : nullptr);
    item->setEnabled(mover && !mover->isBusy());
}

void TALVENWindowController::undoMoveToTrash()
{
    TALVENFolderTrash* mover = lastMover(hvc_ ? hvc_->trashActions() : nullptr, avc_ ? avc_->trashActions() : nullptr);
    if (mover)
        mover->undoMoveToTrash();
    updateUndoMenuItem();
}
