// What a scan has found so far, as a snapshot any thread may take during the scan.
#pragma once

#include <cstdint>

struct VNTScanProgress {
    uint64_t entries = 0;           // files and folders appended to the tree
    uint64_t files = 0;
    uint64_t folders = 0;
    uint64_t bytes = 0;             // sum of the files' sizes
    uint64_t unreadableFolders = 0; // folders that could not be opened or listed
};
