// Reading the JSON export of ncdu (format 1.0 to 1.2, as ncdu 1.x and 2.x and
// gdu write it), plain or gzip-compressed, into a scan tree.
//
// The file is read as a stream (RapidJSON's SAX reader, zlib for gzip), so
// memory follows the tree that is built, not the file: the tree, a few bytes
// per open folder and one entry per hard-linked inode.
//
// What is kept: names byte for byte (ncdu writes names that are not UTF-8 as
// they are; \u escapes become UTF-8), the folder structure in file order, one
// size per node (asize for file sizes, dsize for disk usage, a folder's own
// size included), and for files of several links their device, inode and link
// count: each inode is counted once, on its first link in the file, as ncdu
// and gdu count it. Vantory's own additions to the format (scan_host and
// pruned_below in the metadata, smaller_files on a gathered entry) are read
// back. The rest (mtime, uid, gid, mode, read_error, excluded, notreg, unknown
// keys) is read over and dropped.
//
// A fault stops the read with a message that names the line and byte where it
// was found and the folder being read; no tree is returned then.
//
// Any thread; each call is independent.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "scan/VNTFileContainer.h"
#include "scan/VNTSizeMeasure.h"

class VNTNcduReader {
public:
    struct Options {
        // Which of an entry's sizes the tree takes: asize or dsize.
        VNTSizeMeasure measure = VNTSizeMeasure::FileSize;
        // When not 0, the files of a folder smaller than this many bytes are
        // gathered into one "N smaller files" entry as they are read, so they
        // never take memory one by one.
        uint64_t pruneBelow = 0;
    };

    // `path` "-" reads standard input.
    static std::shared_ptr<VNTFileContainer> readFile(const std::string& path, const Options& options,
                                                      std::string* error = nullptr);
    // The same from bytes in memory (plain or gzip).
    static std::shared_ptr<VNTFileContainer> readBytes(std::string_view bytes, const Options& options,
                                                       std::string* error = nullptr);
};
