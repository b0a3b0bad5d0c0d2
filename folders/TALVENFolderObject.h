// One row of a folder table: a snapshot of one file or folder of the level on
// screen, with its name, its size as a number and as text, and its kind.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "drives/TALVENDiskObject.h"
#include "scan/VNTNumber.h"

class TALVENFolderObject : public TALVENDiskObject {
public:
    // The size text is made here, once, from size.
    TALVENFolderObject(std::string name, std::string fullPath, VNTNumber size, bool isDirectory);

    const std::string& folderName() const { return folderName_; }
    void setFolderName(std::string name) { folderName_ = std::move(name); }
    const VNTNumber& folderSizeAsNumber() const { return folderSizeAsNumber_; }
    void setFolderSizeAsNumber(VNTNumber size) { folderSizeAsNumber_ = size; }
    const std::string& folderSizeAsString() const { return folderSizeAsString_; }
    void setFolderSizeAsString(std::string text) { folderSizeAsString_ = std::move(text); }
    const std::string& folderFullPath() const { return folderFullPath_; }
    void setFolderFullPath(std::string path) { folderFullPath_ = std::move(path); }
    bool folderIsDirectory() const { return folderIsDirectory_; }
    void setFolderIsDirectory(bool isDirectory) { folderIsDirectory_ = isDirectory; }

    // The row's share of a level of `total` bytes as a fraction (1 is the
    // whole level). A total of 0 is not guarded: the quotient is then not a
    // number for an empty row and infinite for any other.
    VNTNumber sizeAsPercent(double total) const;

    // "Folder": the name; "Size": the size text; "SizeNumber" and
    // "SizeLevel": the size number. The tables sort on "SizeLevel"
    // descending and on "Folder" ascending.
    std::optional<TALVENRowValue> valueForKey(std::string_view key) const override;

private:
    std::string folderName_;
    VNTNumber folderSizeAsNumber_;
    std::string folderSizeAsString_;
    std::string folderFullPath_;
    bool folderIsDirectory_ = false;
};
