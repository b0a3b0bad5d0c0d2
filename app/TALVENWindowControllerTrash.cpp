// The window's side of the folder sections' trash actions: Edit > Undo Move
// to Trash follows whichever section moved last.
#include "app/TALVENWindowController.h"

#include "drives/TALVENDriveViewController.h"
#include "folders/TALVENFolderTrash.h"
#include "folders/TALVENHomeViewController.h"
#include "folders/TALVENScanViewController.h"

namespace {

// A stamp of 0 stands for a missing section or one with nothing to undo. The larger stamp wins: 7
// and 4 give a, 0 and 4 give b, and two zeros give null.
TALVENFolderTrash* lastMover(TALVENFolderTrash* a, TALVENFolderTrash* b)
{
    const uint64_t first = a ? a->undoStamp() : 0;
    const uint64_t second = b ? b->undoStamp() : 0;
    if (first == 0 && second == 0)
        return nullptr;
    return first > second ? a : b;
}

// Compares whole path components as text: "/home/al/x" lies within "/home/al", but "/home/alice"
// does not, because the character after the prefix must be a slash.
bool within(const std::string& inner, const std::string& outer)
{
    return outer == "/" || inner == outer ||
           (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 && inner[outer.size()] == '/');
}

} // namespace

bool TALVENWindowController::scanRunningOver(const std::string& path) const
{
    for (const TALVENFolderSection* section : {static_cast<const TALVENFolderSection*>(hvc_),
                                                static_cast<const TALVENFolderSection*>(avc_)}) {
        const auto folder = section ? section->folderBeingScanned() : std::nullopt;
        // Checked both ways, since a scan of "/home" covers "/home/al" and a scan of "/home/al"
        // touches part of "/home".
        if (folder && (within(path, *folder) || within(*folder, path)))
            return true;
    }
    return false;
}

// Each call adds further connections, so call it once, after the sections exist.
void TALVENWindowController::connectTrashActions()
{
    for (TALVENFolderSection* section : {static_cast<TALVENFolderSection*>(hvc_), static_cast<TALVENFolderSection*>(avc_)}) {
        if (section && section->trashActions())
            connect(section->trashActions(), &TALVENFolderTrash::finished, this, [this] {
                updateUndoMenuItem();
                // The drives' free space follows what was deleted or put back.
                if (dvc_)
                    dvc_->runScanDrives();
            });
    }
    // Sets the item's first state, before either section has reported a finished action.
    updateUndoMenuItem();
}

void TALVENWindowController::updateUndoMenuItem()
{
    QAction* item = window_ ? window_->findChild<QAction*>(QStringLiteral("undoMenuItem")) : nullptr;
    if (!item)
        return;
    TALVENFolderTrash* mover = lastMover(hvc_ ? hvc_->trashActions() : nullptr, avc_ ? avc_->trashActions() : nullptr);
    // While the last mover is busy the item is off; the other section's older move is not offered
    // instead.
    item->setEnabled(mover && !mover->isBusy());
}

void TALVENWindowController::undoMoveToTrash()
{
    TALVENFolderTrash* mover = lastMover(hvc_ ? hvc_->trashActions() : nullptr, avc_ ? avc_->trashActions() : nullptr);
    if (mover)
        mover->undoMoveToTrash();
    updateUndoMenuItem();
}
