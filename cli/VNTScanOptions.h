// The command line of vantory-scan, parsed.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct VNTScanOptions {
    std::string path;        // the folder to scan (empty with --read)
    unsigned threads = 0;    // 0: one per core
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

    // The options, or nothing with `error` saying what is wrong.
    static std::optional<VNTScanOptions> parse(const std::vector<std::string>& arguments, std::string& error);
    static const char* usage();
};
