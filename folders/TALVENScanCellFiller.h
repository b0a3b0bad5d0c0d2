// Fills a folder cell from its row: name, size, icon, share bar and their
// tooltips. The choices are plain functions so they can be checked without a
// cell. Main thread only (cells and icons are widgets' business).
#pragma once

#include "folders/TALVENFolderObject.h"
#include "scan/VNTFileContainer.h"
#include "scan/VNTHardLinkShares.h"
#include "scan/VNTUnreadableMarks.h"

#include <QIcon>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

class TALVENFolderCellView;
class TALVENViewController;

class TALVENScanCellFiller {
public:
    TALVENScanCellFiller() = delete;

    enum class BarColor { Blue, Yellow, Red };

    // The row's share of a level of `total` bytes, as the bar takes it.
    static float shareOfTotal(const TALVENFolderObject& row, float total);
    // Blue, unless the colour preference is on: at least 0.8 and below 0.9
    // is yellow, 0.9 and more red (the float widened, then compared).
    static BarColor barColor(float share, int32_t folderGraphColorPreference);
    // The full name for names of 21 UTF-16 units or more, else no tooltip.
    static QString nameToolTip(const QString& displayName);
    // Where a level lies, as far as trash folders go: at the top of a
    // volume (its path is a mount point), or the ".local/share" folder
    // directly inside the scanned folder.
    struct TrashPlace {
        bool volumeTop;
        bool homeShare;
    };
    static TrashPlace trashPlaceOfLevel(const VNTFileContainer& level, const std::string& levelPath);
    // Whether a folder of that name in that place is a trash folder:
    // ".Trash" anywhere; "Trash" in the scanned folder's ".local/share";
    // ".Trash-" and a user number at a volume's top.
    static bool isTrashFolder(std::string_view name, TrashPlace place);
    // "folder.png", "file.png", or for a trash folder "trash_full.png" when
    // it holds anything and "trash.png" when not.
    static QString iconName(const TALVENFolderObject& row, TrashPlace place = {});
    // What a screen reader says of a share: "42% of the folder".
    static QString shareText(float share);
    // "Drill down" for a folder, "Quick look" for a file.
    static QString iconToolTip(const TALVENFolderObject& row);
    // The two figures of a folder that holds files with links elsewhere:
    // "Its tree: 1.20 MB on disk\nOnly in it: 300.00 KB on disk (the rest is
    // shared through hard links)"; empty when nothing inside is linked
    // elsewhere.
    static QString linkSharesText(const VNTHardLinkShares& shares);
    // A folder row's icon with its mark drawn on a corner: a red badge with
    // "!" for a folder that could not be read, a small grey dot for one
    // below which something could not be (the icon itself for None).
    static QIcon markedIcon(const QString& iconName, VNTUnreadableMarks::Mark mark);
    // What the mark means: "Could not be read: Permission denied" (the
    // reason given, else the bare words), "Something inside could not be
    // read"; empty for None.
    static QString markToolTip(VNTUnreadableMarks::Mark mark, const QString& reason = QString());

    // Sets every part of the cell the row decides; a part the cell lacks (an
    // empty cell made without its file) is skipped.
    static void fill(TALVENFolderCellView& cell, const TALVENFolderObject& row, float total,
                     int32_t folderGraphColorPreference, TALVENViewController* owner, TrashPlace place = {});
};
