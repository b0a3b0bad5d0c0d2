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

// Writes `text` to `out` and makes sure it got there: a full disk or a
// closed pipe is an error of the run, said on standard error.
int writeOutput(const std::string& text, FILE* out = stdout)
{
    std::fwrite(text.data(), 1, text.size(), out);
    if (std::fflush(out) == 0 && !std::ferror(out))
        return 0;
    const int error = errno;
    std::clearerr(out);
    return fail(std::string(out == stderr ? "cannot write to standard error: " : "cannot write to standard output: ") +
                std::strerror(error ? error : EIO));
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

VNTSizeMeasure measureOf(const VNTScanOptions& options)
{
    return options.diskUsage ? VNTSizeMeasure::DiskUsage : VNTSizeMeasure::FileSize;
}

// Scans `path` into `root`; false with `error` when the folder itself cannot
// be opened (a failed scan, not an empty folder).
bool scanFolder(const VNTScanOptions& options, const std::string& path, std::shared_ptr<VNTFileContainer>& root,
                VNTScanProgress& progress, std::string& error)
{
    VNTThreadedScanner scanner(options.threads, measureOf(options));
    root = scanner.scanRootFolder(path);
    scanner.waitUntilFinished();
    progress = scanner.progress();
    if (const int failed = scanner.rootOpenError()) {
        error = "cannot open folder " + path + ": " + std::strerror(failed);
        return false;
    }
    return true;
}

// One side of --compare: a folder is scanned now, anything else is read as a
// stored result.
struct Side {
    std::shared_ptr<VNTFileContainer> root;
    bool scannedNow = false;
    struct stat folder {}; // of a folder scanned now
};

bool loadSide(const VNTScanOptions& options, const std::string& path, Side& side, std::string& error)
{
    if (stat(path.c_str(), &side.folder) == 0 && S_ISDIR(side.folder.st_mode)) {
        side.scannedNow = true;
        VNTScanProgress progress;
        return scanFolder(options, path, side.root, progress, error);
    }
    side.root = VNTTreeArchive::readRootFromFile(path, &error);
    if (!side.root)
        error = "cannot read archive " + path + ": " + error;
    return side.root != nullptr;
}

// A root's path made absolute and plain: the folder it names now when there
// is one (links resolved), else the text without "." parts, repeated and
// trailing slashes, taken from the current folder when it is relative.
std::string resolvedPath(const std::string& path)
{
    if (char* real = realpath(path.c_str(), nullptr)) {
        std::string resolved(real);
        std::free(real);
        return resolved;
    }
    std::string whole = path;
    if (whole.empty() || whole[0] != '/') {
        if (char* here = getcwd(nullptr, 0)) {
            whole = std::string(here) + "/" + whole;
            std::free(here);
        }
    }
    std::vector<std::string> parts;
    for (std::size_t start = 0; start <= whole.size();) {
        std::size_t end = whole.find('/', start);
        if (end == std::string::npos)
            end = whole.size();
        const std::string part = whole.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string plain;
    for (const std::string& part : parts)
        plain += "/" + part;
    return plain.empty() ? "/" : plain;
}

// Whether the two sides are results of one folder: by device and inode when
// both are scanned now, else by their resolved paths.
bool sameFolder(const Side& oldSide, const Side& newSide)
{
    if (oldSide.scannedNow && newSide.scannedNow)
        return oldSide.folder.st_dev == newSide.folder.st_dev && oldSide.folder.st_ino == newSide.folder.st_ino;
    return resolvedPath(std::string(oldSide.root->itemName())) == resolvedPath(std::string(newSide.root->itemName()));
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
    Side oldSide, newSide;
    if (!loadSide(options, options.compareOld, oldSide, error))
        return fail(error);
    if (!loadSide(options, options.compareNew, newSide, error))
        return fail(error);
    std::shared_ptr<VNTFileContainer>& oldRoot = oldSide.root;
    std::shared_ptr<VNTFileContainer>& newRoot = newSide.root;
    // A stored result keeps the measure it was made with: --disk-usage
    // cannot turn one measured by length into blocks, so asking for it over
    // such a file is an error, not a comparison of lengths under another name.
    if (options.diskUsage) {
        for (const auto& [side, root] : {std::pair{&options.compareOld, &oldRoot}, std::pair{&options.compareNew, &newRoot}}) {
            if ((*root)->sizeMeasure() != VNTSizeMeasure::DiskUsage) {
                std::fprintf(stderr,
                             "vantory-scan: --disk-usage: %s holds file sizes; a stored result keeps the measure it "
                             "was made with\n\n%s",
                             VNTScanReport::terminalText(*side).c_str(), VNTScanOptions::usage());
                return 2; // a combination of arguments that cannot be met
            }
        }
    }

    VNTCompareReport report;
    report.readSeconds = secondsSince(start);
    report.oldPath = std::string(oldRoot->itemName());
    report.newPath = std::string(newRoot->itemName());
    report.sameFolder = sameFolder(oldSide, newSide);
    report.top = options.top;
    report.foldersOnly = options.foldersOnly;
    const auto compared = std::chrono::steady_clock::now();
    auto diff = VNTTreeDiff::compare(oldRoot, newRoot, error);
    if (!diff)
        return fail("cannot compare " + options.compareOld + " with " + options.compareNew + ": " + error);
    report.moves = &diff->moves();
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
    return writeOutput(options.json ? report.jsonText(*diff) : report.tableText(*diff));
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
    if (options->help)
        return writeOutput(VNTScanOptions::usage());
    if (options->version)
        return writeOutput("vantory-scan " VANTORY_VERSION "\n");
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
        report.unreadableFolders = root->unreadableFolders();
    } else {
        VNTScanProgress progress;
        if (!scanFolder(*options, options->path, root, progress, error))
            return fail(error);
        root->setScanHost(VNTResultFiles::hostName());
        report.path = options->path;
        report.files = progress.files;
        report.folders = progress.folders;
        report.unreadableFolders = progress.unreadableFolders;
    }
    // An import is pruned while it is read; anything else now.
    if (options->pruneBelow && options->importNcduPath.empty())
        root = VNTTreePruner::prune(*root, options->pruneBelow);
    report.seconds = secondsSince(start);

    // A result that cannot be stored does not undo the scan: its report is
    // printed all the same, then the error, and the run fails.
    std::string archiveError;
    if (!options->archivePath.empty() || !options->exportNcduPath.empty()) {
        const auto writing = std::chrono::steady_clock::now();
        if (VNTResultFiles::write(*root, *options, archiveError))
            report.archiveSeconds = secondsSince(writing);
    }

    if (options->level) {
        std::size_t failed = 0;
        const auto found = VNTScanReport::findLevel(*root, *options->level, report.level, failed);
        if (found != VNTScanReport::LevelFound::Folder) {
            if (!archiveError.empty())
                fail(archiveError);
            return fail(levelError(*options, failed, found));
        }
        report.levelPath = options->levelText;
    }

    // With the result itself on standard output, the report goes to standard error.
    const std::string text = options->json ? report.jsonText(*root) : report.tableText(*root);
    const int written = options->resultOnStandardOutput() ? writeOutput(text, stderr) : writeOutput(text);
    if (!archiveError.empty())
        return fail(archiveError);
    return written;
}
