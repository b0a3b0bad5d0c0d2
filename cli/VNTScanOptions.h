// The command line of vantory-scan, parsed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct VNTScanOptions {
    std::string path;        // the folder to scan (empty with --read)
    unsigned threads = 0;    // 0: one per core, at least 4
    bool json = false;
    std::optional<std::size_t> top; // --top: print only the N largest first-level entries
    bool help = false;
    bool version = false;    // --version: print the version and stop
    std::string archivePath; // --archive: also write the tree here
    std::string readPath;    // --read: read this archive instead of scanning
    bool diskUsage = false;  // --disk-usage: measure the space taken on disk
    // --level: the folder to list instead of the first level, as its names
    // from the top (bytes; none of them empty, "." or "..").
    std::optional<std::vector<std::string>> level;
    std::string levelText;   // --level as given
    // --compare OLD NEW: each a stored result or a folder to scan now.
    bool compare = false;
    std::string compareOld;
    std::string compareNew;
    bool foldersOnly = false; // --folders: with --compare, list only the level's folders
    std::string importNcduPath; // --import-ncdu: read ncdu's JSON export instead of scanning
    std::string exportNcduPath; // --export-ncdu: also write the result as ncdu's JSON export
    uint64_t pruneBelow = 0;    // --prune-below: gather each folder's files smaller than this

    // Standard output carries a result file (--archive - or --export-ncdu -),
    // so the report goes to standard error.
    bool resultOnStandardOutput() const { return archivePath == "-" || exportNcduPath == "-"; }
    // BYTES for --prune-below: a whole number, with kB, MB, GB, TB (powers of
    // 1000) or KiB, MiB, GiB, TiB (powers of 1024) after it or not.
    static std::optional<uint64_t> parseBytes(const std::string& text);

    // The options, or nothing with `error` saying what is wrong.
    static std::optional<VNTScanOptions> parse(const std::vector<std::string>& arguments, std::string& error);
    static const char* usage();
};
