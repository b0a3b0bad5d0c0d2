// The rows of one level of a scan tree as the folder tables show them: which
// children get a row, the level's total, the two orders, and the paths met
// while drilling. Plain functions of their arguments; any thread, as long as
// nobody changes the tree meanwhile.
#pragma once

#include "folders/TALVENFolderObject.h"
#include "scan/VNTFileContainer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <memory>

// The rows of a level in display order. Each row is held by pointer so that
// sorting 100,000 of them moves pointers, not the rows.
using TALVENFolderRows = std::vector<std::unique_ptr<TALVENFolderObject>>;

class TALVENScanRows {
public:
    TALVENScanRows() = delete;

    // Children that get no row, counted apart: hidden items (names
    // beginning with "."), and the other files, below the large-file limit.
    struct LeftOut {
        uint64_t hiddenItems = 0;
        uint64_t hiddenBytes = 0;
        uint64_t smallFiles = 0;
        uint64_t smallFileBytes = 0;
    };

    struct Level {
        TALVENFolderRows rows;                  // largest first
        uint64_t exactTotal = 0;                // every child's size, with a row or not, and the
                                                // level's own blocks when counting space on disk
        float total = 0.0f;                     // exactTotal as the labels and bars use it
        LeftOut leftOut;
    };

    // One row per child that passes the thresholds, in the child's listing
    // order before sorting, then sorted on size, largest first. A row's name
    // and path are both the child's exact name bytes.
    static Level populate(const VNTFileContainer& level, uint64_t compareHiddenItem, uint64_t compareLargeFile);

    // Whether a child gets a row. Folders not beginning with "." always do.
    // A hidden folder needs a size above compareHiddenItem (and that
    // threshold not 0), or the name ".Trash". A file needs a size above its
    // threshold (compareHiddenItem for names beginning with ".", else
    // compareLargeFile) and that threshold not 0.
    static bool childGetsRow(std::string_view name, bool isFolder, uint64_t size, uint64_t compareHiddenItem,
                             uint64_t compareLargeFile);

    // The two orders: "SizeLevel" descending, "Folder" ascending; rows of
    // equal key keep their order.
    static void sortBySize(TALVENFolderRows& rows);
    static void sortByName(TALVENFolderRows& rows);

    // The first child of `level` whose name is exactly `name`, when that
    // child is a folder; nullptr otherwise.
    static VNTFileContainer* childContainerNamed(const VNTFileContainer& level, std::string_view name);

    // The path of a child level: the name alone below no path, "/" and the
    // name below "/", else the path, "/" and the name.
    static std::string pathByAppending(const std::optional<std::string>& path, std::string_view name);
    // The path one level up: the last component and the slashes before it
    // go ("/a/b" gives "/a"); what would be left empty is "/".
    static std::string pathByDeletingLastComponent(std::string_view path);
};
