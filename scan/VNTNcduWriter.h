// Writing a scan tree as ncdu's JSON export (format 1.2), which `ncdu -f` and
// `gdu -f` read, plain or gzip-compressed.
//
// Each node's size goes out as "asize" for a tree of file sizes or "dsize"
// for one of disk usage (a folder's own size on its info object); a file of
// several links gets "dev", "ino", "hlnkc" and "nlink" and on every link the
// inode's size, so ncdu and gdu count it once as the tree does. A gathered
// "N smaller files" entry is a file to them, with "smaller_files" for this
// reader; the metadata carries "scan_host" and "pruned_below" when the tree
// has them. Names go out byte for byte, as ncdu writes them: only '"', '\'
// and control characters are escaped, bytes that are not UTF-8 stay as they
// are. Any thread; the tree must not change meanwhile.
#pragma once

#include <cstdint>
#include <string>

#include "scan/VNTArchiveSink.h"
#include "scan/VNTFileContainer.h"

class VNTNcduWriter {
public:
    struct Options {
        std::string programName = "vantory-scan";
        std::string programVersion;
        int64_t timestamp = 0; // seconds since 1970, the metadata's "timestamp"
        bool gzip = false;
    };

    static bool write(const VNTFileContainer& root, VNTArchiveSink& sink, const Options& options,
                      std::string* error = nullptr);
    // Crash-safe like the archive (VNTArchiveFileWriter); "-" writes to
    // standard output.
    static bool writeFile(const VNTFileContainer& root, const std::string& path, const Options& options,
                          std::string* error = nullptr);
};
