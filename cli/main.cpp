// vantory-scan: scans a folder with the engine (or reads a stored tree) and
// prints its first level, its total and its counts.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "cli/VNTScanOptions.h"
#include "cli/VNTScanReport.h"
#include "scan/VNTThreadedScanner.h"
#include "scan/VNTTreeArchive.h"

#include "VantoryBuildInfo.h"

namespace {

int fail(const std::string& message)
{
    std::fprintf(stderr, "vantory-scan: %s\n", message.c_str());
    return 1;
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

    VNTScanReport report;
    report.top = options->top;
    std::shared_ptr<VNTFileContainer> root;
    const auto start = std::chrono::steady_clock::now();
    if (!options->readPath.empty()) {
        root = VNTTreeArchive::readRootFromFile(options->readPath, &error);
        if (!root)
            return fail("cannot read archive " + options->readPath + ": " + error);
        report.path = std::string(root->itemName());
        VNTScanReport::countEntries(*root, report.files, report.folders);
    } else {
        const int probe = open(options->path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (probe < 0 && errno != ENAMETOOLONG)
            return fail("cannot open folder " + options->path + ": " + std::strerror(errno));
        if (probe >= 0)
            close(probe);
        VNTThreadedScanner scanner(options->threads);
        root = scanner.scanRootFolder(options->path);
        scanner.waitUntilFinished();
        const VNTScanProgress progress = scanner.progress();
        report.path = options->path;
        report.files = progress.files;
        report.folders = progress.folders;
        report.unreadableFolders = progress.unreadableFolders;
    }
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    if (!options->archivePath.empty() && !VNTTreeArchive::writeRootToFile(*root, options->archivePath, &error))
        return fail("cannot write archive " + options->archivePath + ": " + error);

    const std::string text = options->json ? report.jsonText(*root) : report.tableText(*root);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
