// The result files of vantory-scan besides the report: reading a stored
// result or an ncdu export, pruning, and writing the archive and the ncdu
// export, either of them to standard output.
#pragma once

#include <memory>
#include <string>

#include "cli/VNTScanOptions.h"
#include "scan/VNTFileContainer.h"

class VNTResultFiles {
public:
    // The tree of --read or --import-ncdu (pruned as the options say), or
    // nullptr with `error` saying why.
    static std::shared_ptr<VNTFileContainer> load(const VNTScanOptions& options, std::string& error);
    // Writes --archive and --export-ncdu where given; false with `error`.
    static bool write(const VNTFileContainer& root, const VNTScanOptions& options, std::string& error);
    // This machine's name, as a scan records it.
    static std::string hostName();
};
