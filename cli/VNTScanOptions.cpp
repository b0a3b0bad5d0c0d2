// Parsing vantory-scan's arguments.
#include "cli/VNTScanOptions.h"

#include <charconv>
#include <string_view>

// The adjacent literals join into one string that lives as long as the program, so the caller must
// not free it. Nothing ties this text to the parser below: an option added or changed there has to
// be changed here by hand.
const char* VNTScanOptions::usage()
{
    return "usage: vantory-scan [--threads N] [--disk-usage] [--json] [--top N] [--level SUBPATH]\n"
           "                    [--archive FILE] PATH\n"
           "       vantory-scan [--json] [--top N] [--level SUBPATH] [--archive FILE] --read FILE\n"
           "       vantory-scan [--disk-usage] [--archive FILE] [...] --import-ncdu FILE\n"
           "       vantory-scan [--threads N] [--disk-usage] [--json] [--top N] [--level SUBPATH]\n"
           "                    [--folders] --compare OLD NEW\n"
           "\n"
           "Scans the folder PATH and prints its first level, largest first, with the\n"
           "total, the number of files and folders, the folders that could not be read\n"
           "and the time taken.\n"
           "\n"
           "  --threads N     scan with N threads (default: one per core, at least 4)\n"
           "  --disk-usage    measure the space the files take on disk (blocks, as\n"
           "                  du -x counts them: a file of several links once, folders'\n"
           "                  own blocks too) instead of their lengths. Unlike du -x,\n"
           "                  the walk keeps to the folder's mount, not its device: a\n"
           "                  bind mount below it is left out even of the same file\n"
           "                  system, and a btrfs subvolume that is not mounted is\n"
           "                  walked\n"
           "  --json          print one JSON object instead of the table\n"
           "  --top N         list only the N largest entries of the level\n"
           "  --level SUBPATH list the folder SUBPATH (names below the scanned folder,\n"
           "                  separated by \"/\") instead of the first level\n"
           "  --archive FILE  also write the tree to the archive FILE (\"-\": to standard\n"
           "                  output, the report then going to standard error)\n"
           "  --export-ncdu FILE\n"
           "                  also write the tree as ncdu's JSON export (gzip-compressed\n"
           "                  when FILE ends in .gz; \"-\": standard output), which\n"
           "                  ncdu -f and gdu -f read\n"
           "  --import-ncdu FILE\n"
           "                  read the tree from an export of ncdu -o or gdu -o (plain or\n"
           "                  gzip; \"-\": standard input) instead of scanning: its asize,\n"
           "                  or with --disk-usage its dsize\n"
           "  --prune-below BYTES\n"
           "                  keep every folder, but gather each folder's files smaller\n"
           "                  than BYTES (a number, or with kB, MB, GB, KiB, MiB, GiB)\n"
           "                  into one entry \"N smaller files\"\n"
           "  --read FILE     read the tree from the archive FILE instead of scanning\n"
           "  --compare OLD NEW\n"
           "                  compare two results, each an archive FILE or a folder to\n"
           "                  scan now: the level's entries by the size of their change\n"
           "                  (old, new, change, state: new, gone, grown, shrunk, same,\n"
           "                  unreadable), and each side's count of unreadable folders,\n"
           "                  the folders whose own files grew most and the folders\n"
           "                  that grew most with the growth spread over their entries\n"
           "  --folders       with --compare, list only the level's folders\n"
           "  --version       print the version\n"
           "  -h, --help      print this text\n"
           "\n"
           "In JSON, names are UTF-8 text; a name that is not valid UTF-8 shows each\n"
           "invalid byte as U+FFFD in \"name\" and gives its exact bytes in hex in\n"
           "\"nameHex\" (likewise \"path\" and \"pathHex\"). In the table, control\n"
           "characters, characters that show nothing or reorder the text (direction\n"
           "overrides, zero-width characters, the BOM) and bytes that are not UTF-8\n"
           "show as \\xNN, a backslash as \\\\.\n"
           "Exit status: 0 done, 1 the folder, an archive or the --level folder could\n"
           "not be read, found or written (the report of a scan whose --archive failed\n"
           "is printed first), or the output could not be written, 2 bad arguments.\n";
}

