// vantory-scan: scans a folder with the engine (or reads a stored tree) and
// prints a level of it, its total and its counts; or compares two results.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cli/VNTCompareReport.h"
#include "cli/VNTResultFiles.h"
#include "cli/VNTScanOptions.h"
#include "cli/VNTScanReport.h"
#include "scan/VNTThreadedScanner.h"
#include "scan/VNTTreeArchive.h"
#include "scan/VNTTreeDiff.h"
#include "scan/VNTTreePruner.h"

#include "VantoryBuildInfo.h"

namespace {

int fail(const std::string& message)
{
    std::fprintf(stderr, "vantory-scan: %s\n", message.c_str());
    return 1;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

VNTSizeMeasure measureOf(const VNTScanOptions& options)
{
    return options.diskUsage ? VNTSizeMeasure::DiskUsage : VNTSizeMeasure::FileSize;
}

// Checks that `path` opens as a folder, for a clear message before scanning.
bool canOpenFolder(const std::string& path, std::string& error)
{
    const int probe = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (probe < 0 && errno != ENAMETOOLONG) {
        error = "cannot open folder " + path + ": " + std::strerror(errno);
        return false;
    }
    if (probe >= 0)
        close(probe);
    return true;
}

// One side of --compare: a folder is scanned now, anything else is read as a
// stored result.
std::shared_ptr<VNTFileContainer> loadSide(const VNTScanOptions& options, const std::string& path, std::string& error)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        if (!canOpenFolder(path, error))
            return nullptr;
        VNTThreadedScanner scanner(options.threads, measureOf(options));
        auto root = scanner.scanRootFolder(path);
        scanner.waitUntilFinished();
        return root;
    }
    auto root = VNTTreeArchive::readRootFromFile(path, &error);
    if (!root)
        error = "cannot read archive " + path + ": " + error;
    return root;
}

// The message for a --level that leads nowhere.
std::string levelError(const VNTScanOptions& options, std::size_t failedPart, VNTScanReport::LevelFound found)
{
    std::string above;
    for (std::size_t i = 0; i < failedPart; ++i)
        above += (i ? "/" : "") + (*options.level)[i];
    const std::string name = VNTScanReport::terminalText((*options.level)[failedPart]);
    // Built by appending: GCC 12 reports a false -Wrestrict for a literal
    // joined to a std::string temporary at -O3 (its bug 105329).
    std::string where = "the scanned folder";
    if (!above.empty()) {
        where.assign(1, '"');
        where.append(VNTScanReport::terminalText(above));
        where.push_back('"');
    }
    if (found == VNTScanReport::LevelFound::File)
        return "--level: \"" + name + "\" in " + where + " is a file, not a folder";
    return "--level: " + where + " has no entry named \"" + name + "\"";
}

