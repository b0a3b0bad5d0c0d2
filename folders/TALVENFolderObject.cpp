// The folder table's row: its size text, share and sort keys.

#include "folders/TALVENFolderObject.h"

#include <utility>

// Holds one file or folder as a table row, building its size text once and answering by key for
// display and sorting.
TALVENFolderObject::TALVENFolderObject(std::string name, std::string fullPath, VNTNumber size, bool isDirectory)
    : folderName_(std::move(name))
    , folderSizeAsNumber_(size)
    , folderSizeAsString_(buildString(size))
    , folderFullPath_(std::move(fullPath))
    , folderIsDirectory_(isDirectory)
{
}

VNTNumber TALVENFolderObject::sizeAsPercent(double total) const
{
    // The caller supplies the level's total; 50 of 200 gives 0.25.
    return VNTNumber::fromDouble(folderSizeAsNumber_.doubleValue() / total);
}

std::optional<TALVENRowValue> TALVENFolderObject::valueForKey(std::string_view key) const
{
    if (key == "Folder")
        return folderName_;
    if (key == "Size")
        return folderSizeAsString_;
    // Both keys give the number, as text would order "10" before "9".
    if (key == "SizeNumber" || key == "SizeLevel")
        return folderSizeAsNumber_;
    return std::nullopt;
}