// Works in two stages: the loop reads the arguments one by one, and the checks after it judge
// combinations, which cannot be done earlier because options may come in any order. Each refusal
// sets the error and returns nothing. An option given twice keeps its last value, while a second
// PATH is refused.
std::optional<VNTScanOptions> VNTScanOptions::parse(const std::vector<std::string>& arguments, std::string& error)
{
    VNTScanOptions options;
    bool havePath = false;
    bool noMoreOptions = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Takes the next argument as the option's value and moves the loop index past it, so a
        // branch that calls this must not advance the index itself. An empty value counts as
        // missing. A value that begins with a dash is accepted as it is, which lets "-" stand for
        // a standard stream, but also makes "--archive --json" name a file "--json".
        auto value = [&](const char* option) -> const std::string* {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                error = std::string(option) + " needs a value";
                return nullptr;
            }
            return &arguments[++i];
        };
        // A lone "-" and an empty argument are treated as PATH here. That is why a separate flag
        // records that a PATH was given, rather than testing the text for being empty.
        if (noMoreOptions || argument.empty() || argument[0] != '-' || argument == "-") {
            if (havePath) {
                error = "only one PATH may be given";
                return std::nullopt;
            }
            options.path = argument;
            havePath = true;
        } else if (argument == "--") {
            // From here on everything is a PATH, so "-- -old" names a folder "-old".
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
            // The conversion stops at the first character that is not a digit, so the end must be
            // checked as well: "8x" converts to 8 but leaves "x" over and is refused. Signs,
            // leading spaces and numbers too large for the type fail through the error code.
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
            // Unlike the thread count, 0 is accepted here.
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
        } else if (argument == "--import-ncdu" || argument == "--export-ncdu") {
            // Import and export share this branch; the name as typed goes into any error, and the
            // assignment below picks the field to fill.
            const std::string* text = value(argument.c_str());
            if (!text)
                return std::nullopt;
            (argument == "--import-ncdu" ? options.importNcduPath : options.exportNcduPath) = *text;
        } else if (argument == "--prune-below") {
            const std::string* text = value("--prune-below");
            if (!text)
                return std::nullopt;
            const auto bytes = parseBytes(*text);
            // A malformed size, one too large for 64 bits and a plain 0 all end in the same
            // message.
            if (!bytes || *bytes == 0) {
                error = "--prune-below needs a size above 0 such as 1048576, 1MB or 1MiB, not \"" + *text + "\"";
                return std::nullopt;
            }
            options.pruneBelow = *bytes;
        } else if (argument == "--folders") {
            options.foldersOnly = true;
        } else if (argument == "--disk-usage") {
            options.diskUsage = true;
        } else if (argument == "--level") {
            const std::string* text = value("--level");
            if (!text)
                return std::nullopt;
            std::vector<std::string> parts;
            // Splits at every slash and keeps empty pieces, so that the check below can refuse
            // them. For "usr/lib" the first slash is at 3, giving "usr"; the search resumes at 4,
            // finds no slash and takes "lib" as the last piece. "a//b", "/a" and "a/" each yield
            // an empty piece.
            for (std::size_t start = 0;;) {
                const std::size_t slash = text->find('/', start);
                parts.push_back(text->substr(start, slash == std::string::npos ? std::string::npos : slash - start));
                if (slash == std::string::npos)
                    break;
                start = slash + 1;
            }
            // The pieces are matched as names below the scanned folder, so "." and ".." have no
            // meaning and are refused along with empty ones. The options are filled only after
            // every piece has passed.
            for (const std::string& part : parts) {
                if (part.empty() || part == "." || part == "..") {
                    error = part.empty() ? "--level takes names separated by single \"/\", with none empty"
                                         : "--level takes names below the scanned folder; \"" + part +
                                               "\" is not one";
                    return std::nullopt;
                }
            }
            options.level = std::move(parts);
            // The text is kept as typed beside its pieces, for showing it again.
            options.levelText = *text;
        } else if (argument == "--compare") {
            // Both values are checked before the index moves, which the one-value helper cannot
            // do. With the option at index 0, at least three arguments are needed. The two
            // increments below must stay in this order, since OLD comes first.
            if (i + 2 >= arguments.size() || arguments[i + 1].empty() || arguments[i + 2].empty()) {
                error = "--compare needs two values, OLD and NEW";
                return std::nullopt;
            }
            options.compare = true;
            options.compareOld = arguments[++i];
            options.compareNew = arguments[++i];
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
    // Help and version skip the checks on combinations, so they work without a PATH. An argument
    // refused in the loop still fails, even when one of these was given before it.
    if (options.help || options.version)
        return options;
    // A comparison names its own two sources, so it refuses every other source and output file,
    // and returns before the checks below would ask for a PATH. Threads, disk usage, JSON, top,
    // level and folders may all go with it.
    if (options.compare) {
        if (havePath || !options.readPath.empty() || !options.archivePath.empty() || !options.importNcduPath.empty() ||
            !options.exportNcduPath.empty() || options.pruneBelow) {
            error = "--compare takes no PATH, --read, --import-ncdu, --archive, --export-ncdu or --prune-below";
            return std::nullopt;
        }
        return options;
    }
    // Comparisons have returned by now, so the flag was given without one.
    if (options.foldersOnly) {
        error = "--folders goes with --compare";
        return std::nullopt;
    }
    // Two documents in one stream would run into each other. One of them may still go to standard
    // output while the other goes to a file.
    if (options.archivePath == "-" && options.exportNcduPath == "-") {
        error = "--archive - and --export-ncdu - cannot both write to standard output";
        return std::nullopt;
    }
    // This must come before the disk usage check and the PATH check: an import needs no PATH, and
    // with it the disk usage option is valid, choosing which of the export's sizes is read.
    if (!options.importNcduPath.empty()) {
        if (havePath || !options.readPath.empty()) {
            error = "give one of PATH, --read FILE and --import-ncdu FILE";
            return std::nullopt;
        }
        return options;
    }
    if (options.diskUsage && !options.readPath.empty()) {
        error = "--disk-usage measures a scan; a stored result keeps the measure it was made with";
        return std::nullopt;
    }
    // True when both or neither source is given. With neither, both sides of the comparison are
    // true; with both, both are false; exactly one source makes them differ and passes. The flag
    // then tells which of the two messages fits.
    if (options.readPath.empty() == !havePath) {
        error = havePath ? "give either PATH or --read FILE, not both" : "no PATH given";
        return std::nullopt;
    }
    return options;
}