int compare(const VNTScanOptions& options)
{
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    auto oldRoot = loadSide(options, options.compareOld, error);
    if (!oldRoot)
        return fail(error);
    auto newRoot = loadSide(options, options.compareNew, error);
    if (!newRoot)
        return fail(error);
    // A stored result keeps the measure it was made with: --disk-usage
    // cannot turn one measured by length into blocks, so asking for it over
    // such a file is an error, not a comparison of lengths under another name.
    if (options.diskUsage) {
        for (const auto& [side, root] : {std::pair{&options.compareOld, &oldRoot}, std::pair{&options.compareNew, &newRoot}}) {
            if ((*root)->sizeMeasure() != VNTSizeMeasure::DiskUsage) {
                fail("--disk-usage: " + VNTScanReport::terminalText(*side) +
                     " holds file sizes; a stored result keeps the measure it was made with");
                return 2; // a combination of arguments that cannot be met
            }
        }
    }

    VNTCompareReport report;
    report.readSeconds = secondsSince(start);
    report.oldPath = std::string(oldRoot->itemName());
    report.newPath = std::string(newRoot->itemName());
    report.top = options.top;
    report.foldersOnly = options.foldersOnly;
    const auto compared = std::chrono::steady_clock::now();
    auto diff = VNTTreeDiff::compare(oldRoot, newRoot, error);
    if (!diff)
        return fail("cannot compare " + options.compareOld + " with " + options.compareNew + ": " + error);
    report.compareSeconds = secondsSince(compared);
    report.oldLevel = oldRoot.get();
    report.newLevel = newRoot.get();
    if (options.level) {
        // The level may be gone from one side or new in the other, not absent from both.
        std::size_t oldFailed = 0, newFailed = 0;
        const auto oldFound = VNTScanReport::findLevel(*oldRoot, *options.level, report.oldLevel, oldFailed);
        const auto newFound = VNTScanReport::findLevel(*newRoot, *options.level, report.newLevel, newFailed);
        if (oldFound != VNTScanReport::LevelFound::Folder && newFound != VNTScanReport::LevelFound::Folder)
            return fail(levelError(options, std::max(oldFailed, newFailed),
                                   newFailed >= oldFailed ? newFound : oldFound));
        report.levelPath = options.levelText;
    }
    const std::string text = options.json ? report.jsonText(*diff) : report.tableText(*diff);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    const auto options = VNTScanOptions::parse(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "vantory-scan: %s\n\n%s", error.c_str(), VNTScanOptions::usage());
        return 2;
    }
    if (options->help) {
        std::fputs(VNTScanOptions::usage(), stdout);
        return 0;
    }
    if (options->version) {
        std::fputs("vantory-scan " VANTORY_VERSION "\n", stdout);
        return 0;
    }
    if (options->compare)
        return compare(*options);
    // An archive is binary: it goes to a file or a pipe, not onto a terminal.
    if (options->archivePath == "-" && isatty(STDOUT_FILENO)) {
        fail("--archive -: standard output is a terminal; redirect it to a file or a pipe");
        return 2;
    }

    VNTScanReport report;
    report.top = options->top;
    std::shared_ptr<VNTFileContainer> root;
    const auto start = std::chrono::steady_clock::now();
    if (!options->readPath.empty() || !options->importNcduPath.empty()) {
        root = VNTResultFiles::load(*options, error);
        if (!root)
            return fail(error);
        report.path = std::string(root->itemName());
        VNTScanReport::countEntries(*root, report.files, report.folders);
    } else {
        if (!canOpenFolder(options->path, error))
            return fail(error);
        VNTThreadedScanner scanner(options->threads, measureOf(*options));
        root = scanner.scanRootFolder(options->path);
        scanner.waitUntilFinished();
        root->setScanHost(VNTResultFiles::hostName());
        const VNTScanProgress progress = scanner.progress();
        report.path = options->path;
        report.files = progress.files;
        report.folders = progress.folders;
        report.unreadableFolders = progress.unreadableFolders;
    }
    // An import is pruned while it is read; anything else now.
    if (options->pruneBelow && options->importNcduPath.empty())
        root = VNTTreePruner::prune(*root, options->pruneBelow);
    report.seconds = secondsSince(start);

    if (!options->archivePath.empty() || !options->exportNcduPath.empty()) {
        const auto writing = std::chrono::steady_clock::now();
        if (!VNTResultFiles::write(*root, *options, error))
            return fail(error);
        report.archiveSeconds = secondsSince(writing);
    }

    if (options->level) {
        std::size_t failed = 0;
        const auto found = VNTScanReport::findLevel(*root, *options->level, report.level, failed);
        if (found != VNTScanReport::LevelFound::Folder)
            return fail(levelError(*options, failed, found));
        report.levelPath = options->levelText;
    }

    const std::string text = options->json ? report.jsonText(*root) : report.tableText(*root);
    FILE* out = options->resultOnStandardOutput() ? stderr : stdout;
    std::fwrite(text.data(), 1, text.size(), out);
    return std::fflush(out) == 0 ? 0 : 1;
}
