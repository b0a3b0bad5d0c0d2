// Parsing vantory-scan's arguments.
#include "cli/VNTScanOptions.h"

#include <charconv>

const char* VNTScanOptions::usage()
{
    return "usage: vantory-scan [--threads N] [--json] [--top N] [--archive FILE] PATH\n"
           "       vantory-scan [--json] [--top N] [--archive FILE] --read FILE\n"
           "\n"
           "Scans the folder PATH and prints its first level, largest first, with the\n"
           "total, the number of files and folders, the folders that could not be read\n"
           "and the time taken.\n"
           "\n"
           "  --threads N     scan with N threads (default: one per core)\n"
           "  --json          print one JSON object instead of the table\n"
           "  --top N         list only the N largest first-level entries\n"
           "  --archive FILE  also write the tree to the archive FILE\n"
           "  --read FILE     read the tree from the archive FILE instead of scanning\n"
           "  --version       print the version\n"
           "  -h, --help      print this text\n"
           "\n"
           "In JSON, names are UTF-8 text; a name that is not valid UTF-8 shows each\n"
           "invalid byte as U+FFFD in \"name\" and gives its exact bytes in hex in\n"
           "\"nameHex\" (likewise \"path\" and \"pathHex\"). In the table, control\n"
           "characters and bytes that are not UTF-8 show as \\xNN, a backslash as \\\\.\n"
           "Exit status: 0 done, 1 the folder or an archive could not be read or\n"
           "written, 2 bad arguments.\n";
}

std::optional<VNTScanOptions> VNTScanOptions::parse(const std::vector<std::string>& arguments, std::string& error)
{
    VNTScanOptions options;
    bool havePath = false;
    bool noMoreOptions = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        auto value = [&](const char* option) -> const std::string* {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                error = std::string(option) + " needs a value";
                return nullptr;
            }
            return &arguments[++i];
        };
        if (noMoreOptions || argument.empty() || argument[0] != '-' || argument == "-") {
            if (havePath) {
                error = "only one PATH may be given";
                return std::nullopt;
            }
            options.path = argument;
            havePath = true;
        } else if (argument == "--") {
            noMoreOptions = true;
        } else if (argument == "-h" || argument == "--help") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == "--json") {
            options.json = true;
        } else if (argument == "--threads") {
            const std::string* text = value("--threads");
            if (!text)
                return std::nullopt;
            unsigned threads = 0;
            auto [end, code] = std::from_chars(text->data(), text->data() + text->size(), threads);
            if (code != std::errc() || end != text->data() + text->size() || threads < 1 || threads > 4096) {
                error = "--threads needs a whole number from 1 to 4096, not \"" + *text + "\"";
                return std::nullopt;
            }
            options.threads = threads;
        } else if (argument == "--top") {
            const std::string* text = value("--top");
            if (!text)
                return std::nullopt;
            std::size_t top = 0;
            auto [end, code] = std::from_chars(text->data(), text->data() + text->size(), top);
            if (code != std::errc() || end != text->data() + text->size()) {
                error = "--top needs a whole number, not \"" + *text + "\"";
                return std::nullopt;
            }
            options.top = top;
        } else if (argument == "--archive") {
            const std::string* text = value("--archive");
            if (!text)
                return std::nullopt;
            options.archivePath = *text;
        } else if (argument == "--read") {
            const std::string* text = value("--read");
            if (!text)
                return std::nullopt;
            options.readPath = *text;
        } else {
            error = "unknown option " + argument;
            return std::nullopt;
        }
    }
    if (options.help || options.version)
        return options;
    if (options.readPath.empty() == !havePath) {
        error = havePath ? "give either PATH or --read FILE, not both" : "no PATH given";
        return std::nullopt;
    }
    return options;
}
