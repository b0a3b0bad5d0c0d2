// Saving a scan tree to a keyed archive file and reading it back. Every node
// is an object of class "VNTFileItem" or "VNTFileContainer" with the keys
// "itemName", "itemSize" and, for a container, "subitems" and
// "parentContainer" (a reference to the container that lists it; null for
// the root). Any thread; a tree being written must not change meanwhile.
#pragma once

#include <memory>
#include <string>

#include "scan/VNTArchiveSink.h"
#include "scan/VNTArchiveSource.h"
#include "scan/VNTFileContainer.h"

class VNTTreeArchive {
public:
    // Saves crash-safely: the old file stays as it was unless the whole new
    // one is on disk. `root` is written as a root even if it has a parent.
    [[nodiscard]] static bool writeRootToFile(const VNTFileContainer& root, const std::string& path, std::string* error = nullptr);
    // The tree, or nullptr with error saying why and where the file is broken.
    static std::shared_ptr<VNTFileContainer> readRootFromFile(const std::string& path, std::string* error = nullptr);

    // The same to and from other byte streams.
    [[nodiscard]] static bool writeRoot(const VNTFileContainer& root, VNTArchiveSink& sink, std::string* error = nullptr);
    static std::shared_ptr<VNTFileContainer> readRoot(VNTArchiveSource& source, std::string* error = nullptr);
};