// Reads a whole number followed directly by an optional unit, and returns nothing for anything
// else. "2KiB" gives 2048 and "2kB" gives 2000. "1.5GB" fails because the number ends at the dot
// and ".5GB" is no unit, and "1 MB" fails because of the space.
std::optional<uint64_t> VNTScanOptions::parseBytes(const std::string& text)
{
    uint64_t number = 0;
    auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (code != std::errc() || end == text.data())
        return std::nullopt;
    // The view points into the caller's text, which outlives it here. It is empty when the number
    // stands alone, and that matches the first entry of the table.
    const std::string_view unit(end, std::size_t(text.data() + text.size() - end));
    struct Unit {
        std::string_view name;
        uint64_t factor;
    };
    // Names are compared exactly, including case, so "KB" and "mb" are not accepted. The decimal
    // units step by 1000 and the ones with an "i" by 1024.
    static constexpr Unit kUnits[] = {
        {"", 1},
        {"B", 1},
        {"kB", 1000ull},
        {"MB", 1000ull * 1000},
        {"GB", 1000ull * 1000 * 1000},
        {"TB", 1000ull * 1000 * 1000 * 1000},
        {"KiB", 1ull << 10},
        {"MiB", 1ull << 20},
        {"GiB", 1ull << 30},
        {"TiB", 1ull << 40},
    };
    for (const Unit& u : kUnits) {
        if (unit == u.name) {
            // Dividing first avoids a product that would wrap around to a small number. For TiB
            // the largest number allowed is 16777215, because 16777216 times 2^40 is 2^64, one
            // more than the type can hold.
            if (number > UINT64_MAX / u.factor)
                return std::nullopt;
            return number * u.factor;
        }
    }
    return std::nullopt;
}
